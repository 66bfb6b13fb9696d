// Test support for the playback pipeline: generated clips (ffmpeg, cached in the fixture
// folder), .qorv wrapping, a temporary library with "metas", and a Decoder with its
// signals recorded on the main thread.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "player/Decoder.h"
#include "player/MediaItem.h"

namespace Clips {

// A clip made once per build tree by the fixtures' locked generator; empty when ffmpeg
// failed. video: "WxH" or empty for none; channels 0 for no audio.
QString Make(const QString& name, double seconds, const QString& video, int fps, int channels);
// src turned into another container by ffmpeg with the given arguments (e.g. "-c", "copy"),
// made once per build tree under a lock; ext names the container ("mkv", "mp3").
QString Convert(const QString& src, const QString& ext, const QStringList& args);
// Writes a .qorv file: a header of the version's size (byte 0 = version, zeros after it)
// followed by the first `limit` bytes of src (all of it when limit < 0).
bool Wrap(const QString& src, const QString& dst, int version = 3, qint64 limit = -1);
// Opens a default SQLite connection on path with the library's "metas" table.
bool Library(const QString& path);
// A media item for a clip of the given container size.
MediaItem Item(qint64 size, int mask = 1);

}  // namespace Clips

// The arguments of every emission of one signal, in order.
using Record = QList<QList<QVariant>>;

// One Decoder and what it reported; frames from Paint are counted and freed at once.
// The signals come from the decoder, downloader and audio threads; they are recorded on
// the main thread (queued), so a test may read the records while the pipeline runs.
struct Rig {
  Rig();
  ~Rig();

  std::unique_ptr<Decoder> d;
  QObject receiver;  // main-thread context of the recording connections
  Record started, loading, playing, error, downloading;
  int painted = 0;
  double lastPts = -1;     // seconds, of the last painted frame
  int lastFormat = -1;     // pixel format of the last painted frame
  QSize lastSize;          // and its size
  qint64 clockAtEnd = -1;  // the audio clock (us) when Playing(-2) arrived
  // When set, receives every painted frame (and owns it) after it was recorded.
  std::function<void(AVFrame*)> sink;
  int paintedAtEnd = -1;       // painted when Playing(-2) arrived
  QVector<double> paintTimes;  // seconds since creation, per painted frame
  QElapsedTimer clock;

  // Seconds reported through Playing so far, in order (>= 0 only).
  QVector<int> Seconds() const;
  bool Ended() const;  // Playing(-2) seen
};
