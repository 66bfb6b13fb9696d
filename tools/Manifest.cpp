/*
 * Turns the course source's JSON description into plain records, checking it against the files
 * beside it. Load parses the root object, then ReadCourse, ReadEntry, Questions and Subtitles fill
 * the records from the outside in. The partly filled record is passed down on the way, because
 * derived ids and messages are built from the parent's id and label, so the order in which fields
 * are set matters. The small helpers check one value each and throw through Fail, so the first
 * fault ends the load. Duplicate ids and unknown course keys are looked for last, once all the
 * records exist.
 */
#include "tools/Manifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include "server/ActivationCode.h"

namespace {

constexpr int kIdBytes = 12;                 // licence, course, item and question ids
constexpr int kAccessBytes = 16;             // a licence's access segment
constexpr int kMaxOptions = 4;               // the exam view places options in a 2 x 2 grid
// One bit for each pair, so the largest mask is 1023; a mask of 5 selects pairs 0 and 2.
constexpr int kMaxHostMask = (1 << 10) - 1;  // host pairs 0..9 of the content hosts
constexpr const char* kManifestName = "manifest.json";

// Being noreturn lets a function that returns a value end in this call, as Seconds does, and lets
// callers rely on the checked condition afterwards.
[[noreturn]] void Fail(const QString& where, const QString& what) {
  throw PackError(where.isEmpty() ? what : where + QStringLiteral(": ") + what);
}

// An id derived from stable names, so that packing the same source again gives the same ids.
QByteArray DerivedId(const QString& seed) {
  // The first 12 bytes of the SHA-256 digest. Callers start the seed with the kind of record
  // ("course:", "item:", "question:", "licence:"), so equal names of different kinds do not share
  // a seed. Changing a seed's wording changes the ids of sources already packed.
  return QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256).left(kIdBytes);
}

// Decodes an id written as hexadecimal text, two digits to a byte: 24 digits for 12 bytes. A
// missing key arrives as an undefined value and fails the string test, which is what makes
// "publisher" mandatory; for the other ids the callers test for the key first.
QByteArray HexId(const QJsonValue& v, int bytes, const QString& where, const QString& key) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]+$"));
  const QString text = v.toString();
  if (!v.isString() || text.size() != bytes * 2 || !hex.match(text).hasMatch())
    Fail(where, QStringLiteral("\"%1\" must be %2 hexadecimal digits").arg(key).arg(bytes * 2));
  return QByteArray::fromHex(text.toLatin1());
}

// A lookup of an absent key only yields an undefined value, so without this check a misspelt
// optional key would be ignored and its default used silently. A new manifest key must be added to
// the list its reader passes here.
void CheckKeys(const QJsonObject& o, const QStringList& allowed, const QString& where) {
  for (auto it = o.begin(); it != o.end(); ++it)
    if (!allowed.contains(it.key()))
      Fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
}

// An optional key may be absent or empty, and both give an empty string. When present it must
// still be a string: a JSON null is not undefined and is refused.
QString Text(const QJsonObject& o, const QString& key, const QString& where, bool required) {
  const QJsonValue v = o.value(key);
  if (v.isUndefined() && !required) return QString();
  if (!v.isString() || (required && v.toString().isEmpty()))
    Fail(where, QStringLiteral("\"%1\" must be a non-empty text").arg(key));
  return v.toString();
}

int Integer(const QJsonObject& o, const QString& key, int fallback, int min, int max,
            const QString& where) {
  const QJsonValue v = o.value(key);
  // Returned before the range test, so a fallback may lie outside the range: "time" of a text
  // entry uses -1 with a minimum of 0 to mark an absent value.
  if (v.isUndefined()) return fallback;
  // Flags may be written as true and false as well as 1 and 0. This skips the range test too,
  // which holds as long as the callers' ranges contain 0 and 1, as they do in this file.
  if (v.isBool()) return v.toBool() ? 1 : 0;
  const double d = v.toDouble(-1e300);
  // The range first: a number beyond an int cannot be converted to one to compare.
  if (!v.isDouble() || d < min || d > max || d != static_cast<int>(d))
    Fail(where,
         QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(key).arg(min).arg(max));
  return static_cast<int>(d);
}

