// Plays one media file through the real playback pipeline for a set time: video to the
// software surface in a window of a set size, audio to the default output. Prints CPU
// time per media second (in all and per thread: decoder, audio, main, downloader, the
// rest), peak memory, frames painted and dropped, time to the first frame, time from a
// seek request to the first frame at the new position, and the offset between each
// painted frame and the audio heard at that moment (the audio handed to the device minus
// what it still buffers and the sink's latency as PulseAudio reports it). With --captions
// the cues of a WebVTT file are drawn over the picture as the player draws them, following
// each painted frame's time. The bench's own watch runs on a thread of its own whose time
// is left out.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <vector>

#include "app/Configs.h"
#include "player/Captions.h"
#include "player/Decoder.h"
#include "player/Downloader.h"
#include "player/MCaption.h"
#include "player/MVideoC.h"
#include "player/Player.h"
#ifdef TOVIMAR_BENCH_SERVE
#include "tests/harness/TestServer.h"
#endif

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace {

constexpr int HeaderSize = 184;  // version 3
// The one licence and course of the served mode's publisher folder.
const char* const PublisherId = "5f1a0c3e9b7d24a6c8e0f213";
const char* const Lid = "aaaaaaaaaaaaaaaaaaaaaaaa";
const char* const Access = "0123456789abcdef0123456789abcdef";
const char* const Cid = "bbbbbbbbbbbbbbbbbbbbbbbb";

bool Publisher(const QString& pub) {
  const QJsonObject licence{{"lid", Lid},
                            {"access", Access},
                            {"code", "BENCH"},
                            {"info", QJsonObject{{"name", "bench"}}},
                            {"data", QJsonObject{{"exams", QJsonArray()}}},
                            {"courses", QJsonArray{Cid}}};
  const QJsonObject course{{"cid", Cid},
                           {"sync", 1},
                           {"info", QJsonObject{{"name", "bench"}, {"desc", ""}, {"img", ""}}},
                           {"data", QJsonArray()}};
  QFile json(pub + "/publisher.json");
  return json.open(QIODevice::WriteOnly) &&
         json.write(QJsonDocument(QJsonObject{{"publisher", PublisherId},
                                              {"update", "33-33"},
                                              {"licences", QJsonArray{licence}},
                                              {"courses", QJsonArray{course}}})
                        .toJson()) > 0;
}

double Cpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
         u.ru_stime.tv_usec / 1e6;
}

// CPU seconds of each thread of this process, by thread id, and the threads' names.
struct Threads {
  std::map<int, double> cpu;
  std::map<int, QString> name;
};

Threads Sample() {
  Threads t;
  const double tick = double(sysconf(_SC_CLK_TCK));
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
    QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
    if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // Fields after the name in parentheses: state is field 3, utime 14, stime 15.
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13) continue;
    t.cpu[id.toInt()] = (f.at(11).toDouble() + f.at(12).toDouble()) / tick;
    t.name[id.toInt()] = QString::fromUtf8(comm.readAll().trimmed());
  }
  return t;
}

// Standard output of a program. Started with posix_spawn, which does not fork: a fork
// would make every page this process writes afterwards fault once for copy-on-write,
// and the player's threads would pay for the bench's measurement.
QByteArray Output(const char* program, std::vector<const char*> args) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  args.insert(args.begin(), program);
  args.push_back(nullptr);
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, program, &actions, nullptr,
                             const_cast<char* const*>(args.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  QByteArray out;
  if (r == 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, int(n));
    waitpid(pid, nullptr, 0);
  }
  close(fds[0]);
  return out;
}

// The sink latency (us) of this process's stream, as PulseAudio reports it; -1 unknown.
qint64 SinkLatency() {
  const QByteArray out = Output("pactl", {"list", "sink-inputs"});
  const QString pid = QString::number(QCoreApplication::applicationPid());
  qint64 latency = -1, found = -1;
  for (const QByteArray& raw : out.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(QLatin1String("Sink Input #"))) latency = -1;
    if (line.startsWith(QLatin1String("Sink Latency:")))
      latency = line.section(QLatin1Char(' '), 2, 2).toLongLong();
    if (line == QStringLiteral("application.process.id = \"%1\"").arg(pid)) found = latency;
  }
  return found;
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
  // As the player starts with the software surface stored (Startup::Before): X windows
  // without GLX, no GL driver loaded.
  if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
    qputenv("QT_XCB_GL_INTEGRATION", "none");
  QApplication app(argc, argv);
  QCommandLineParser args;
  args.addHelpOption();
  args.addPositionalArgument("file", "media file (.mp4 and the like, or a complete .qorv)");
  args.addOption({"seconds", "wall seconds to play", "n", "20"});
  args.addOption({"size", "window size", "WxH", "1280x720"});
  args.addOption({"rate", "playback rate factor", "x", "1.0"});
  args.addOption({"seek", "after this many seconds, seek 10 s ahead (0: never)", "n", "0"});
  args.addOption({"serve", "download the file from tovimar-server on loopback while it plays"});
  args.addOption({"captions", "draw the cues of a WebVTT file over the picture", "file"});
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

  // Served: the file moves into a publisher folder of the reference server, and the
  // local folder starts empty, so the progressive downloader fetches it while it plays.
  QString contentPath;
