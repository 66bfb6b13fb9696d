// Probes and encodes media with the ffmpeg and ffprobe programs (found on PATH).
// Used by the packer's single thread; the programs are run to completion one at a time.
#pragma once

#include <QString>
#include <QStringList>

#include <csignal>

struct MediaInfo {
  bool video = false;  // a moving picture (attached cover pictures do not count)
  bool audio = false;
  int width = 0, height = 0;
  double fps = 0;  // 0 when unknown
  int channels = 0;
  qint64 ms = 0;  // container duration, milliseconds
};

// Set by a signal handler: the running program is killed and the step fails.
extern volatile std::sig_atomic_t packInterrupted;

class MediaEncoder {
 public:
  // preset: the x264 speed preset (ultrafast ... veryslow).
  explicit MediaEncoder(QString preset);

  // Throws PackError naming `label` when the file cannot be read as media.
  MediaInfo Probe(const QString& file, const QString& label) const;

  // Writes an H.264/AAC MP4 with the index in front to `normal` and, when `low` is not
  // empty, a low-complexity variant (half size, baseline profile, lower bit rates) to `low`.
  // audioOnly drops any picture. Keyframes every 2 seconds. Throws PackError.
  void Encode(const QString& source, const MediaInfo& info, bool audioOnly, const QString& normal,
              const QString& low, const QString& label) const;

 private:
  QByteArray Run(const QString& program, const QStringList& args, const QString& label) const;
  QStringList VideoArgs(const MediaInfo& info, bool low) const;

  QString preset;
};