// A path inside the source folder: relative, no "..", no backslash; the file must exist.
QString SourceFile(const QString& dir, const QString& rel, const QString& where,
                   const QString& key) {
  // The path is compared segment by segment, so "a/../b.mp4" is refused while "a..b.mp4" is
  // accepted.
  if (rel.isEmpty() || QDir::isAbsolutePath(rel) || rel.contains(QLatin1Char('\\')) ||
      rel.split(QLatin1Char('/')).contains(QStringLiteral("..")))
    Fail(where,
         QStringLiteral("\"%1\" must be a path inside the source folder: \"%2\"").arg(key, rel));
  const QFileInfo info(dir + QLatin1Char('/') + rel);
  if (!info.isFile()) Fail(where, QStringLiteral("file \"%1\" not found").arg(rel));
  if (!info.isReadable()) Fail(where, QStringLiteral("file \"%1\" is not readable").arg(rel));
  // The path is returned as given, still relative, so the records do not depend on where the
  // source folder lies.
  return rel;
}

}  // namespace

QString CheckImage(const QString& dir, const QString& name, const QString& where) {
  static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]*$"));
  // The first character cannot be a dot or a hyphen. The pattern alone would admit two dots in a
  // row further on, as in "a..b.png", so that is tested separately.
  if (!ok.match(name).hasMatch() || name.contains(QStringLiteral("..")))
    Fail(where,
         QStringLiteral("bad image name \"%1\" (letters, digits, \".\", \"_\" and \"-\" only, "
                        "no path)")
             .arg(name));
  const QFileInfo info(dir + QStringLiteral("/img/") + name);
  if (!info.isFile() || !info.isReadable())
    Fail(where, QStringLiteral("image \"img/%1\" not found").arg(name));
  return name;
}

