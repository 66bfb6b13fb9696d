/*
 * Builds the publisher folder beside its final place and swaps it in as the last step. Run loads
 * the manifest, checks the target and packs each course; PackCourse passes media, text and exam
 * entries to a helper and merges the JSON that comes back. They share the staging and work paths,
 * which Run sets before the first course, and the images set, which is filled along the way and
 * copied after the courses. PackLicences reads the earlier publisher.json, so it must run before
 * Install replaces it. A PackError thrown on the way unwinds through Run, which deletes the
 * staging folder.
 */
#include "tools/Packer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "player/Captions.h"
#include "tools/QorvWriter.h"

namespace {

constexpr int kWordsPerMinute = 200;  // reading time estimate of a text item
// The database and the side files SQLite keeps beside it. Committed data may still sit only in the
// -wal file, so Install carries over whichever of them exist, not just server.db.
constexpr const char* kServerFiles[] = {"server.db", "server.db-journal", "server.db-wal",
                                        "server.db-shm"};

QString Slurp(const QString& path, const QString& where) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw PackError(where + QStringLiteral(": cannot read %1: %2").arg(path, f.errorString()));
  return QString::fromUtf8(f.readAll());
}

void MakeDir(const QString& path) {
  if (!QDir().mkpath(path)) throw PackError(QStringLiteral("cannot create folder %1").arg(path));
}

// The description stamp: a hash of what the player receives, so that re-packing an
// unchanged course keeps it and any change gives a new one. 48 bits stay exact in JSON.
qint64 Stamp(const QJsonObject& info, const QJsonArray& data) {
  // QJsonObject keeps its keys sorted, so equal content gives the same bytes whatever order the
  // fields were inserted in. Array order does count: moving an entry changes the stamp.
  const QByteArray text =
      QJsonDocument(QJsonObject{{QStringLiteral("info"), info}, {QStringLiteral("data"), data}})
          .toJson(QJsonDocument::Compact);
  // Only the first 8 hash bytes are used, and the shift drops the last two of those: 12 34 56 78
  // 9a bc de f0 gives 0x123456789abc.
  const QByteArray h = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
  // Never 0: that is the stamp of a player that never synchronised the course.
  return std::max<qint64>(1, static_cast<qint64>(qFromBigEndian<quint64>(h.constData()) >> 16));
}

}  // namespace

// cleanPath drops a trailing slash. Run and Install append suffixes such as .tmp-XXXXXX to `out`,
// which with a slash would name something inside OUT instead of beside it. The log is kept by
// reference and must outlive the Packer.
Packer::Packer(QString src, QString dst, QString preset, QTextStream& l)
    : source(QFileInfo(src).absoluteFilePath()),
      out(QDir::cleanPath(QFileInfo(dst).absoluteFilePath())),
      encoder(std::move(preset)),
      log(l) {}

void Packer::CheckTarget() const {
  const QFileInfo info(out);
  // Replacing OUT removes what it holds, and through a link the folder it leads to.
  if (info.isSymLink())
    throw PackError(QStringLiteral("%1 is a symbolic link; give the folder itself").arg(out));
  // Compare real paths: OUT may not exist yet, its parent may be reached through links.
  const QString realSource = QFileInfo(source).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist, so a new OUT is resolved through
  // its parent: with /link leading to /data, /link/pub becomes /data/pub. If the parent is missing
  // too, the plain absolute path is used.
  const QFileInfo parent(info.absolutePath());
  const QString realOut =
      info.exists() ? info.canonicalFilePath()
                    : (parent.exists() ? parent.canonicalFilePath() : info.absolutePath()) +
                          QLatin1Char('/') + info.fileName();
  // The added slash makes the prefix match whole folder names: source /a/pub2 is not inside OUT
  // /a/pub, while /a/pub/src is.
  if (realSource == realOut || realSource.startsWith(realOut + QLatin1Char('/')))
    throw PackError(QStringLiteral("the course source %1 is inside %2, which packing replaces")
                        .arg(source, out));
  if (!info.exists()) return;
  // Replacing a folder deletes it: only ever replace an earlier output or an empty folder.
  if (!info.isDir() || (!QFileInfo::exists(out + QStringLiteral("/publisher.json")) &&
                        !QDir(out).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)))
    throw PackError(
        QStringLiteral("%1 exists and is not a publisher folder; not replacing it").arg(out));
}

