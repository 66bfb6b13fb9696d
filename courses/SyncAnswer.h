// The course server's answer to a course synchronisation, read apart from the library and
// the panes: the new description with its stamp ("crs", "sec") and the licence's new user
// data and info ("lcn"). Pure; main thread.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

struct SyncAnswer {
  bool object = false;   // the body is a JSON object; anything else changes nothing
  bool course = false;   // a new description: info, data and stamp are set
  bool licence = false;  // new user data: user is set, licenceInfo when it is an object
  qint64 stamp = 0;
  QJsonObject info;
  QJsonArray data;
  QJsonObject user;
  QJsonValue licenceInfo;

  // A course info object larger than this, compact, is no real one (a name, a description
  // and a picture's name): an answer with one changes no course, and a stored one (kept by
  // an older version) is not read.
  static constexpr int MaxInfoBytes = 1 << 20;

  static SyncAnswer Read(const QByteArray& body);
  // The stamp in the first 8 bytes of "sec", big-endian; stamps that do not fit a signed
  // 64-bit number read 0. False when "sec" is not Base64 of at least 8 bytes.
  static bool Stamp(const QJsonValue& sec, qint64* stamp);
};