#ifdef TOVIMAR_BENCH_SERVE
  TestServer server;
  if (args.isSet("serve")) {
    const QString pub = dir.filePath("pub");
    QDir().mkpath(pub + "/media/" + Cid);
    QFile::rename(dir.filePath(item.Name(false) + ".qorv"),
                  pub + "/media/" + Cid + "/" + item.Name(false) + ".qorv");
    if (!Publisher(pub) || !server.Start(pub)) {
      fprintf(stderr, "the server did not start: %s\n", qPrintable(server.Output()));
      return 2;
    }
    server.Export(QString::fromLatin1(PublisherId));
    contentPath = QStringLiteral("%1/%2/%3/").arg(Lid, Access, Cid);
  }
#else
  if (args.isSet("serve")) {
    fprintf(stderr, "built without the test harness: no served mode\n");
    return 2;
  }
#endif

  QWidget window;
  window.setFixedSize(width, height);
  MVideoC surface(&window);
  surface.Size(QPoint(0, 0), QSize(width, height));
  MCaption caption(&window);  // over the surface, as in the player view
  Captions::File cues;
  const bool captioned = args.isSet("captions");
  if (captioned) {
    QFile vtt(args.value("captions"));
    if (!vtt.open(QIODevice::ReadOnly)) {
      fprintf(stderr, "cannot read %s\n", qPrintable(args.value("captions")));
      return 2;
    }
    cues = Captions::Read(vtt.read(Captions::MaxBytes + 1));
    caption.Area(QRect(0, 0, width, height));
    caption.Track(&cues.cues);
  }
  int cueChanges = 0;
  window.show();

  Decoder decoder;
  decoder.Resize(width, height);
  decoder.Tempo(rate);
  decoder.SetFolder(QDir(dir.path()));
  decoder.SetPath(contentPath);

  QTimer::singleShot(500, &app, &QApplication::quit);  // the decoder thread settles first
  app.exec();

  QElapsedTimer wall;
  int painted = 0;
  double firstFrameMs = -1, seekMs = -1, firstPts = -1, lastPts = -1, startedMs = -1;
  double media = 0;  // seconds of media painted, summed over continuous stretches
  double seekRequestedMs = -1, seekTarget = -1;
  double cpuAtFirst = 0, wallAtFirst = 0;
  std::vector<double> offsets;  // ms, frame time minus audio handed over (device buffer out)
  std::vector<double> heard;    // ms, frame time minus audio heard (sink latency out too)
  std::atomic<qint64> sinkLatency{-1};
  int errors = 0;
  std::atomic<qint64> longestStall{0};
  std::atomic<bool> measuring{false};  // the first frame is out and no seek is settling

  QObject::connect(&decoder, &Decoder::Error, &window, [&](int code, int sub, QString) {
    fprintf(stderr, "error %d %d\n", code, sub);
    ++errors;
    app.quit();
  });
  QObject::connect(&decoder, &Decoder::Started, &window, [&](WMedia*, int w, int h) {
    startedMs = wall.nsecsElapsed() / 1e6;
    surface.Show(w, h);
    caption.timeBase = decoder.VideoTimeBase();
  });
  QObject::connect(&decoder, &Decoder::Paint, &window, [&](AVFrame* frame) {
    const double pts = frame->pts * decoder.VideoTimeBase();
    if (captioned) {
      const QVector<int> before = caption.Showing();
      caption.Frame(frame->pts);
      if (caption.Showing() != before) ++cueChanges;
    }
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
    const qint64 clock = decoder.State().clock;
    if (clock >= 0 && rate == 1.0 && (seekRequestedMs < 0 || seekMs >= 0)) {
      offsets.push_back(pts * 1000.0 - clock / 1000.0);
      if (sinkLatency >= 0) heard.push_back(pts * 1000.0 - (clock - sinkLatency) / 1000.0);
    }
    measuring = seekRequestedMs < 0 || now - seekRequestedMs > 1000;
  });
  // The bench's own watch, on a thread whose time is not counted: the longest time the
  // audio clock stood still while playing, and the sink latency now and then.
  QThread watcher;
  watcher.setObjectName(QStringLiteral("bench"));
  watcher.start();
  QTimer watch;
  watch.moveToThread(&watcher);
  QElapsedTimer since;
  qint64 lastClock = -1, lastLatency = -10000;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const qint64 c = decoder.State().clock;
    const qint64 now = wall.elapsed();
    if (c != lastClock || c < 0 || !measuring) {
      lastClock = c;
      since.start();
    } else {
      longestStall = std::max<qint64>(longestStall, since.elapsed());
    }
    if (now - lastLatency >= 2000 && c >= 0) {
      lastLatency = now;
      const qint64 l = SinkLatency();
      if (l >= 0) sinkLatency = l;
    }
  });
  QMetaObject::invokeMethod(
      &watch, [&watch] { watch.start(5); }, Qt::QueuedConnection);

  if (seekAt > 0)
    QTimer::singleShot(int(seekAt * 1000), &window, [&] {
      seekTarget = std::max(0.0, lastPts) + 10;
      seekRequestedMs = wall.nsecsElapsed() / 1e6;
      decoder.Jump(int(seekTarget));
      seekTarget = int(seekTarget);
    });
  QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);

  const Threads before = Sample();
  const double cpuStart = Cpu();
  wall.start();
  decoder.Start(nullptr, item);
  app.exec();
  const Threads after = Sample();
  const double wallEnd = wall.nsecsElapsed() / 1e6;
  QMetaObject::invokeMethod(
      &watch, [&watch] { watch.stop(); }, Qt::BlockingQueuedConnection);
  watcher.quit();
  watcher.wait();
  // Per thread, by name; the bench thread's time is left out of every figure.
  std::map<QString, double> group;
  double benchCpu = 0;
  for (const auto& t : after.cpu) {
    const auto b = before.cpu.find(t.first);
    const double used = t.second - (b == before.cpu.end() ? 0.0 : b->second);
    const QString n = after.name.at(t.first);
    QString g = t.first == getpid() ? QStringLiteral("main")
                : n == QLatin1String("decoder") || n == QLatin1String("audio") ||
                        n == QLatin1String("downloader") || n == QLatin1String("bench")
                    ? n
                    : QStringLiteral("other");
    if (g == QLatin1String("bench"))
      benchCpu += used;
    else
      group[g] += used;
  }
  const double cpuEnd = Cpu() - benchCpu;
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
  {
    QString line = QStringLiteral("cpu_per_media_s_by_thread");
    double named = 0;
    for (const char* g : {"decoder", "audio", "main", "downloader"}) {
      const double v = group[QString::fromLatin1(g)];
      named += v;
      line += QStringLiteral(" %1 %2").arg(QLatin1String(g)).arg(v / played, 0, 'f', 3);
    }
    line += QStringLiteral(" other %1").arg((cpuEnd - cpuStart - named) / played, 0, 'f', 3);
    printf("%s\n", qPrintable(line));
  }
  printf("peak_rss_kib %ld\n", PeakKiB());
  printf("frames_painted %d frames_expected %.0f dropped %.0f\n", painted,
         rate == 1.0 ? expected : expected * rate,
         rate == 1.0 ? std::max(0.0, expected - painted) : -1.0);
  printf("first_frame_ms %.1f (streams ready at %.1f)\n", firstFrameMs, startedMs);
  printf("seek_to_frame_ms %.1f\n", seekMs);
  std::vector<double> heardAbs;
  for (double o : heard) heardAbs.push_back(std::abs(o));
  printf("av_offset_written_ms median %.1f p95_abs %.1f (n %zu)\n", Percentile(offsets, 0.5),
         Percentile(absolute, 0.95), offsets.size());
  printf("av_offset_heard_ms median %.1f p95_abs %.1f (n %zu, sink latency %.1f ms)\n",
         Percentile(heard, 0.5), Percentile(heardAbs, 0.95), heard.size(), sinkLatency / 1000.0);
  printf("longest_audio_write_stall_ms %lld\n", static_cast<long long>(longestStall.load()));
  if (captioned) printf("captions cues %d changes %d\n", cues.cues.Size(), cueChanges);
  return errors ? 1 : 0;
}