void Packer::Run() {
  const Manifest m = Manifest::Load(source);
  CheckTarget();
  const QString parent = QFileInfo(out).absolutePath();
  MakeDir(parent);
  // Starting the template with `out` puts the folder in the same parent, so Install can use
  // rename, which does not work across file systems. The object must live until Install is done:
  // its destructor removes whatever is then at that path, be it a failed build or the swapped-out
  // old folder.
  QTemporaryDir tmp(out + QStringLiteral(".tmp-XXXXXX"));
  if (!tmp.isValid())
    throw PackError(
        QStringLiteral("cannot create a folder beside %1: %2").arg(out, tmp.errorString()));
  staging = tmp.path();
  // A publisher folder is served to others: readable by all, like any folder made by mkdir.
  QFile::setPermissions(staging, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                     QFileDevice::ExeOther);
  work = staging + QStringLiteral("/.work");
  MakeDir(work);

  QJsonArray courses;
  for (const Course& c : m.courses) courses.append(PackCourse(c));

  MakeDir(staging + QStringLiteral("/img"));
  // Runs after the courses because packing them fills `images`; being a set, it has a picture used
  // by several entries copied once. QFile::copy does not overwrite, so an image with the name of a
  // caption file already in img stops the pack.
  for (const QString& name : qAsConst(images))
    if (!QFile::copy(source + QStringLiteral("/img/") + name,
                     staging + QStringLiteral("/img/") + name))
      throw PackError(QStringLiteral("cannot copy image img/%1").arg(name));

  const QJsonObject publisher{{QStringLiteral("publisher"), Hex(m.publisher)},
                              {QStringLiteral("update"), m.update},
                              {QStringLiteral("licences"), PackLicences(m)},
                              {QStringLiteral("courses"), courses}};
  QFile json(staging + QStringLiteral("/publisher.json"));
  if (!json.open(QIODevice::WriteOnly) ||
      json.write(QJsonDocument(publisher).toJson(QJsonDocument::Indented)) < 0 || !json.flush())
    throw PackError(QStringLiteral("cannot write %1").arg(json.fileName()));
  json.close();
  // Must go before Install, or the scratch folder would be moved into OUT with everything else.
  QDir(work).removeRecursively();
  Install();
}

QJsonObject Packer::PackCourse(const Course& c) {
  log << "course \"" << c.key << "\" (" << Hex(c.cid) << ")\n";
  log.flush();
  MakeDir(staging + QStringLiteral("/media/") + Hex(c.cid));
  QJsonArray data;
  for (const Entry& e : c.entries) {
    // The signal handler only sets a flag; checking it here stops the pack between two entries.
    if (packInterrupted) throw PackError(QStringLiteral("interrupted"));
    QJsonObject o{{QStringLiteral("type"), e.type},
                  {QStringLiteral("stat"), e.stat},
                  {QStringLiteral("name"), e.name},
                  {QStringLiteral("desc"), e.desc}};
    QJsonObject extra;
    if (e.type == QLatin1String("vid") || e.type == QLatin1String("aud"))
      extra = PackMedia(c, e);
    else if (e.type == QLatin1String("txt") || e.type == QLatin1String("dls"))
      extra = PackText(e);
    else if (e.type == QLatin1String("exm"))
      extra = PackExam(e);
    if (!e.id.isEmpty()) extra.insert(QStringLiteral("_id"), Hex(e.id));
    for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
    data.append(o);
  }
  QJsonObject info{{QStringLiteral("name"), c.name},
                   {QStringLiteral("desc"), c.desc},
                   {QStringLiteral("img"), c.img}};
  if (!c.img.isEmpty()) images.insert(c.img);
  // A sync of 0 or more in the manifest is used as given. A negative one asks for a stamp of info
  // and data, so both must be complete by now.
  return {{QStringLiteral("cid"), Hex(c.cid)},
          {QStringLiteral("sync"), c.sync >= 0 ? c.sync : Stamp(info, data)},
          {QStringLiteral("info"), info},
          {QStringLiteral("data"), data}};
}

