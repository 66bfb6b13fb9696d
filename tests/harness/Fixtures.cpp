/*
 * Builds the media and publisher folders the tests use, and keeps them on disk so later calls
 * return the existing result. A ClipSpec is hashed into the clip's file name, Clip runs ffmpeg
 * when no file of that name exists, and Qorv puts a small header in front of a finished clip.
 * Publisher sits on top: it asks Clip for a video and a sound, writes a source folder around them
 * and hands it to the packer program. External programs go through Run, and failures come back as
 * empty strings, so callers test the returned path before using it.
 */
#include "tests/harness/Fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtGlobal>

#include "tests/harness/TestEnv.h"

namespace {

// This is 900000 ms. Work done under a lock has to stay shorter than that, because a waiting
// process may then treat the lock as abandoned and take it.
constexpr int kLockStaleMs = 15 * 60 * 1000;  // a crashed holder's lock expires
constexpr int kRecipe = 2;  // bump when the ffmpeg command changes, so cached clips are remade

// Creates the folder with its missing parents first, since neither QLockFile nor QTemporaryFile
// makes directories.
QString Folder(const QString& sub) {
  const QString dir = TestEnv::FixtureDir() + QLatin1Char('/') + sub;
  QDir().mkpath(dir);
  return dir;
}

// Gives the layout name that the aevalsrc filter expects. Counts without a name here fall back to
// the count form, so 4 becomes "4c".
QString ChannelLayout(int channels) {
  switch (channels) {
    case 1:
      return QStringLiteral("mono");
    case 2:
      return QStringLiteral("stereo");
    case 6:
      return QStringLiteral("5.1");
    default:
      return QStringLiteral("%1c").arg(channels);
  }
}

// The bytes go to a temporary file that replaces the target only at commit(). A failed open or a
// short write returns before that and leaves an existing target as it was. The parent folder must
// already exist.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

// A missing, unreadable or empty file gives the same empty array, so callers can't tell these
// apart. Qorv takes it as failure; Publisher compares it with a 40-digit stamp, which it can't
// equal.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Fields not set here keep their defaults, so the clip still has stereo sound at 48000 Hz.
ClipSpec ClipSpec::Small(double seconds) {
  ClipSpec s;
  s.seconds = seconds;
  s.width = 160;
  s.height = 120;
  s.fps = 10;
  s.keyint = 10;
  return s;
}

// Each arg() call fills the lowest marker still left, so the order of the calls must follow the
// markers: the two-string call fills %12 and %13, and frequency takes %14. A new ClipSpec field
// that affects the output must be added here, or clips that differ only in it would share one
// cached file.
QString ClipSpec::Key() const {
  const QString text = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13|%14")
                           .arg(kRecipe)
                           .arg(seconds)
                           .arg(width)
                           .arg(height)
                           .arg(fps)
                           .arg(keyint)
                           .arg(channels)
                           .arg(sampleRate)
                           .arg(video)
                           .arg(audio)
                           .arg(faststart)
                           .arg(source, pixelFormat)
                           .arg(frequency);
  // Twelve hex digits keep 48 bits of the hash, enough to tell test clips apart while file names
  // stay short.
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
}

// Standard error is merged into the output, so a caller's warning can show the program's own
// message. There is no limit on the running time. When the program doesn't start, *out is left
// untouched; after a crash it holds what was printed, though the result is -1.
int Fixtures::Run(const QString& program, const QStringList& args, QByteArray* out) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  // A program that tries to read input gets end of file at once instead of waiting on the test's
  // terminal.
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(program, args);
  if (!p.waitForStarted() || !p.waitForFinished(-1)) return -1;
  if (out) *out = p.readAll();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The key in the file name makes the cache work: a changed spec leads to a new path, so an
// existing file can be returned without looking inside it.
QString Fixtures::Clip(const QString& name, const ClipSpec& spec) {
  const QString dir = Folder(QStringLiteral("clips"));
  const QString path = dir + QLatin1Char('/') + name + QLatin1Char('-') + spec.Key() +
                       (spec.video ? QStringLiteral(".mp4") : QStringLiteral(".m4a"));
  // Needs no lock, because a file gets this name only by the rename below, after ffmpeg has
  // finished.
  if (QFileInfo::exists(path)) return path;
  QLockFile lock(path + QStringLiteral(".lock"));
  lock.setStaleLockTime(kLockStaleMs);
  lock.lock();
  // Another process may have made the clip while this one waited for the lock.
  if (QFileInfo::exists(path)) return path;

  QStringList args = {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                      QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")};
  // Shared by both inputs, so picture and sound are generated to the same length.
  const QString duration = QString::number(spec.seconds);
  // For Small(2) the input reads "testsrc2=size=160x120:rate=10:duration=2,scale=160:120".
  if (spec.video)
    args << QStringLiteral("-f") << QStringLiteral("lavfi")
         << QStringLiteral("-i")
         // Some sources round their size to even numbers; the scaler gives the exact one.
         << QStringLiteral("%1=size=%2x%3:rate=%4:duration=%5,scale=%2:%3")
                .arg(spec.source)
                .arg(spec.width)
                .arg(spec.height)
                .arg(spec.fps)
                .arg(duration);
  if (spec.audio) {
    QStringList tones;
    // One expression per channel, joined with "|" below. With the default 440 Hz, stereo gets 440
    // on the first channel and 880 on the second, so a test can tell channels apart. The count
    // must match the layout passed with it.
    for (int i = 0; i < spec.channels; ++i)
      tones << QStringLiteral("0.4*sin(2*PI*%1*t)").arg(spec.frequency * (i + 1));
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("aevalsrc=exprs='%1':sample_rate=%2:duration=%3:channel_layout=%4")
                .arg(tones.join(QLatin1Char('|')))
                .arg(spec.sampleRate)
                .arg(duration, ChannelLayout(spec.channels));
  }
  if (spec.video)
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
         << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << spec.pixelFormat
         << QStringLiteral("-g") << QString::number(spec.keyint);
  if (spec.audio) args << QStringLiteral("-c:a") << QStringLiteral("aac");
  if (spec.faststart) args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
  // Placed beside the target so the final step is a rename within one folder. Until then the
  // object deletes the file on each early return.
  QTemporaryFile tmp(path + QStringLiteral(".tmp-XXXXXX"));
  if (!tmp.open()) return QString();
  // The temporary name ends in random characters, so ffmpeg can't pick the container from an
  // extension and has to be told. Sound-only .m4a clips use the same container.
  args << QStringLiteral("-f") << QStringLiteral("mp4") << tmp.fileName();
  QByteArray out;
  // open() has already created the file, so its mere existence proves nothing; the size check
  // catches a run that exits with 0 but writes no data.
  if (Run(QStringLiteral("ffmpeg"), args, &out) != 0 || tmp.size() == 0) {
    qWarning("Fixtures::Clip %s: ffmpeg failed: %s", qPrintable(name), out.constData());
    return QString();
  }
  if (!tmp.rename(path)) return QString();
  // After the rename the object refers to the final path, and its destructor would delete the
  // finished clip without this.
  tmp.setAutoRemove(false);
  return path;
}

// Versions outside 0 to 3, negative ones included, get 184.
int Fixtures::HeaderSize(int version) {
  constexpr int kHZ[] = {186, 184, 186, 184};  // header sizes by version
  return version >= 0 && version < 4 ? kHZ[version] : 184;
}

// Takes no lock of its own; WriteFile swaps in a complete file. The clip's base name carries its
// key, so different specs give different files.
QString Fixtures::Qorv(const QString& clip, int version) {
  const QString path = Folder(QStringLiteral("qorv")) + QLatin1Char('/') +
                       QFileInfo(clip).completeBaseName() +
                       QStringLiteral("-v%1.qorv").arg(version);
  const QFileInfo have(path), source(clip);
  // The cached file is recognised by size alone: a 10000-byte clip needs 10184 bytes for version 3
  // and 10186 for version 0.
  if (have.exists() && have.size() == source.size() + HeaderSize(version)) return path;
  const QByteArray body = ReadFile(clip);
  if (body.isEmpty()) return QString();
  QByteArray header(HeaderSize(version), '\0');
  header[0] = static_cast<char>(version);
  // Overwrites bytes 1 to 4 without changing the length; the bytes after them stay zero.
  header.replace(1, 4, "QORV", 4);
  return WriteFile(path, header + body) ? path : QString();
}

// Holds its own lock throughout, including the nested Clip calls. Those take only their clip's
// lock, so the order is always publisher first, then clip.
QString Fixtures::Publisher() {
  const QString root = TestEnv::FixtureDir();
  const QString out = root + QStringLiteral("/publisher");
  const QString src = root + QStringLiteral("/publisher-src");
  const QString pack = QStringLiteral(TOVIMAR_PACK_BIN);
  QLockFile lock(root + QStringLiteral("/publisher.lock"));
  lock.setStaleLockTime(kLockStaleMs);
  lock.lock();

  ClipSpec video;
  video.seconds = 4;
  // At the default 25 frames per second, 50 frames put keyframes at most 2 seconds apart.
  video.keyint = 50;
  ClipSpec audio;
  audio.video = false;
  audio.seconds = 3;
  const QString clip = Clip(QStringLiteral("pub-video"), video);
  const QString sound = Clip(QStringLiteral("pub-audio"), audio);
  if (clip.isEmpty() || sound.isEmpty()) return QString();

  // The media, text and picture names used here must match the files written into the source
  // folder further down. Pictures are named without their img folder.
  const QJsonObject manifest{
      {QStringLiteral("publisher"), QLatin1String(kPublisherId)},
      {QStringLiteral("licences"),
       QJsonArray{
           QJsonObject{{QStringLiteral("code"), QLatin1String(kPublisherCode)},
                       {QStringLiteral("info"),
                        QJsonObject{{QStringLiteral("name"), QStringLiteral("Test licence")}}},
                       {QStringLiteral("courses"), QJsonArray{QStringLiteral("test")}}}}},
      {QStringLiteral("courses"),
       QJsonArray{QJsonObject{
           {QStringLiteral("key"), QStringLiteral("test")},
           {QStringLiteral("name"), QStringLiteral("Test course")},
           {QStringLiteral("desc"), QStringLiteral("<p>A small course for tests.</p>")},
           {QStringLiteral("img"), QStringLiteral("cover.png")},
           {QStringLiteral("entries"),
            QJsonArray{
                QJsonObject{{QStringLiteral("type"), QStringLiteral("seg")},
                            {QStringLiteral("name"), QStringLiteral("First segment")}},
                QJsonObject{
                    {QStringLiteral("type"), QStringLiteral("vid")},
                    {QStringLiteral("name"), QStringLiteral("Video")},
                    {QStringLiteral("media"), QStringLiteral("media/video.mp4")},
                    {QStringLiteral("chapters"),
                     QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Start")},
                                            {QStringLiteral("time"), 0}},
                                QJsonObject{{QStringLiteral("name"), QStringLiteral("Middle")},
                                            {QStringLiteral("time"), 2}}}}},
                QJsonObject{{QStringLiteral("type"), QStringLiteral("aud")},
                            {QStringLiteral("name"), QStringLiteral("Audio")},
                            {QStringLiteral("media"), QStringLiteral("media/audio.m4a")},
                            {QStringLiteral("img"), QStringLiteral("cover.png")}},
                QJsonObject{{QStringLiteral("type"), QStringLiteral("txt")},
                            {QStringLiteral("name"), QStringLiteral("Text")},
                            {QStringLiteral("text"), QStringLiteral("text.html")}},
                QJsonObject{
                    {QStringLiteral("type"), QStringLiteral("exm")},
                    {QStringLiteral("name"), QStringLiteral("Exam")},
                    {QStringLiteral("mark"), 50},
                    {QStringLiteral("wait"), 1},
                    {QStringLiteral("preq"), 1},
                    {QStringLiteral("questions"),
                     QJsonArray{
                         QJsonObject{{QStringLiteral("desc"), QStringLiteral("One plus one?")},
                                     {QStringLiteral("opts"),
                                      QJsonArray{QStringLiteral("2"), QStringLiteral("3")}}},
                         QJsonObject{{QStringLiteral("desc"), QStringLiteral("Which picture?")},
                                     {QStringLiteral("img"), QStringLiteral("cover.png")},
                                     {QStringLiteral("opts"),
                                      QJsonArray{QStringLiteral("Bars"), QStringLiteral("Cat"),
                                                 QStringLiteral("Dog")}}}}}},
                QJsonObject{{QStringLiteral("type"), QStringLiteral("dls")},
                            {QStringLiteral("name"), QStringLiteral("Files")},
                            {QStringLiteral("text"), QStringLiteral("files.html")}}}}}}}};
  // QJsonObject keeps its keys sorted, so the same manifest gives the same bytes each time and the
  // stamp stays stable between runs.
  const QByteArray manifestText = QJsonDocument(manifest).toJson();
  const QByteArray text = "<p>Look:</p><img src=\"/img/cover.png\">";
  const QByteArray files = "<p><a href=\"file:///img/notes.txt\">Notes</a></p>";
  // Packed again when the manifest, the clips or the packer change.
  const QByteArray stamp =
      QCryptographicHash::hash(
          manifestText + clip.toUtf8() + sound.toUtf8() +
              QByteArray::number(QFileInfo(pack).lastModified().toMSecsSinceEpoch()),
          QCryptographicHash::Sha1)
          .toHex();
  if (QFileInfo::exists(out + QStringLiteral("/publisher.json")) &&
      ReadFile(root + QStringLiteral("/publisher.stamp")) == stamp)
    return out;

