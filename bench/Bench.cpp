// Plays one media file through the real playback pipeline for a set time: video to the
// software surface in a window of a set size, audio to the default output. Prints CPU
// time per media second, peak memory, frames painted and dropped, time to the first
// frame, time from a seek request to the first frame at the new position, and the offset
// between each painted frame and the audio played at that moment.
#include <sys/resource.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/Configs.h"
#include "player/Decoder.h"
#include "player/MVideoC.h"
#include "player/Player.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace {

constexpr int HeaderSize = 184;  // version 3

double Cpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
         u.ru_stime.tv_usec / 1e6;
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double Fps(const QString& path) {
  AVFormatContext* f = nullptr;
  double fps = 0;
  if (avformat_open_input(&f, path.toLocal8Bit().constData(), nullptr, nullptr) == 0) {
    if (avformat_find_stream_info(f, nullptr) >= 0) {
      const int i = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
      if (i >= 0) fps = av_q2d(f->streams[i]->avg_frame_rate);
    }
    avformat_close_input(&f);
  }
  return fps;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QCommandLineParser args;
  args.addHelpOption();
  args.addPositionalArgument("file", "media file (.mp4 and the like, or a complete .qorv)");
  args.addOption({"seconds", "wall seconds to play", "n", "20"});
  args.addOption({"size", "window size", "WxH", "1280x720"});
  args.addOption({"rate", "playback rate factor", "x", "1.0"});
  args.addOption({"seek", "after this many seconds, seek 10 s ahead (0: never)", "n", "0"});
  args.process(app);
  if (args.positionalArguments().size() != 1) args.showHelp(2);
  const QString source = args.positionalArguments().first();
  const QStringList size = args.value("size").split('x');
  const int width = size.value(0).toInt(), height = size.value(1).toInt();
  const double seconds = args.value("seconds").toDouble();
  const double rate = args.value("rate").toDouble();
  const double seekAt = args.value("seek").toDouble();

  CONFS = new Configs;
  CONFS->pcont = false;

  // The pipeline reads .qorv files: wrap the source with a version-3 header.
  QTemporaryDir dir;
  MediaItem item;
  item.id.resize(12);
  for (char& c : item.id) c = char(QRandomGenerator::global()->bounded(256));
  {
    QFile in(source);
    QFile out(dir.filePath(item.Name(false) + ".qorv"));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
      fprintf(stderr, "cannot read %s\n", qPrintable(source));
      return 2;
    }
    if (!source.endsWith(".qorv")) {
      QByteArray head(HeaderSize, '\0');
      head[0] = 3;
      out.write(head);
    }
    while (!in.atEnd()) out.write(in.read(1 << 20));
    item.size[0] = out.size() - HeaderSize;
    item.cdn[0] = 1;
  }
  const double fps = Fps(source);

  QWidget window;
  window.setFixedSize(width, height);
  MVideoC surface(&window);
  surface.Size(QPoint(0, 0), QSize(width, height));
  window.show();

  Decoder decoder;
  decoder.Resize(width, height);
  decoder.Tempo(rate);
  decoder.SetFolder(QDir(dir.path()));

  QTimer::singleShot(500, &app, &QApplication::quit);  // the decoder thread settles first
  app.exec();

  QElapsedTimer wall;
  int painted = 0;
  double firstFrameMs = -1, seekMs = -1, firstPts = -1, lastPts = -1, startedMs = -1;
  double media = 0;  // seconds of media painted, summed over continuous stretches
  double seekRequestedMs = -1, seekTarget = -1;
  double cpuAtFirst = 0, wallAtFirst = 0;
  std::vector<double> offsets;  // ms, frame time minus audio played
  int errors = 0;
  qint64 lastClock = -1, longestStall = 0, clockSince = 0;

  QObject::connect(&decoder, &Decoder::Error, &window, [&](int code, int sub, QString) {
    fprintf(stderr, "error %d %d\n", code, sub);
    ++errors;
    app.quit();
  });
  QObject::connect(&decoder, &Decoder::Started, &window, [&](WMedia*, int w, int h) {
    startedMs = wall.nsecsElapsed() / 1e6;
    surface.Show(w, h);
  });
  QObject::connect(&decoder, &Decoder::Paint, &window, [&](AVFrame* frame) {
    const double pts = frame->pts * decoder.VideoTimeBase();
    surface.Paint(frame);  // repaints at once
    const double now = wall.nsecsElapsed() / 1e6;
    if (painted++ == 0) {
      firstFrameMs = now;
      cpuAtFirst = Cpu();
      wallAtFirst = now;
      firstPts = pts;
    }
    if (seekRequestedMs >= 0 && seekMs < 0 && pts >= seekTarget - 0.5)
      seekMs = now - seekRequestedMs;
    if (lastPts >= 0 && pts > lastPts && pts - lastPts < 1.0) media += pts - lastPts;
    lastPts = pts;
    const qint64 clock = decoder.player->Clock();
    if (clock >= 0 && rate == 1.0 && (seekRequestedMs < 0 || seekMs >= 0))
      offsets.push_back(pts * 1000.0 - clock / 1000.0);
  });
  // Audio writes: the longest time the played clock stood still while playing.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const qint64 c = decoder.player->Clock();
    const qint64 now = wall.elapsed();
    if (c != lastClock || c < 0) {
      lastClock = c;
      clockSince = now;
    } else if (firstFrameMs >= 0 && (seekRequestedMs < 0 || now - seekRequestedMs > 1000)) {
      longestStall = std::max(longestStall, now - clockSince);
    }
  });
  watch.start(5);

  if (seekAt > 0)
    QTimer::singleShot(int(seekAt * 1000), &window, [&] {
      seekTarget = std::max(0.0, lastPts) + 10;
      seekRequestedMs = wall.nsecsElapsed() / 1e6;
      decoder.Jump(int(seekTarget));
      seekTarget = int(seekTarget);
    });
  QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);

  const double cpuStart = Cpu();
  wall.start();
  decoder.Start(nullptr, item);
  app.exec();
  const double cpuEnd = Cpu();
  const double wallEnd = wall.nsecsElapsed() / 1e6;
  decoder.Quit();

  const double played = std::max(media, 1e-3);
  const double expected = fps > 0 ? played / rate * fps : 0;
  std::vector<double> absolute;
  for (double o : offsets) absolute.push_back(std::abs(o));
  printf("file %s\n", qPrintable(QFileInfo(source).fileName()));
  printf("window %dx%d rate %.2f wall_s %.2f media_s %.2f\n", width, height, rate,
         (wallEnd - wallAtFirst) / 1000.0, media);
  printf("cpu_s %.3f cpu_per_media_s %.3f cpu_per_wall_s %.3f (from first frame: %.3f)\n",
         cpuEnd - cpuStart, (cpuEnd - cpuStart) / played, (cpuEnd - cpuStart) / (wallEnd / 1000.0),
         (cpuEnd - cpuAtFirst) / played);
  printf("peak_rss_kib %ld\n", PeakKiB());
  printf("frames_painted %d frames_expected %.0f dropped %.0f\n", painted,
         rate == 1.0 ? expected : expected * rate,
         rate == 1.0 ? std::max(0.0, expected - painted) : -1.0);
  printf("first_frame_ms %.1f (streams ready at %.1f)\n", firstFrameMs, startedMs);
  printf("seek_to_frame_ms %.1f\n", seekMs);
  printf("av_offset_ms median %.1f p95_abs %.1f (n %zu)\n", Percentile(offsets, 0.5),
         Percentile(absolute, 0.95), offsets.size());
  printf("longest_audio_write_stall_ms %lld\n", static_cast<long long>(longestStall));
  return errors ? 1 : 0;
}