QJsonObject Packer::PackMedia(const Course& c, const Entry& e) {
  const bool audio = e.type == QLatin1String("aud");
  log << "  " << e.type << " " << Hex(e.id) << " \"" << e.name << "\" <- " << e.media << "\n";
  log.flush();
  const QString src = source + QLatin1Char('/') + e.media;
  const MediaInfo in = encoder.Probe(src, e.label);
  if (audio && !in.audio)
    throw PackError(e.label + QStringLiteral(": \"%1\" has no audio stream").arg(e.media));
  if (!audio && !in.video)
    throw PackError(e.label + QStringLiteral(": \"%1\" has no video stream").arg(e.media));

  const QString normal = work + QLatin1Char('/') + Hex(e.id) + QStringLiteral(".mp4");
  const QString low =
      e.low ? work + QLatin1Char('/') + Hex(e.id) + QStringLiteral("L.mp4") : QString();
  encoder.Encode(src, in, audio, normal, low, e.label);
  // Measured on the encoded file, not the source, since this is what players receive and what the
  // chapter starts are checked against.
  const qint64 ms = encoder.Probe(normal, e.label).ms;
  if (ms <= 0) throw PackError(e.label + QStringLiteral(": the encoded media has no duration"));

  QJsonArray chapters;
  for (const Chapter& ch : e.chapters) {
    // 1000LL makes the product 64-bit. In an item of 90000 ms a chapter at 89 s passes and one at
    // 90 s is refused, because nothing is left to play there.
    if (ch.seconds * 1000LL >= ms)
      throw PackError(e.label +
                      QStringLiteral(": chapter \"%1\" starts at %2 s, after the end (%3 s)")
                          .arg(ch.name)
                          .arg(ch.seconds)
                          .arg(ms / 1000.0));
    chapters.append(
        QJsonObject{{QStringLiteral("name"), ch.name}, {QStringLiteral("time"), ch.seconds}});
  }

  const QString folder = staging + QStringLiteral("/media/") + Hex(c.cid) + QLatin1Char('/');
  // Write returns the container size without the 184-byte header: a 1000000-byte container is
  // listed as 1000000 although the .qorv file has 1000184 bytes.
  const qint64 size =
      QorvWriter::Write(normal, folder + Hex(e.id) + QStringLiteral(".qorv"), e.id, false, e.label);
  const qint64 lowSize = low.isEmpty()
                             ? 0
                             : QorvWriter::Write(low, folder + Hex(e.id) + QStringLiteral("L.qorv"),
                                                 e.id, true, e.label);
  QFile::remove(normal);
  if (!low.isEmpty()) QFile::remove(low);

  QJsonObject o{{QStringLiteral("time"), ms},
                {QStringLiteral("size"), QJsonArray{size, lowSize}},
                {QStringLiteral("cdn"), e.cdn},
                {QStringLiteral("items"), chapters}};
  if (!e.img.isEmpty()) {
    o.insert(QStringLiteral("img"), e.img);
    images.insert(e.img);
  }
  const QJsonArray subs = PackSubs(e);
  if (!subs.isEmpty()) o.insert(QStringLiteral("subs"), subs);
  return o;
}

