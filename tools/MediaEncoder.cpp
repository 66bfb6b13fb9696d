/*
 * Inspects a media file with ffprobe and encodes it with ffmpeg into one or two MP4 variants.
 * Probe condenses ffprobe's JSON into a MediaInfo, which Encode needs to choose streams, channels
 * and keyframe spacing; VideoArgs supplies the picture options for each variant. Both programs go
 * through Run, which blocks until the program ends, polls packInterrupted meanwhile and reports
 * failure as a PackError.
 */
#include "tools/MediaEncoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>

#include "tools/Manifest.h"

namespace {

// Used twice in VideoArgs, as a frame count and as a time expression, so both follow a change made
// here.
constexpr double kKeyframeSeconds = 2.0;  // seek granularity the player relies on
constexpr int kAudioRate = 48000;
constexpr int kLowMaxFps = 30;
constexpr int kLowAudioRate = 32000;

// Turns a fraction such as "30000/1001" into 29.97. Text without a slash and "0/0" both give 0,
// which callers take as unknown.
double Rate(const QString& ratio) {
  const QStringList parts = ratio.split(QLatin1Char('/'));
  if (parts.size() != 2) return 0;
  const double den = parts[1].toDouble();
  return den > 0 ? parts[0].toDouble() / den : 0;
}

// The last lines of a program's error output, enough to say what went wrong.
QString Tail(const QByteArray& text) {
  // Trimmed first, so the newline that ends the output does not count as one of the three lines.
  QStringList lines = QString::fromLocal8Bit(text).trimmed().split(QLatin1Char('\n'));
  while (lines.size() > 3) lines.removeFirst();
  return lines.join(QStringLiteral(" / "));
}

}  // namespace

// This type may be written from a signal handler; Run only reads it.
volatile std::sig_atomic_t packInterrupted = 0;

MediaEncoder::MediaEncoder(QString p) : preset(std::move(p)) {}

QByteArray MediaEncoder::Run(const QString& program, const QStringList& args,
                             const QString& label) const {
  // Looked up first so that a missing program gets its own message, apart from one that fails to
  // start.
  const QString exe = QStandardPaths::findExecutable(program);
  if (exe.isEmpty())
    throw PackError(QStringLiteral("the %1 program is not installed").arg(program));
  QProcess p;
  p.setProgram(exe);
  p.setArguments(args);
  // With an empty input the program cannot wait for the terminal or take keystrokes from it.
  p.setStandardInputFile(QProcess::nullDevice());
  p.start();
  if (!p.waitForStarted()) throw PackError(label + QStringLiteral(": cannot run %1").arg(program));
  constexpr int kPollMs = 200;  // how soon an interruption is noticed
  // Returns false on a timeout but also when the process has already ended, hence the state test
  // inside. While waiting, QProcess also buffers the output, so the program does not stall on a
  // full pipe.
  while (!p.waitForFinished(kPollMs)) {
    if (p.state() == QProcess::NotRunning) break;
    if (packInterrupted) {
      p.kill();
      // Waits until the killed program is really gone, so it no longer writes to its output files
      // when the exception leaves.
      p.waitForFinished(-1);
      throw PackError(QStringLiteral("interrupted"));
    }
  }
  const QByteArray out = p.readAllStandardOutput();
  // The exit code means nothing after a crash, so the exit status is tested first.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw PackError(label +
                    QStringLiteral(": %1 failed: %2").arg(program, Tail(p.readAllStandardError())));
  return out;
}

MediaInfo MediaEncoder::Probe(const QString& file, const QString& label) const {
  const QByteArray out =
      Run(QStringLiteral("ffprobe"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
           QStringLiteral("format=duration:stream=codec_type,width,height,avg_frame_rate,"
                          "r_frame_rate,channels:stream_disposition=attached_pic"),
           QStringLiteral("-of"), QStringLiteral("json"), file},
          label + QStringLiteral(": cannot read media file \"%1\"").arg(file));
  // Output that is not JSON gives an empty object, so no stream is found and the error at the end
  // is thrown.
  const QJsonObject root = QJsonDocument::fromJson(out).object();
  MediaInfo info;
  for (const QJsonValue& v : root.value(QStringLiteral("streams")).toArray()) {
    const QJsonObject s = v.toObject();
    const QString type = s.value(QStringLiteral("codec_type")).toString();
    // Cover art in an audio file is listed as a video stream with attached_pic set; skipping it
    // keeps such a file from counting as video. Only the first stream of each kind is recorded.
    if (type == QLatin1String("video") && !info.video &&
        s.value(QStringLiteral("disposition"))
                .toObject()
                .value(QStringLiteral("attached_pic"))
                .toInt() == 0) {
      info.video = true;
      info.width = s.value(QStringLiteral("width")).toInt();
      info.height = s.value(QStringLiteral("height")).toInt();
      info.fps = Rate(s.value(QStringLiteral("avg_frame_rate")).toString());
      if (info.fps <= 0) info.fps = Rate(s.value(QStringLiteral("r_frame_rate")).toString());
    } else if (type == QLatin1String("audio") && !info.audio) {
      info.audio = true;
      info.channels = s.value(QStringLiteral("channels")).toInt();
    }
  }
  // ffprobe writes the duration as a JSON string, hence the detour through text. A missing one
  // gives 0.
  const double seconds = root.value(QStringLiteral("format"))
                             .toObject()
                             .value(QStringLiteral("duration"))
                             .toString()
                             .toDouble();
  info.ms = std::llround(seconds * 1000);
  if (!info.video && !info.audio)
    throw PackError(label + QStringLiteral(": \"%1\" holds no audio or video").arg(file));
  return info;
}