namespace {

// "90", 90 or "1:30" / "1:02:03": seconds.
int Seconds(const QJsonValue& v, const QString& where) {
  // toInt gives 0 for a number that is fractional or too large for an int, so 1.5 is compared with
  // 0 and falls through to the failure below.
  if (v.isDouble() && v.toDouble() >= 0 && v.toDouble() == v.toInt()) return v.toInt();
  if (v.isString()) {
    int total = 0;
    const QStringList parts = v.toString().split(QLatin1Char(':'));
    bool ok = parts.size() <= 3;
    // Each part multiplies what came before by 60: "1:02:03" goes 1, 62, 3723. Only the first part
    // may be 60 or more, so "90:00" is 5400 seconds but "1:75" is refused. An empty part fails in
    // toInt.
    for (int i = 0; ok && i < parts.size(); ++i) {
      const int n = parts[i].toInt(&ok);
      ok = ok && n >= 0 && (i == 0 || n < 60) && total <= 24 * 3600;
      if (!ok) break;  // then total * 60 need not fit an int
      total = total * 60 + n;
    }
    if (ok) return total;
  }
  Fail(where, QStringLiteral("chapter \"time\" must be seconds or \"m:ss\""));
}

// Reads an exam's questions from an array in the entry itself or from a separate JSON file holding
// such an array. The entry's id and label must already be set: the id seeds the derived question
// ids and the label opens the messages.
QList<Question> Questions(const QString& dir, const QJsonValue& source, const Entry& e) {
  QJsonArray list;
  if (source.isString()) {
    const QString rel = SourceFile(dir, source.toString(), e.label, QStringLiteral("questions"));
    QFile f(dir + QLatin1Char('/') + rel);
    if (!f.open(QIODevice::ReadOnly)) Fail(e.label, QStringLiteral("cannot read \"%1\"").arg(rel));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    // Also false for text that does not parse, since the document is then null; one message serves
    // both cases.
    if (!doc.isArray())
      Fail(e.label, QStringLiteral("\"%1\" is not a JSON array of questions (%2 at offset %3)")
                        .arg(rel, err.errorString())
                        .arg(err.offset));
    list = doc.array();
  } else if (source.isArray()) {
    list = source.toArray();
  } else {
    Fail(e.label, QStringLiteral("\"questions\" must be an array or a file name"));
  }
  if (list.isEmpty()) Fail(e.label, QStringLiteral("an exam needs at least one question"));
  QList<Question> out;
  for (int i = 0; i < list.size(); ++i) {
    const QString where = e.label + QStringLiteral(", question %1").arg(i + 1);
    if (!list[i].isObject()) Fail(where, QStringLiteral("not an object"));
    const QJsonObject o = list[i].toObject();
    CheckKeys(o,
              {QStringLiteral("id"), QStringLiteral("desc"), QStringLiteral("img"),
               QStringLiteral("opts")},
              where);
    Question q;
    // A derived id depends on the exam's id and the question's 0-based index, so inserting or
    // moving a question changes the derived ids of those that shift. An explicit "id" keeps it
    // fixed.
    q.id = o.contains(QStringLiteral("id"))
               ? HexId(o.value(QStringLiteral("id")), kIdBytes, where, QStringLiteral("id"))
               : DerivedId(QStringLiteral("question:%1:%2").arg(Hex(e.id)).arg(i));
    q.desc = Text(o, QStringLiteral("desc"), where, true);
    if (o.contains(QStringLiteral("img")))
      q.img = CheckImage(dir, Text(o, QStringLiteral("img"), where, true), where);
    // A missing "opts" or one of another type becomes an empty array and fails the size test.
    const QJsonArray opts = o.value(QStringLiteral("opts")).toArray();
    if (opts.size() < 2 || opts.size() > kMaxOptions)
      Fail(where, QStringLiteral("\"opts\" must hold 2 to %1 answers, the correct one first")
                      .arg(kMaxOptions));
    for (const QJsonValue& v : opts) {
      if (!v.isString() || v.toString().isEmpty())
        Fail(where, QStringLiteral("every answer in \"opts\" must be a non-empty text"));
      // The order is kept, because the first answer is the correct one and nothing else in the
      // record marks it.
      q.opts << v.toString();
    }
    out << q;
  }
  return out;
}

// The name a language is shown by when the manifest gives none: its own name for itself.
QString LanguageName(const QString& lang) {
  const QLocale locale(lang);
  // QLocale falls back to the C locale for a code it does not know; the code itself is then the
  // name shown.
  if (locale.language() == QLocale::C) return lang;
  // Qt's native name for English can carry a region, as in "American English", so the plain name
  // is set here.
  if (locale.language() == QLocale::English) return QStringLiteral("English");
  const QString own = locale.nativeLanguageName();
  return own.isEmpty() ? lang : own;
}

// The media entry's caption files: those its "subs" names, then those beside its media
// source (NAME.LANG.vtt or .srt) in a language not named yet.
QList<Subtitle> Subtitles(const QString& dir, const QJsonValue& given, const Entry& e) {
  static const QRegularExpression language(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{1,8})*$"));
  QList<Subtitle> out;
  // Languages taken so far, shared by both passes: a repeat within "subs" is an error, while a
  // file found beside the media is just skipped, so the manifest's choice wins.
  QStringList langs;
  if (!given.isUndefined() && !given.isArray())
    Fail(e.label, QStringLiteral("\"subs\" must be an array"));
  // An element that is not an object is read as an empty one and then fails on its missing "lang".
  for (const QJsonValue& v : given.toArray()) {
    const QJsonObject o = v.toObject();
    CheckKeys(o, {QStringLiteral("lang"), QStringLiteral("name"), QStringLiteral("file")}, e.label);
    Subtitle s;
    s.lang = Text(o, QStringLiteral("lang"), e.label, true);
    if (!language.match(s.lang).hasMatch())
      Fail(e.label, QStringLiteral("bad caption language \"%1\" (a code such as en, fa or pt-BR)")
                        .arg(s.lang));
    if (langs.contains(s.lang))
      Fail(e.label, QStringLiteral("two caption files for \"%1\"").arg(s.lang));
    s.file = SourceFile(dir, Text(o, QStringLiteral("file"), e.label, true), e.label,
                        QStringLiteral("file"));
    const QString suffix = QFileInfo(s.file).suffix().toLower();
    if (suffix != QLatin1String("vtt") && suffix != QLatin1String("srt"))
      Fail(e.label, QStringLiteral("caption file \"%1\" is neither .vtt nor .srt").arg(s.file));
    s.name = Text(o, QStringLiteral("name"), e.label, false);
    if (s.name.isEmpty()) s.name = LanguageName(s.lang);
    langs << s.lang;
    out << s;
  }
  // For "video/intro.mp4" the folder is "video/"; for a file at the top of the source QFileInfo
  // gives ".", which is turned into an empty prefix so that the stored path stays "intro.en.vtt".
  const QFileInfo media(e.media);
  const QString folder =
      media.path() == QLatin1String(".") ? QString() : media.path() + QLatin1Char('/');
  // The complete base name drops only the last suffix, so "intro.v2.mp4" pairs with
  // "intro.v2.en.vtt". It is escaped because its dots and brackets would otherwise act as pattern
  // syntax. The first capture is the language code.
  const QRegularExpression beside(
      QStringLiteral("^") + QRegularExpression::escape(media.completeBaseName()) +
          QStringLiteral("\\.([A-Za-z]{2,3}(?:-[A-Za-z0-9]{1,8})*)\\.(vtt|srt)$"),
      QRegularExpression::CaseInsensitiveOption);
  // Sorting by name makes the result repeatable. It also settles two files in one language:
  // "intro.en.srt" comes before "intro.en.vtt" and is the one used.
  QStringList names =
      QDir(dir + QLatin1Char('/') + media.path()).entryList(QDir::Files, QDir::Name);
  for (const QString& name : names) {
    const QRegularExpressionMatch m = beside.match(name);
    if (!m.hasMatch() || langs.contains(m.captured(1))) continue;
    Subtitle s;
    s.lang = m.captured(1);
    s.file = SourceFile(dir, folder + name, e.label, QStringLiteral("subs"));
    s.name = LanguageName(s.lang);
    langs << s.lang;
    out << s;
  }
  return out;
}

// Builds one entry of a course, whose key and cid must already be set. The type is settled first,
// since it decides which keys are allowed and which of the branches below reads them.
Entry ReadEntry(const QString& dir, const Course& c, int pos, const QJsonObject& o) {
  Entry e;
  e.position = pos;
  // Read without checks at first, only so that the label can show it; the required name is checked
  // further down, when messages can already point at the entry.
  e.name = o.value(QStringLiteral("name")).toString();
  e.label = QStringLiteral("course \"%1\", entry %2").arg(c.key).arg(pos + 1) +
            (e.name.isEmpty() ? QString() : QStringLiteral(" (\"%1\")").arg(e.name));
  e.type = o.value(QStringLiteral("type")).toString();
  static const QStringList types = {QStringLiteral("seg"), QStringLiteral("vid"),
                                    QStringLiteral("aud"), QStringLiteral("txt"),
                                    QStringLiteral("dls"), QStringLiteral("exm")};
  if (!types.contains(e.type))
    Fail(e.label,
         QStringLiteral("unknown type \"%1\" (seg, vid, aud, txt, dls or exm)").arg(e.type));
  // The allowed keys grow with the type, so a key that belongs to another type, such as
  // "questions" on a video, is an error.
  QStringList keys = {QStringLiteral("type"), QStringLiteral("name"), QStringLiteral("desc"),
                      QStringLiteral("stat")};
  const bool media = e.type == QLatin1String("vid") || e.type == QLatin1String("aud");
  const bool text = e.type == QLatin1String("txt") || e.type == QLatin1String("dls");
  if (e.type != QLatin1String("seg")) keys << QStringLiteral("id");
  if (media)
    keys << QStringLiteral("media") << QStringLiteral("low") << QStringLiteral("cdn")
         << QStringLiteral("img") << QStringLiteral("chapters") << QStringLiteral("subs");
  if (text) keys << QStringLiteral("text") << QStringLiteral("time");
  if (e.type == QLatin1String("exm"))
    keys << QStringLiteral("time") << QStringLiteral("mark") << QStringLiteral("wait")
         << QStringLiteral("preq") << QStringLiteral("online") << QStringLiteral("questions");
  CheckKeys(o, keys, e.label);

  e.name = Text(o, QStringLiteral("name"), e.label, true);
  e.desc = Text(o, QStringLiteral("desc"), e.label, false);
  e.stat = Integer(o, QStringLiteral("stat"), 1, 0, 1, e.label);
  // Segments keep an empty id. The derived id uses the position in "entries", where segments count
  // too, so inserting an entry changes the derived ids of those after it, and with them the
  // derived ids of an exam's questions.
  if (e.type != QLatin1String("seg"))
    e.id = o.contains(QStringLiteral("id"))
               ? HexId(o.value(QStringLiteral("id")), kIdBytes, e.label, QStringLiteral("id"))
               : DerivedId(QStringLiteral("item:%1:%2").arg(Hex(c.cid)).arg(pos));

  if (media) {
    e.media = SourceFile(dir, Text(o, QStringLiteral("media"), e.label, true), e.label,
                         QStringLiteral("media"));
    const QJsonValue low = o.value(QStringLiteral("low"));
    if (!low.isUndefined() && !low.isBool())
      Fail(e.label, QStringLiteral("\"low\" must be true or false"));
    // Without "low", a video gets the low variant and an audio item does not.
    e.low = low.toBool(e.type == QLatin1String("vid"));
    // Without "cdn" both masks are 1, which is host pair 0.
    e.cdn = o.value(QStringLiteral("cdn")).toArray({1, 1});
    auto mask = [](const QJsonValue& m, int min) {
      return m.isDouble() && m.toDouble() == m.toInt() && m.toInt() >= min &&
             m.toInt() <= kMaxHostMask;
    };
    if (e.cdn.size() != 2 || !mask(e.cdn[0], 1) || !mask(e.cdn[1], 0))
      Fail(e.label, QStringLiteral("\"cdn\" must be two host masks of the host pairs 0 to 9 "
                                   "(1 to %1), the first not 0")
                        .arg(kMaxHostMask));
    if (o.contains(QStringLiteral("img")))
      e.img = CheckImage(dir, Text(o, QStringLiteral("img"), e.label, true), e.label);
    // Starting at -1 lets the first chapter begin at 0. Times must then rise strictly: 0, 90, 90
    // is refused at the third.
    int last = -1;
    for (const QJsonValue& v : o.value(QStringLiteral("chapters")).toArray()) {
      const QJsonObject ch = v.toObject();
      CheckKeys(ch, {QStringLiteral("name"), QStringLiteral("time")}, e.label);
      Chapter chapter{Text(ch, QStringLiteral("name"), e.label, true),
                      Seconds(ch.value(QStringLiteral("time")), e.label)};
      if (chapter.seconds <= last)
        Fail(e.label, QStringLiteral("chapter \"%1\" does not start after the one before it")
                          .arg(chapter.name));
      last = chapter.seconds;
      e.chapters << chapter;
    }
    // Comes after "media" is stored, since the search for caption files starts from e.media.
    e.subs = Subtitles(dir, o.value(QStringLiteral("subs")), e);
  } else if (text) {
    e.textFile = SourceFile(dir, Text(o, QStringLiteral("text"), e.label, true), e.label,
                            QStringLiteral("text"));
    e.minutes = Integer(o, QStringLiteral("time"), -1, 0, 100000, e.label);
  } else if (e.type == QLatin1String("exm")) {
    // Drives one loop over the exam's numbers. Each of the five keys is written with its value or
    // its fallback, so a reader of e.exam finds them all present, with the flags as 0 or 1.
    struct Param {
      const char* key;
      int fallback, max;
    };
    // Minutes for "time" and "wait", a percentage for "mark", flags for the rest.
    constexpr Param params[] = {{"time", 0, 100000},
                                {"mark", 50, 100},
                                {"wait", 0, 525600},
                                {"preq", 0, 1},
                                {"online", 0, 1}};
    for (const Param& p : params)
      e.exam.insert(QLatin1String(p.key),
                    Integer(o, QLatin1String(p.key), p.fallback, 0, p.max, e.label));
    // Called after e.id is set, as the derived question ids need it.
    e.questions = Questions(dir, o.value(QStringLiteral("questions")), e);
  }
  return e;
}

Course ReadCourse(const QString& dir, const QByteArray& publisher, int index,
                  const QJsonObject& o) {
  Course c;
  // Messages use the course's number until its key is known, and the key from then on.
  const QString where = QStringLiteral("course %1").arg(index + 1);
  CheckKeys(
      o,
      {QStringLiteral("key"), QStringLiteral("cid"), QStringLiteral("name"), QStringLiteral("desc"),
       QStringLiteral("img"), QStringLiteral("sync"), QStringLiteral("entries")},
      where);
  c.key = Text(o, QStringLiteral("key"), where, true);
  const QString label = QStringLiteral("course \"%1\"").arg(c.key);
  // With no explicit "cid", renaming the key gives the course a new id, and with it new derived
  // ids for its items and questions.
  c.cid = o.contains(QStringLiteral("cid"))
              ? HexId(o.value(QStringLiteral("cid")), kIdBytes, label, QStringLiteral("cid"))
              : DerivedId(QStringLiteral("course:%1:%2").arg(Hex(publisher), c.key));
  c.name = Text(o, QStringLiteral("name"), label, true);
  c.desc = Text(o, QStringLiteral("desc"), label, false);
  if (o.contains(QStringLiteral("img")))
    c.img = CheckImage(dir, Text(o, QStringLiteral("img"), label, true), label);
  if (o.contains(QStringLiteral("sync"))) {
    // 0 is what a player that never synchronised the course holds: it would never get it.
    const double s = o.value(QStringLiteral("sync")).toDouble(-1);
    // Beyond 2^53 a double no longer holds every whole number exactly. The range is tested first
    // so that the cast to qint64 is only made on a value that fits. A "sync" that is not a number
    // reads as -1 and fails here.
    if (s < 1 || s > 9007199254740991.0 || s != static_cast<double>(static_cast<qint64>(s)))
      Fail(label, QStringLiteral("\"sync\" must be a whole number from 1 to 2^53 - 1"));
    c.sync = static_cast<qint64>(s);
  }
  const QJsonValue entries = o.value(QStringLiteral("entries"));
  // The key is required, but an empty array is accepted.
  if (!entries.isArray()) Fail(label, QStringLiteral("\"entries\" must be an array"));
  const QJsonArray list = entries.toArray();
  for (int i = 0; i < list.size(); ++i) {
    if (!list[i].isObject()) Fail(label, QStringLiteral("entry %1 is not an object").arg(i + 1));
    // The unfinished course is passed along: its key goes into the entry's label and its cid into
    // the derived item id.
    c.entries << ReadEntry(dir, c, i, list[i].toObject());
  }
  return c;
}

Licence ReadLicence(const QByteArray& publisher, int index, const QJsonObject& o) {
  Licence l;
  const QString where = QStringLiteral("licence %1").arg(index + 1);
  CheckKeys(o,
            {QStringLiteral("lid"), QStringLiteral("access"), QStringLiteral("code"),
             QStringLiteral("info"), QStringLiteral("data"), QStringLiteral("courses")},
            where);
  l.code = Text(o, QStringLiteral("code"), where, true).trimmed();
  // Counted in UTF-8 bytes, not characters: a Persian letter takes two, so 32 of them fill the
  // limit.
  if (l.code.toUtf8().size() > 64) Fail(where, QStringLiteral("\"code\" is longer than 64 bytes"));
  l.lid = o.contains(QStringLiteral("lid"))
              ? HexId(o.value(QStringLiteral("lid")), kIdBytes, where, QStringLiteral("lid"))
              : DerivedId(QStringLiteral("licence:%1:%2").arg(Hex(publisher), l.code));
  if (o.contains(QStringLiteral("access")))
    l.access =
        HexId(o.value(QStringLiteral("access")), kAccessBytes, where, QStringLiteral("access"));
  l.info = o.value(QStringLiteral("info")).toObject();
  l.data = o.value(QStringLiteral("data")).toObject();
  // The data object is given an "exams" array if it has none, so readers of the record find the
  // key present; one from the manifest is kept as it is.
  if (!l.data.contains(QStringLiteral("exams")))
    l.data.insert(QStringLiteral("exams"), QJsonArray());
  // Only collected here. An element that is not a string becomes an empty key, which Load refuses
  // as unknown because course keys cannot be empty.
  for (const QJsonValue& v : o.value(QStringLiteral("courses")).toArray())
    l.courses << v.toString();
  return l;
}

}  // namespace