QJsonArray Packer::PackSubs(const Entry& e) {
  // Caption files are served beside the images (the player fetches both the same way),
  // as WebVTT, named after the item and the language.
  QJsonArray out;
  for (const Subtitle& s : e.subs) {
    log << "    captions " << s.lang << " <- " << s.file << "\n";
    const QString where = e.label + QStringLiteral(", captions \"%1\"").arg(s.file);
    QFile in(source + QLatin1Char('/') + s.file);
    if (in.size() > Captions::MaxBytes)
      throw PackError(where + QStringLiteral(": larger than 4 MiB"));
    if (!in.open(QIODevice::ReadOnly))
      throw PackError(where + QStringLiteral(": cannot read it: %1").arg(in.errorString()));
    QByteArray vtt = in.readAll();
    if (!Captions::Utf8(vtt)) throw PackError(where + QStringLiteral(": not UTF-8 text"));
    if (s.file.endsWith(QLatin1String(".srt"), Qt::CaseInsensitive)) {
      QString why;
      vtt = Captions::FromSrt(vtt, &why);
      if (vtt.isEmpty()) throw PackError(where + QStringLiteral(": ") + why);
    }
    // Reads back exactly the bytes about to be shipped, converted or not, so a single skipped cue
    // fails the pack rather than being left out unnoticed.
    const Captions::File read = Captions::Read(vtt);
    if (read.refused)
      throw PackError(where + QStringLiteral(": not a WebVTT file (it must begin with WEBVTT)"));
    if (read.skipped > 0)
      throw PackError(where + QStringLiteral(": %1 malformed cue(s)").arg(read.skipped));
    if (read.cues.Size() == 0) throw PackError(where + QStringLiteral(": no cues"));
    const QString name = Hex(e.id) + QLatin1Char('.') + s.lang + QStringLiteral(".vtt");
    // Run creates img only after the courses, so the first captions have to make it themselves.
    MakeDir(staging + QStringLiteral("/img"));
    QFile file(staging + QStringLiteral("/img/") + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(vtt) != vtt.size() || !file.flush())
      throw PackError(where + QStringLiteral(": cannot write img/%1").arg(name));
    out.append(QJsonObject{{QStringLiteral("lang"), s.lang},
                           {QStringLiteral("name"), s.name},
                           {QStringLiteral("file"), name}});
  }
  return out;
}

QJsonObject Packer::PackText(const Entry& e) {
  log << "  " << e.type << " " << Hex(e.id) << " \"" << e.name << "\" <- " << e.textFile << "\n";
  const QString text = Slurp(source + QLatin1Char('/') + e.textFile, e.label);
  // Every "/img/NAME" in the body names an image that the player fetches into the course's
  // data folder (it rewrites "/img" to that folder), so each must be shipped.
  static const QRegularExpression ref(QStringLiteral("/img/([^\"'\\s<>?#)]*)"));
  // A name ends at a quote, white space, an angle bracket, ?, # or a closing parenthesis:
  // src="/img/a.png?v=2" and url(/img/a.png) both give a.png, which is listed once in imgs.
  QJsonArray imgs;
  auto it = ref.globalMatch(text);
  while (it.hasNext()) {
    const QString name = it.next().captured(1);
    CheckImage(source, name, e.label + QStringLiteral(", %1").arg(e.textFile));
    if (!imgs.contains(name)) imgs.append(name);
    images.insert(name);
  }
  int minutes = e.minutes;
  // A negative value asks for an estimate; 0 or more is used as it stands.
  if (minutes < 0) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    const int words = QString(text)
                          .remove(tags)
                          .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                          .size();
    // Rounds up: 200 words give 1 minute, 401 give (401 + 199) / 200 = 3. A text with no words
    // still gets 1.
    minutes = std::max(1, (words + kWordsPerMinute - 1) / kWordsPerMinute);
  }
  return {{QStringLiteral("text"), text},
          {QStringLiteral("time"), minutes},
          {QStringLiteral("imgs"), imgs}};
}

QJsonObject Packer::PackExam(const Entry& e) {
  log << "  exm " << Hex(e.id) << " \"" << e.name << "\": " << e.questions.size() << " questions\n";
  QJsonArray items;
  for (const Question& q : e.questions) {
    QJsonObject o{{QStringLiteral("_id"), Hex(q.id)},
                  {QStringLiteral("desc"), q.desc},
                  {QStringLiteral("opts"), QJsonArray::fromStringList(q.opts)}};
    // The name must also join `images`, or the picture would not be shipped.
    if (!q.img.isEmpty()) {
      o.insert(QStringLiteral("img"), q.img);
      images.insert(q.img);
    }
    items.append(o);
  }
  return {{QStringLiteral("exam"), e.exam}, {QStringLiteral("items"), items}};
}