QStringList MediaEncoder::VideoArgs(const MediaInfo& info, bool low) const {
  // Only used to work out the keyframe spacing; an unknown or implausible rate counts as 25.
  double fps = info.fps > 0 && info.fps <= 240 ? info.fps : 25;
  QString filter;
  // A 1920 x 1080 picture becomes 960 x 540, and a width of 854 becomes 426. The lower bound of 2
  // keeps tiny pictures from shrinking to 0. The commas are escaped because a bare comma would end
  // the filter.
  if (low) {
    // Half size, even dimensions, at most 30 frames per second.
    filter = QStringLiteral("scale=max(2\\,trunc(iw/4)*2):max(2\\,trunc(ih/4)*2)");
    // The half frame of tolerance leaves rates just over 30 alone; 50 is reduced to 30, and the
    // spacing below then uses 30.
    if (fps > kLowMaxFps + 0.5) {
      fps = kLowMaxFps;
      filter += QStringLiteral(",fps=%1").arg(kLowMaxFps);
    }
  } else {
    filter = QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2");  // 4:2:0 needs even sizes
  }
  filter += QStringLiteral(",format=yuv420p");
  // At 29.97 frames per second, 59.94 rounds to 60 frames. Very low rates could round to 0, so the
  // minimum is 1.
  const QString gop = QString::number(std::max(1L, std::lround(fps * kKeyframeSeconds)));
  // Equal -g and -keyint_min with scene-cut detection off give evenly spaced keyframes. The time
  // expression also forces one at 0, 2, 4 seconds and so on, which holds when the real frame rate
  // varies.
  QStringList args = {QStringLiteral("-vf"),
                      filter,
                      QStringLiteral("-c:v"),
                      QStringLiteral("libx264"),
                      QStringLiteral("-preset"),
                      preset,
                      QStringLiteral("-g"),
                      gop,
                      QStringLiteral("-keyint_min"),
                      gop,
                      QStringLiteral("-sc_threshold"),
                      QStringLiteral("0"),
                      QStringLiteral("-force_key_frames"),
                      QStringLiteral("expr:gte(t,n_forced*%1)").arg(kKeyframeSeconds)};
  // The rate factor sets the quality, while -maxrate caps the peaks over a buffer of two seconds
  // at that rate.
  if (low)
    args << QStringLiteral("-profile:v") << QStringLiteral("baseline") << QStringLiteral("-crf")
         << QStringLiteral("28") << QStringLiteral("-maxrate") << QStringLiteral("600k")
         << QStringLiteral("-bufsize") << QStringLiteral("1200k");
  else
    args << QStringLiteral("-profile:v") << QStringLiteral("high") << QStringLiteral("-crf")
         << QStringLiteral("23") << QStringLiteral("-maxrate") << QStringLiteral("5M")
         << QStringLiteral("-bufsize") << QStringLiteral("10M");
  return args;
}

void MediaEncoder::Encode(const QString& source, const MediaInfo& info, bool audioOnly,
                          const QString& normal, const QString& low, const QString& label) const {
  QStringList args = {QStringLiteral("-nostdin"),
                      QStringLiteral("-hide_banner"),
                      QStringLiteral("-loglevel"),
                      QStringLiteral("error"),
                      QStringLiteral("-y"),
                      QStringLiteral("-i"),
                      source};
  // The player's audio device paces the picture, so a video without sound would never be
  // shown: give it a silent track.
  const bool silent = info.video && !audioOnly && !info.audio;
  // This becomes input 1, which the mapping "1:a:0" below refers to, so it must stay after the
  // source and before the first output.
  if (silent)
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("anullsrc=sample_rate=%1:channel_layout=stereo").arg(kAudioRate);
  // One run decodes the source once and writes both variants; options before each output
  // name apply to that output only.
  auto output = [&](const QString& file, bool lowVariant) {
    if (info.video && !audioOnly)
      args << QStringLiteral("-map") << QStringLiteral("0:v:0") << VideoArgs(info, lowVariant);
    if (info.audio || silent) {
      // Sources with more than two channels are mixed down to stereo, and a count of 0 is raised
      // to 1. The low variant of an audio item is mono.
      const int channels = lowVariant && audioOnly ? 1 : std::min(2, std::max(1, info.channels));
      args << QStringLiteral("-map") << QLatin1String(silent ? "1:a:0" : "0:a:0");
      // The silent source never ends by itself; this stops the output with the picture.
      if (silent) args << QStringLiteral("-shortest");
      args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-ac")
           << QString::number(channels) << QStringLiteral("-ar")
           << QString::number(lowVariant && audioOnly ? kLowAudioRate : kAudioRate)
           << QStringLiteral("-b:a")
           << QLatin1String(lowVariant ? (audioOnly ? "48k" : "64k") : "128k");
    }
    // Drops the source's tags and chapter marks. With faststart the index moves to the front, so
    // playback can begin before the whole file has arrived. The format is named outright and so
    // does not depend on the file's suffix.
    args << QStringLiteral("-map_metadata") << QStringLiteral("-1")
         << QStringLiteral("-map_chapters") << QStringLiteral("-1") << QStringLiteral("-movflags")
         << QStringLiteral("+faststart") << QStringLiteral("-f") << QStringLiteral("mp4") << file;
  };
  output(normal, false);
  // An empty name means that no low variant is wanted.
  if (!low.isEmpty()) output(low, true);
  Run(QStringLiteral("ffmpeg"), args, label + QStringLiteral(": encoding \"%1\"").arg(source));
}
