/*
 * Puts playable files on disk for the tests and records what one decoder emits while it plays
 * them. Make or Convert yields a clip path, empty on failure; Wrap puts a header before the clip's
 * bytes, and Library and Item supply the database and the item to play. Rig connects its recorders
 * on construction, before a test can start the decoder, and Seconds and Ended read the recorded
 * Playing arguments afterwards.
 */
#include "tests/player/Rig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "player/Player.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/TestEnv.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace Clips {

QString Make(const QString& name, double seconds, const QString& video, int fps, int channels) {
  ClipSpec spec;
  spec.seconds = seconds;
  spec.video = !video.isEmpty();
  if (spec.video) {
    // "320x180" splits at the x into 320 and 180; a part that is not a number becomes 0.
    spec.width = video.section(QLatin1Char('x'), 0, 0).toInt();
    spec.height = video.section(QLatin1Char('x'), 1, 1).toInt();
    spec.fps = fps;
    spec.keyint = fps;
  }
  spec.audio = channels > 0;
  // Stays at least 1 for a clip without sound too, where audio is already false.
  spec.channels = std::max(channels, 1);
  return Fixtures::Clip(name.section(QLatin1Char('.'), 0, 0), spec);
}

QString Convert(const QString& src, const QString& ext, const QStringList& args) {
  if (src.isEmpty()) return QString();
  const QString out = QFileInfo(src).absolutePath() + QLatin1Char('/') +
                      QFileInfo(src).completeBaseName() + QLatin1Char('.') + ext;
  // The size is 0 for a missing file as well as an empty one. args plays no part in the name, so a
  // later call with other arguments gets the first result back.
  if (QFileInfo(out).size() > 0) return out;
  QLockFile lock(out + QStringLiteral(".lock"));
  lock.lock();
  // Another process may have made the file while this one waited for the lock.
  if (QFileInfo(out).size() > 0) return out;
  // ffmpeg picks the container from the ending, so ext comes last: v3.mkv is first written as
  // v3.mkv.tmp.mkv. Renaming it afterwards keeps a half-written file from passing the size checks
  // above.
  const QString tmp = out + QStringLiteral(".tmp.") + ext;
  QByteArray log;
  if (TestEnv::Run(QStringLiteral("ffmpeg"),
                   QStringList{QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
                               QStringLiteral("-i"), src} +
                       args + QStringList{tmp},
                   &log) != 0) {
    qWarning("ffmpeg failed: %s", log.constData());
    return QString();
  }
  QFile::rename(tmp, out);
  return out;
}

bool Wrap(const QString& src, const QString& dst, int version, qint64 limit) {
  static const int HZ[] = {186, 184, 186, 184};
  QFile in(src);
  QFile out(dst);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  // Versions above 3 share the last entry; version 3 puts 184 bytes before the clip. A negative
  // version would index outside the table.
  QByteArray head(HZ[std::min(version, 3)], '\0');
  head[0] = char(version);
  out.write(head);
  out.write(limit < 0 ? in.readAll() : in.read(limit));
  return true;
}

bool Library(const QString& path) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
  db.setDatabaseName(path);
  if (!db.open()) return false;
  // Without an argument the query runs on the default connection, the one just opened.
  QSqlQuery q;
  return q.exec(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS metas (id BLOB, key INTEGER, num INTEGER, buf BLOB, "
      "PRIMARY KEY (id, key))"));
}

MediaItem Item(qint64 size, int mask) {
  MediaItem item;
  item.id.resize(12);
  for (char& c : item.id) c = char(QRandomGenerator::global()->bounded(256));
  item.size[0] = size;
  item.cdn[0] = mask;
  return item;
}

}  // namespace Clips

Rig::Rig() : d(new Decoder) {
  clock.start();
  QObject* r = &receiver;
  QObject::connect(d.get(), &Decoder::Started, r, [this](WMedia* m, int w, int h) {
    started.append({QVariant::fromValue(m), w, h});
  });
  QObject::connect(d.get(), &Decoder::Loading, r, [this](double f, const QString& text) {
    loading.append({f, text});
  });
  QObject::connect(d.get(), &Decoder::Playing, r, [this](int second, bool seeked) {
    if (second == -2) {
      paintedAtEnd = painted;
      // d is already null when the destructor delivers a late signal, hence the test here and in
      // Paint.
      clockAtEnd = d ? d->Audio()->Clock() : -1;
    }
    playing.append({second, seeked});
  });
  QObject::connect(d.get(), &Decoder::Error, r, [this](int code, int sub, const QString& text) {
    error.append({code, sub, text});
  });
  QObject::connect(d.get(), &Decoder::Downloading, r,
                   [this](int seconds) { downloading.append({seconds}); });
  QObject::connect(d.get(), &Decoder::Paint, r, [this](AVFrame* f) {
    ++painted;
    if (d) lastPts = f->pts * d->VideoTimeBase();
    lastFormat = f->format;
    lastSize = QSize(f->width, f->height);
    paintTimes.append(clock.elapsed() / 1000.0);
    if (sink)
      sink(f);
    else
      av_frame_free(&f);
  });
}

// Paint hands its frame to the receiver through a queued call: one still posted when the
// receiver goes away would be dropped with its frame. The decoder and its audio thread are
// stopped and joined first, so nothing is emitted after the posted calls are delivered.
Rig::~Rig() {
  d->Quit();
  d.reset();
  // A sink that is still set gets the late frames too, so whatever it refers to must outlive the
  // Rig.
  QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
}

QVector<int> Rig::Seconds() const {
  QVector<int> s;
  for (const auto& args : playing)
    if (args.at(0).toInt() >= 0) s.append(args.at(0).toInt());
  return s;
}

bool Rig::Ended() const {
  for (const auto& args : playing)
    if (args.at(0).toInt() == -2) return true;
  return false;
}
