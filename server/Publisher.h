// The publisher folder as the server knows it: licences, courses, images and media, loaded
// once from publisher.json at start. Read-only after Load(), so every handler thread reads it
// without a lock.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

struct Licence {
  QByteArray lid;     // raw bytes
  QByteArray access;  // 16 raw bytes: the access segment of the content path
  QString code;       // activation code; empty when the licence has none
  QJsonObject info;
  QJsonObject data;  // user data before the server's own records are merged in
  QList<QByteArray> courses;
};

struct Course {
  QByteArray cid;  // raw bytes
  qint64 sync = 0;
  QJsonObject info;
  QJsonArray data;
};

class Publisher {
 public:
  // Reads DIR/publisher.json. On failure returns false with *error naming what is wrong.
  bool Load(const QString& dir, QString* error);

  QString Dir() const { return dir; }
  QString Id() const { return id; }  // lower-case hexadecimal
  QByteArray Update() const { return update; }
  const QList<Licence>& Licences() const { return licences; }

  const Licence* FindLicence(const QByteArray& lid) const;
  // Activation codes compare without regard to letter case.
  const Licence* FindCode(const QString& code) const;
  const Course* FindCourse(const QByteArray& cid) const;
  bool Holds(const Licence& licence, const QByteArray& cid) const;

  // Splits "licence id + course id + rest" (ids have no length prefix) by matching the known
  // ids: the licence must hold the course, and the rest must be restSize bytes unless that
  // is -1. Returns false when nothing matches.
  bool Split(const QByteArray& bytes, const Licence** licence, const Course** course,
             QByteArray* rest, int restSize = -1) const;

  // The exam entry ("type" "exm") with item id mid in the course data, or an empty object.
  static QJsonObject Exam(const Course& course, const QByteArray& mid);

  // Absolute path of an image, or empty when the name is not a plain file of img/.
  QString ImagePath(const QString& name) const;
  // Absolute path of a media file of a course; file is a checked name like "<24 hex>L.qorv".
  QString MediaPath(const QByteArray& cid, const QString& file) const;

 private:
  QString dir;
  QString id;
  QByteArray update;
  QList<Licence> licences;
  QList<Course> courses;
  QHash<QByteArray, int> licenceIndex;  // lid -> index in licences
  QHash<QByteArray, int> courseIndex;   // cid -> index in courses
};