  // Starting from an empty folder is required: QFile::copy refuses to overwrite, and the ffmpeg
  // call for the cover has no -y.
  QDir(src).removeRecursively();
  QDir().mkpath(src + QStringLiteral("/media"));
  QDir().mkpath(src + QStringLiteral("/img"));
  QByteArray log;
  // The chain stops at the first failure, and packing comes last because it reads what the earlier
  // steps wrote. Each Run that finishes replaces the log, so the warning shows the output of the
  // latest program.
  const bool ok =
      WriteFile(src + QStringLiteral("/manifest.json"), manifestText) &&
      WriteFile(src + QStringLiteral("/text.html"), text) &&
      WriteFile(src + QStringLiteral("/files.html"), files) &&
      WriteFile(src + QStringLiteral("/img/notes.txt"), "Notes for the test course.\n") &&
      QFile::copy(clip, src + QStringLiteral("/media/video.mp4")) &&
      QFile::copy(sound, src + QStringLiteral("/media/audio.m4a")) &&
      Run(QStringLiteral("ffmpeg"),
          {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
           QStringLiteral("smptebars=size=160x90"), QStringLiteral("-frames:v"),
           QStringLiteral("1"), src + QStringLiteral("/img/cover.png")},
          &log) == 0 &&
      Run(pack, {QStringLiteral("--preset"), QStringLiteral("ultrafast"), src, out}, &log) == 0;
  if (!ok) {
    qWarning("Fixtures::Publisher failed: %s", log.constData());
    return QString();
  }
  // Written only after the whole chain has succeeded, so a failed run doesn't record its stamp as
  // done.
  WriteFile(root + QStringLiteral("/publisher.stamp"), stamp);
  return out;
}
