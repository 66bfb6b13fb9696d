/*
 * Turns publisher.json into lists of courses and licences, each with a hash from raw id bytes to
 * list position, and answers lookups from them. Load() reads courses first, because the course ids
 * a licence names are looked up in the finished course index. The find methods and Split() hand
 * out pointers into the lists, so these hold only while the lists stay unchanged. Load() appends
 * without clearing, so it is meant to run once per object, before any lookup. The path methods
 * resolve names under the folder Load() stored.
 */
#include "server/Publisher.h"

#include "server/ActivationCode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

constexpr int AccessBytes = 16;  // access segment: 32 hexadecimal digits
constexpr int PublisherDigits = 24;

// Digits must come in pairs, so "abc" and empty text fail. Callers test the text and not the
// decoded bytes, because QByteArray::fromHex() skips characters it cannot decode.
bool IsHex(const QString& s) {
  static const QRegularExpression hex(QStringLiteral("^(?:[0-9a-fA-F]{2})+$"));
  return hex.match(s).hasMatch();
}

// A 64-bit stamp given as a JSON number or as decimal text (exact beyond 2^53), above 0:
// a player that never synchronised the course holds 0, and must receive it.
bool ReadStamp(const QJsonValue& v, qint64* out) {
  bool ok = false;
  if (v.isString()) {
    *out = v.toString().toLongLong(&ok);
  } else if (v.isDouble()) {
    const double d = v.toDouble();
    // The upper bound rounds to 2^63 as a double, so "<" keeps the cast to qint64 in range.
    // Casting back rejects fractions: 1.5 becomes 1, which differs from 1.5.
    ok = d >= 1 && d < 9223372036854775807.0 && d == double(qint64(d));
    *out = ok ? qint64(d) : 0;
  }
  // The sign test serves the text form: "0" and "-5" parse with ok set. A missing value is neither
  // text nor number and leaves ok false.
  return ok && *out > 0;
}

}  // namespace

bool Publisher::Load(const QString& folder, QString* error) {
  const QFileInfo fi(folder);
  if (!fi.isDir()) {
    *error = QStringLiteral("publisher folder %1 does not exist").arg(folder);
    return false;
  }
  // The canonical path is absolute with links resolved, so later lookups do not depend on the
  // working directory.
  dir = fi.canonicalFilePath();
  QFile file(dir + QStringLiteral("/publisher.json"));
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
    return false;
  }
  QJsonParseError perr;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &perr);
  if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
    *error = QStringLiteral("%1 is not a JSON object (%2 at offset %3)")
                 .arg(file.fileName(), perr.errorString())
                 .arg(perr.offset);
    return false;
  }
  const QJsonObject root = doc.object();
  id = root.value(QStringLiteral("publisher")).toString().toLower();
  if (id.size() != PublisherDigits || !IsHex(id)) {
    *error = QStringLiteral("\"publisher\" must be %1 hexadecimal digits").arg(PublisherDigits);
    return false;
  }
  update = root.value(QStringLiteral("update")).toString().toUtf8();

  const QJsonArray cs = root.value(QStringLiteral("courses")).toArray();
  for (int i = 0; i < cs.size(); ++i) {
    const QJsonObject o = cs.at(i).toObject();
    const QString cid = o.value(QStringLiteral("cid")).toString();
    Course c;
    c.cid = QByteArray::fromHex(cid.toLatin1());
    // Uniqueness is tested on the decoded bytes, so "AB" and "ab" count as the same id. An empty
    // cid fails IsHex(), so Split() has no empty course id that would match everything.
    if (!IsHex(cid) || courseIndex.contains(c.cid)) {
      *error = QStringLiteral("course %1: \"cid\" \"%2\" is not hexadecimal or not unique")
                   .arg(i)
                   .arg(cid);
      return false;
    }
    if (!ReadStamp(o.value(QStringLiteral("sync")), &c.sync)) {
      *error = QStringLiteral("course %1: \"sync\" must be a 64-bit integer above 0").arg(cid);
      return false;
    }
    if (!o.value(QStringLiteral("info")).isObject() || !o.value(QStringLiteral("data")).isArray()) {
      *error =
          QStringLiteral("course %1: \"info\" must be an object and \"data\" an array").arg(cid);
      return false;
    }
    c.info = o.value(QStringLiteral("info")).toObject();
    c.data = o.value(QStringLiteral("data")).toArray();
    // The size before the append is the position the new course gets; swapping these two lines
    // would shift each index by one.
    courseIndex.insert(c.cid, courses.size());
    courses.append(c);
  }

  const QJsonArray ls = root.value(QStringLiteral("licences")).toArray();
  for (int i = 0; i < ls.size(); ++i) {
    const QJsonObject o = ls.at(i).toObject();
    const QString lid = o.value(QStringLiteral("lid")).toString();
    const QString access = o.value(QStringLiteral("access")).toString();
    Licence l;
    l.lid = QByteArray::fromHex(lid.toLatin1());
    if (!IsHex(lid) || licenceIndex.contains(l.lid)) {
      *error = QStringLiteral("licence %1: \"lid\" \"%2\" is not hexadecimal or not unique")
                   .arg(i)
                   .arg(lid);
      return false;
    }
    l.access = QByteArray::fromHex(access.toLatin1());
    // Both tests are needed: the size fixes the length at 16 bytes, and IsHex() catches stray
    // characters that decoding dropped.
    if (!IsHex(access) || l.access.size() != AccessBytes) {
      *error = QStringLiteral("licence %1: \"access\" must be 32 hexadecimal digits").arg(lid);
      return false;
    }
    l.code = o.value(QStringLiteral("code")).toString().trimmed();
    // The current licence is not in the list yet, so FindCode() compares it with earlier ones
    // only. Several licences may go without a code.
    if (!l.code.isEmpty() && FindCode(l.code)) {
      *error = QStringLiteral("licence %1: activation code %2 is used twice").arg(lid, l.code);
      return false;
    }
    l.info = o.value(QStringLiteral("info")).toObject();
    l.data = o.value(QStringLiteral("data")).toObject();
    const QJsonArray held = o.value(QStringLiteral("courses")).toArray();
    for (const QJsonValue& v : held) {
      const QByteArray cid = QByteArray::fromHex(v.toString().toLatin1());
      // Because unknown ids stop the load here, FindCourse() finds a course for each id a loaded
      // licence holds. An entry that is not a string reads as empty text and fails too.
      if (!IsHex(v.toString()) || !courseIndex.contains(cid)) {
        *error = QStringLiteral("licence %1 names unknown course \"%2\"").arg(lid, v.toString());
        return false;
      }
      l.courses.append(cid);
    }
    licenceIndex.insert(l.lid, licences.size());
    licences.append(l);
  }
  return true;
}