Manifest Manifest::Load(const QString& dir) {
  const QString path = dir + QLatin1Char('/') + QLatin1String(kManifestName);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    Fail(QString(), QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
  // A document that parses but holds an array also lands here; the error code tells the two
  // messages apart.
  if (!doc.isObject())
    Fail(QLatin1String(kManifestName), err.error != QJsonParseError::NoError
                                           ? QStringLiteral("not valid JSON: %1 at offset %2")
                                                 .arg(err.errorString())
                                                 .arg(err.offset)
                                           : QStringLiteral("must hold a JSON object"));
  const QJsonObject root = doc.object();
  CheckKeys(root,
            {QStringLiteral("publisher"), QStringLiteral("update"), QStringLiteral("licences"),
             QStringLiteral("courses")},
            QLatin1String(kManifestName));

  Manifest m;
  // Read before the courses and licences because their derived ids are seeded with it.
  m.publisher = HexId(root.value(QStringLiteral("publisher")), kIdBytes,
                      QLatin1String(kManifestName), QStringLiteral("publisher"));
  m.update = root.value(QStringLiteral("update")).toString(QStringLiteral("33-33"));
  const QJsonArray courses = root.value(QStringLiteral("courses")).toArray();
  if (courses.isEmpty()) Fail(QLatin1String(kManifestName), QStringLiteral("no \"courses\""));
  // A course that is not an object is read as an empty one and fails on its missing "key". The
  // licence loop below works the same way, failing on "code", but the licence list itself may be
  // absent.
  for (int i = 0; i < courses.size(); ++i)
    m.courses << ReadCourse(dir, m.publisher, i, courses[i].toObject());
  const QJsonArray licences = root.value(QStringLiteral("licences")).toArray();
  for (int i = 0; i < licences.size(); ++i)
    m.licences << ReadLicence(m.publisher, i, licences[i].toObject());

  // Ids must be unique over the whole publisher: the player keys positions and downloads
  // by item id alone.
  QSet<QByteArray> ids, keys;
  // One set serves courses, items, questions and licences, so an item id equal to a course id is
  // refused as well.
  auto unique = [&](const QByteArray& id, const QString& where, const char* what) {
    if (ids.contains(id))
      Fail(where, QStringLiteral("duplicate %1 %2").arg(QLatin1String(what), Hex(id)));
    ids.insert(id);
  };
  for (const Course& c : qAsConst(m.courses)) {
    if (keys.contains(c.key.toUtf8()))
      Fail(QStringLiteral("course \"%1\"").arg(c.key), QStringLiteral("duplicate course key"));
    keys.insert(c.key.toUtf8());
    unique(c.cid, QStringLiteral("course \"%1\"").arg(c.key), "course id");
    for (const Entry& e : c.entries) {
      // Segments have an empty id, so a second one would be reported as a duplicate without this
      // test.
      if (!e.id.isEmpty()) unique(e.id, e.label, "item id");
      for (const Question& q : e.questions) unique(q.id, e.label, "question id");
    }
  }
  QSet<QString> codes;  // compared as the server compares them
  for (int i = 0; i < m.licences.size(); ++i) {
    const Licence& l = m.licences[i];
    const QString where = QStringLiteral("licence %1 (\"%2\")").arg(i + 1).arg(l.code);
    // The set holds the derived key and not the code as written, so two spellings with the same
    // key collide.
    const QString key = ActivationCodeKey(l.code);
    if (codes.contains(key))
      Fail(where, QStringLiteral("duplicate activation code (codes are the same whatever "
                                 "the letter case)"));
    codes.insert(key);
    unique(l.lid, where, "licence id");
    if (l.courses.isEmpty()) Fail(where, QStringLiteral("holds no \"courses\""));
    // The loop's key is a course key and hides the activation key above. The set of course keys
    // was filled by the loop over the courses, which therefore has to run first.
    for (const QString& key : l.courses)
      if (!keys.contains(key.toUtf8()))
        Fail(where, QStringLiteral("unknown course key \"%1\"").arg(key));
  }
  return m;
}
