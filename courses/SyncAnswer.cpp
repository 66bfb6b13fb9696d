/*
 * Turns the body of a sync reply into a SyncAnswer whose flags say which parts may be used. Read
 * checks the course part and the licence part separately, so one can be accepted while the other
 * is refused; Stamp decodes the stamp that belongs to the course part.
 */
#include "courses/SyncAnswer.h"

#include <QJsonDocument>
#include <limits>

namespace {

constexpr int StampBytes = 8;  // "sec": its first 8 bytes are the new sync stamp

}  // namespace

bool SyncAnswer::Stamp(const QJsonValue& sec, qint64* stamp) {
  const auto decoded = QByteArray::fromBase64Encoding(sec.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() < StampBytes) return false;
  quint64 v = 0;
  // Most significant byte first: 00 00 00 00 00 00 01 02 gives 1 * 256 + 2 = 258. Bytes after the
  // eighth are ignored.
  for (int i = 0; i < StampBytes; ++i) v = (v << 8) | quint8(decoded.decoded[i]);
  *stamp = v > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(v);
  return true;
}

SyncAnswer SyncAnswer::Read(const QByteArray& body) {
  SyncAnswer a;
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) return a;
  a.object = true;
  const QJsonObject answer = doc.object();
  const QJsonObject crs = answer.value(QStringLiteral("crs")).toObject();
  const QJsonValue newInfo = crs.value(QStringLiteral("info"));
  const QJsonValue newData = crs.value(QStringLiteral("data"));
  // All or nothing: an oversized info or an unreadable stamp leaves info and data empty, even when
  // the rest is well formed.
  a.course =
      newInfo.isObject() && newData.isArray() &&
      QJsonDocument(newInfo.toObject()).toJson(QJsonDocument::Compact).size() <= MaxInfoBytes &&
      Stamp(answer.value(QStringLiteral("sec")), &a.stamp);
  if (a.course) {
    a.info = newInfo.toObject();
    a.data = newData.toArray();
  } else {
    a.stamp = 0;
  }
  const QJsonValue lcn = answer.value(QStringLiteral("lcn"));
  const QJsonValue newUser = lcn.toObject().value(QStringLiteral("data"));
  a.licence = lcn.isObject() && newUser.isObject();
  if (a.licence) {
    a.user = newUser.toObject();
    a.licenceInfo = lcn.toObject().value(QStringLiteral("info"));
  }
  return a;
}