// The hash stores positions instead of pointers, so it stays right while Load() grows the list. An
// unknown id gives null.
const Licence* Publisher::FindLicence(const QByteArray& lid) const {
  const auto it = licenceIndex.constFind(lid);
  return it == licenceIndex.constEnd() ? nullptr : &licences.at(*it);
}

// Scans the licences in file order and compares the keys of both codes, not the codes as written.
const Licence* Publisher::FindCode(const QString& code) const {
  // Without this return, empty input would match the first licence that has no code.
  if (code.isEmpty()) return nullptr;
  const QString key = ActivationCodeKey(code);
  for (const Licence& l : licences)
    if (ActivationCodeKey(l.code) == key) return &l;
  return nullptr;
}

const Course* Publisher::FindCourse(const QByteArray& cid) const {
  const auto it = courseIndex.constFind(cid);
  return it == courseIndex.constEnd() ? nullptr : &courses.at(*it);
}

bool Publisher::Holds(const Licence& licence, const QByteArray& cid) const {
  return licence.courses.contains(cid);
}

// Tries the licences in file order, and the courses of each in the order it holds them; the first
// fit wins. With a 12-byte lid, a 12-byte cid and 40 bytes of input, left is 40 - 12 - 12 = 16, so
// restSize 16 or -1 fits and 20 does not. The outputs are written only on success.
bool Publisher::Split(const QByteArray& bytes, const Licence** licence, const Course** course,
                      QByteArray* rest, int restSize) const {
  for (const Licence& l : licences) {
    // Ids may differ in length and one may begin with another, so a licence that fits without a
    // fitting course does not end the search.
    if (!bytes.startsWith(l.lid)) continue;
    for (const QByteArray& cid : l.courses) {
      const int left = bytes.size() - l.lid.size() - cid.size();
      // left can be negative for short input, but then startsWith() has already failed. With
      // restSize -1 an empty rest is accepted.
      if (bytes.mid(l.lid.size()).startsWith(cid) && (restSize < 0 || left == restSize)) {
        *licence = &l;
        *course = FindCourse(cid);
        *rest = bytes.mid(l.lid.size() + cid.size());
        return true;
      }
    }
  }
  return false;
}

// Returns the first entry that fits. toHex() yields lower case, so the comparison ignores case to
// accept either form in the JSON.
QJsonObject Publisher::Exam(const Course& course, const QByteArray& mid) {
  const QString hex = QString::fromLatin1(mid.toHex());
  for (const QJsonValue& v : course.data) {
    const QJsonObject o = v.toObject();
    if (o.value(QStringLiteral("type")).toString() == QLatin1String("exm") &&
        o.value(QStringLiteral("_id")).toString().compare(hex, Qt::CaseInsensitive) == 0)
      return o;
  }
  return {};
}

// Works in two steps: the name must be a single path component without a leading dot, which also
// excludes "." and "..", and then the resolved file must lie inside img/.
QString Publisher::ImagePath(const QString& name) const {
  if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
      name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
    return {};
  const QString base = QFileInfo(dir + QStringLiteral("/img")).canonicalFilePath();
  const QFileInfo fi(base + QLatin1Char('/') + name);
  // A symbolic link may not lead out of the image folder.
  const QString real = fi.canonicalFilePath();
  // canonicalFilePath() is empty for a path that does not exist. The slash after base matters:
  // without it a link into "/p/img2" would pass as being inside "/p/img".
  if (base.isEmpty() || real.isEmpty() || !fi.isFile() || !real.startsWith(base + QLatin1Char('/')))
    return {};
  return real;
}

// The course folder is named by the lower-case hex of cid, which matters on a file system that
// tells case apart. The resolved file is held to media/ as a whole, so a course folder may link to
// a file elsewhere under media/.
QString Publisher::MediaPath(const QByteArray& cid, const QString& file) const {
  const QString base = QFileInfo(dir + QStringLiteral("/media")).canonicalFilePath();
  const QFileInfo fi(dir + QStringLiteral("/media/") + QString::fromLatin1(cid.toHex()) +
                     QLatin1Char('/') + file);
  const QString real = fi.canonicalFilePath();
  if (base.isEmpty() || real.isEmpty() || !fi.isFile() || !real.startsWith(base + QLatin1Char('/')))
    return {};
  return real;
}