QJsonArray Packer::PackLicences(const Manifest& m) {
  // A licence's access segment is a secret held by its users' players: keep the one an
  // earlier output gave it unless the manifest fixes it, else draw a new one.
  QHash<QString, QString> earlier;
  QFile old(out + QStringLiteral("/publisher.json"));
  if (old.open(QIODevice::ReadOnly)) {
    const QJsonArray list =
        QJsonDocument::fromJson(old.readAll()).object().value(QStringLiteral("licences")).toArray();
    for (const QJsonValue& v : list)
      earlier.insert(v.toObject().value(QStringLiteral("lid")).toString(),
                     v.toObject().value(QStringLiteral("access")).toString());
  }
  QHash<QString, QString> cids;
  for (const Course& c : m.courses) cids.insert(c.key, Hex(c.cid));

  QJsonArray result;
  for (const Licence& l : m.licences) {
    QString access = Hex(l.access);
    if (access.isEmpty()) access = earlier.value(Hex(l.lid));
    // 32 hex digits are 16 bytes. The manifest's value comes first, then the earlier one; a
    // licence with neither, or with a value of another length, gets 16 fresh bytes from the
    // system's random source, drawn as four 32-bit numbers.
    if (access.size() != 32) {
      QByteArray bytes(16, '\0');
      QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
      access = Hex(bytes);
    }
    QJsonArray courses;
    for (const QString& key : l.courses) courses.append(cids.value(key));
    result.append(QJsonObject{{QStringLiteral("lid"), Hex(l.lid)},
                              {QStringLiteral("access"), access},
                              {QStringLiteral("code"), l.code},
                              {QStringLiteral("info"), l.info},
                              {QStringLiteral("data"), l.data},
                              {QStringLiteral("courses"), courses}});
  }
  return result;
}

// Must be the last step: nothing may be written to staging afterwards, as that path then holds the
// old output or nothing.
void Packer::Install() {
  const QByteArray from = QFile::encodeName(staging), to = QFile::encodeName(out);
  if (!QFileInfo::exists(out)) {
    if (std::rename(from.constData(), to.constData()) != 0)
      throw PackError(QStringLiteral("cannot move %1 to %2: %3")
                          .arg(staging, out, QString::fromLocal8Bit(std::strerror(errno))));
    return;
  }
  // The server keeps its own state in the folder; it survives a re-pack.
  for (const char* name : kServerFiles) {
    // Copied into staging before the swap, so the new folder already has the server's state when
    // it appears as OUT.
    const QString f = out + QLatin1Char('/') + QLatin1String(name);
    if (QFileInfo::exists(f) && !QFile::copy(f, staging + QLatin1Char('/') + QLatin1String(name)))
      throw PackError(QStringLiteral("cannot carry %1 over to the new folder").arg(f));
  }
#ifdef RENAME_EXCHANGE
  // One atomic swap: OUT is never missing or half-written; the old folder ends up at the
  // staging path, which the caller's temporary folder then removes.
  if (renameat2(AT_FDCWD, to.constData(), AT_FDCWD, from.constData(), RENAME_EXCHANGE) == 0) return;
#endif
  // Fallback in two renames, between which OUT is briefly absent. rename may replace an empty
  // folder, so the fresh .old- folder can serve as the destination; `old` deletes the earlier
  // output when it goes out of scope.
  QTemporaryDir old(out + QStringLiteral(".old-XXXXXX"));
  const QByteArray aside = QFile::encodeName(old.path());
  if (!old.isValid() || std::rename(to.constData(), aside.constData()) != 0)
    throw PackError(QStringLiteral("cannot move the earlier %1 aside").arg(out));
  if (std::rename(from.constData(), to.constData()) != 0) {
    // Puts the earlier output back, so a failed second rename does not leave OUT missing.
    std::rename(aside.constData(), to.constData());
    throw PackError(QStringLiteral("cannot move %1 to %2").arg(staging, out));
  }
}
