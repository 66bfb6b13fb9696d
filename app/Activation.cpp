/*
 * Turns an activation code into a request body and a server's JSON answer into library rows. Body
 * and Request supply the two halves of the POST; Parse then checks the answer and fills an Answer,
 * which Store writes through the default SQL connection. Parse must come before Store, since Store
 * checks nothing itself and binds the ids as it gets them. The functions share no state.
 */
#include "app/Activation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QVariant>

#include "app/Build.h"

namespace {

// Hexadecimal text of whole bytes, at most maxDigits long; anything else (odd length,
// signs, separators, other letters) is refused, so an id can never carry a path part.
bool IsHex(const QString& text, int maxDigits) {
  // The check has to come before QByteArray::fromHex, which skips characters that are not
  // hexadecimal instead of failing. "abc" is refused here for its odd length.
  if (text.isEmpty() || text.size() % 2 || text.size() > maxDigits) return false;
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) return false;
  }
  return true;
}

QByteArray Compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// An optional object member: absent or null gives "{}"; any other non-object refuses.
bool OptionalObject(const QJsonObject& parent, const QString& key, QByteArray* out) {
  const QJsonValue v = parent.value(key);
  if (v.isUndefined() || v.isNull()) {
    *out = QByteArrayLiteral("{}");
    return true;
  }
  if (!v.isObject()) return false;
  *out = Compact(v.toObject());
  return true;
}

}  // namespace

QByteArray Activation::Body(const QString& code) {
  QByteArray text = code.trimmed().toUtf8();
  if (text.size() > MaxCodeBytes) {
    // Example: 63 ASCII letters and a two-byte "é" make 65 bytes. Byte 64 is the second half of
    // "é", so end steps back to 63, where its lead byte stands, and 63 bytes remain.
    int end = MaxCodeBytes;
    // Back up over continuation bytes so that no character is cut in two.
    while (end > 0 && (uchar(text[end]) & 0xC0) == 0x80) --end;
    text.truncate(end);
  }
  QByteArray body;
  body.reserve(2 + text.size());
  body.append(Kind);
  body.append(char(Build::Platform));
  body.append(text);
  return body;
}

QNetworkRequest Activation::Request() {
  QNetworkRequest request{QUrl(Build::Api())};
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArrayLiteral("application/octet-stream"));
  return request;
}

bool Activation::Parse(const QByteArray& json, Answer* out) {
  // The size is tested first so that an oversized answer costs no parsing.
  if (json.size() > MaxAnswer) return false;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject root = doc.object();

  const QJsonValue lcnValue = root.value(QStringLiteral("lcn"));
  if (!lcnValue.isObject()) return false;
  const QJsonObject lcn = lcnValue.toObject();
  // Filled locally and copied to the caller only after the last course has passed.
  Answer a;
  const QString lid = lcn.value(QStringLiteral("lid")).toString();
  const QString access = lcn.value(QStringLiteral("access")).toString();
  // A missing or non-string member became an empty string above, which IsHex refuses. Ids may have
  // 2 to 64 digits, but the access segment needs exactly 32.
  if (!IsHex(lid, MaxIdDigits) || access.size() != AccessDigits || !IsHex(access, AccessDigits))
    return false;
  a.lid = QByteArray::fromHex(lid.toLatin1());
  a.access = QByteArray::fromHex(access.toLatin1());
  if (!OptionalObject(lcn, QStringLiteral("info"), &a.info) ||
      !OptionalObject(lcn, QStringLiteral("data"), &a.user))
    return false;

  // A licence without a course would enter the library as nothing the user can open.
  const QJsonValue crs = root.value(QStringLiteral("crs"));
  if (!crs.isArray() || crs.toArray().isEmpty()) return false;
  for (const QJsonValue& v : crs.toArray()) {
    if (!v.isObject()) return false;
    const QJsonObject c = v.toObject();
    const QString cid = c.value(QStringLiteral("cid")).toString();
    const QJsonValue info = c.value(QStringLiteral("info"));
    if (!IsHex(cid, MaxIdDigits) || !info.isObject() ||
        !info.toObject().value(QStringLiteral("name")).isString())
      return false;
    a.courses.append({QByteArray::fromHex(cid.toLatin1()), Compact(info.toObject())});
  }
  *out = a;
  return true;
}

QSqlError Activation::Store(const Answer& a) {
  // One statement per change, in autocommit mode like every other writer of the library.
  QSqlQuery q;
  // An existing lid makes this insert do nothing, which keeps that row's user data. It must run
  // before the update, which would otherwise find no row for a new licence.
  q.prepare(QStringLiteral("INSERT OR IGNORE INTO licenses (lid, user) VALUES (?, ?)"));
  q.addBindValue(a.lid);
  q.addBindValue(a.user);
  if (!q.exec()) return q.lastError();

  // Runs for new and existing licences alike, so activating again refreshes both columns. Info is
  // bound as a string to be stored as text, while access stays a blob.
  q.prepare(QStringLiteral("UPDATE licenses SET info = ?, access = ? WHERE lid = ?"));
  q.addBindValue(QString::fromUtf8(a.info));
  q.addBindValue(a.access);
  q.addBindValue(a.lid);
  if (!q.exec()) return q.lastError();

  q.prepare(
      QStringLiteral("INSERT OR IGNORE INTO courses (lid, cid, info, path) VALUES (?, ?, ?, ?)"));
  // Prepared once and run per course; binding starts again at the first placeholder after each
  // exec. A failure here leaves the earlier rows stored, and a repeated call skips them as
  // duplicates.
  for (const Course& c : a.courses) {
    q.addBindValue(a.lid);
    q.addBindValue(c.cid);
    q.addBindValue(QString::fromUtf8(c.info));
    q.addBindValue(CoursePath(c.cid));
    if (!q.exec()) return q.lastError();
  }
  return QSqlError();
}

QString Activation::Root() {
  return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) +
         QStringLiteral("/Tovimar");
}

QString Activation::CoursePath(const QByteArray& cid) {
  // Hexadecimal keeps any id bytes to one plain folder name: 0A FF gives "0aff".
  return Root() + QLatin1Char('/') + QString::fromLatin1(cid.toHex());
}
