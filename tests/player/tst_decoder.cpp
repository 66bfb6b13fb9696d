// Local playback through the real pipeline: generated clips wrapped as .qorv files, the
// real FFmpeg graphs and the PulseAudio null sink. No content server is reachable here:
// TOVIMAR_CONTENT_HOST points at a closed loopback port.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTest>
#include <QThread>

#include "app/Configs.h"
#include "player/Downloader.h"
#include "player/Graphs.h"
#include "player/Player.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/TestEnv.h"
#include "tests/player/Rig.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int Long = 30000;  // ms, generous waits for a loaded machine

}  // namespace

class TstDecoder : public QObject {
  Q_OBJECT

 public:
  explicit TstDecoder(TestEnv* e) : env(e) {}

 private:
  TestEnv* env;
  QString folder;
  QString clip10, clip3, clip40, silent, surround;

  // Wraps a clip as a complete local file of a new item; returns the item.
  MediaItem Local(const QString& src, int version = 3) {
    MediaItem item = Clips::Item(QFileInfo(src).size());
    Clips::Wrap(src, folder + QLatin1Char('/') + item.Name(false) + ".qorv", version);
    return item;
  }
  void Begin(Rig& rig, const MediaItem& item) {
    rig.d->SetFolder(QDir(folder));
    rig.d->Resize(320, 180);
    rig.d->Start(nullptr, item);
  }
  static bool Pulse() { return !qEnvironmentVariableIsEmpty("PULSE_SERVER"); }

 private slots:
  void initTestCase() {
    folder = env->Scratch() + QStringLiteral("/course");
    QDir().mkpath(folder);
    QVERIFY(Clips::Library(env->Scratch() + QStringLiteral("/library.db")));
    qputenv("TOVIMAR_CONTENT_HOST", "127.0.%1.1:9");
    clip10 = Clips::Make(QStringLiteral("v10.mp4"), 10, QStringLiteral("320x180"), 30, 2);
    clip3 = Clips::Make(QStringLiteral("v3.mp4"), 3, QStringLiteral("320x180"), 30, 2);
    clip40 = Clips::Make(QStringLiteral("v40.mp4"), 40, QStringLiteral("160x90"), 10, 2);
    silent = Clips::Make(QStringLiteral("mute2.mp4"), 2, QStringLiteral("320x180"), 30, 0);
    surround = Clips::Make(QStringLiteral("a51.mp4"), 2, QString(), 0, 6);
    QVERIFY(!clip10.isEmpty() && !clip3.isEmpty() && !clip40.isEmpty() && !silent.isEmpty() &&
            !surround.isEmpty());
  }
  void init() {
    delete CONFS;
    CONFS = new Configs;
  }

  void completeFilePlaysWithoutDownloader() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    Rig rig;
    Begin(rig, Local(clip10));
    QTRY_VERIFY_WITH_TIMEOUT(rig.painted > 10 && rig.Seconds().size() >= 2, Long);
    QCOMPARE(rig.error.count(), 0);
    QCOMPARE(rig.started.count(), 1);
    QCOMPARE(rig.started.at(0).at(1).toInt(), 320);
    QCOMPARE(rig.started.at(0).at(2).toInt(), 180);
    QCOMPARE(rig.d->Loader()->Attempts(), 0);
    QVERIFY(!rig.d->Loader()->Running());
    // The whole duration is available at once.
    QVERIFY(!rig.downloading.isEmpty());
    QCOMPARE(rig.downloading.last().at(0).toInt(), 10);
  }

  // Ten seconds of media take at least about ten seconds at 1x (the device paces them),
  // and half as long at 2x as at 1x: a ratio, so that a loaded machine slows both alike.
  void pacing() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    double took[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      Rig rig;
      rig.d->Tempo(i ? 2.0 : 1.0);
      Begin(rig, Local(clip10));
      QTRY_VERIFY_WITH_TIMEOUT(!rig.Seconds().isEmpty(), Long);
      QElapsedTimer t;
      t.start();
      QTRY_VERIFY_WITH_TIMEOUT(rig.Ended(), 60000);
      took[i] = t.elapsed() / 1000.0;
      QCOMPARE(rig.error.count(), 0);
    }
    QVERIFY2(took[0] >= 9.0, qPrintable(QString::number(took[0])));
    const double ratio = took[1] / took[0];
    QVERIFY2(ratio >= 0.4 && ratio <= 0.65,
             qPrintable(QStringLiteral("%1 / %2").arg(took[1]).arg(took[0])));
  }

  // A seek while paused shows the picture at the new position and stays paused.
  void seekWhilePaused() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    Rig rig;
    Begin(rig, Local(clip10));
    QTRY_VERIFY_WITH_TIMEOUT(rig.lastPts >= 1.0, Long);
    rig.d->Play(false);
    QTest::qWait(500);
    const int before = rig.painted;
    const qint64 heard = rig.d->Audio()->Clock();
    QVERIFY(rig.d->Jump(6));
    QTRY_VERIFY_WITH_TIMEOUT(rig.painted > before && rig.lastPts >= 5.9, Long);
    QVERIFY(rig.lastPts < 7.1);
    QTest::qWait(1000);
    QCOMPARE(rig.painted, before + 1);
    QVERIFY(!rig.d->State().playing);
    QCOMPARE(rig.d->Audio()->Clock(), heard);  // no audio written meanwhile
    bool reported = false;
    for (const auto& args : rig.playing)
      if (args.at(1).toBool() && args.at(0).toInt() >= 5) reported = true;
    QVERIFY(reported);
    // Playing again continues from the new position.
    rig.d->Play(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.painted > before + 10, Long);
    QVERIFY(rig.lastPts > 6.0);
  }

  // The end is reported after the queued audio played; the item rewinds, paused. A
  // complete local file never waits for data, not even in its last bytes.
  void endOfMedia() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    Rig rig;
    Begin(rig, Local(clip3));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Seconds().isEmpty(), Long);
    QTRY_VERIFY_WITH_TIMEOUT(rig.Ended(), Long);
    // The audio handed to the device by then reaches (nearly) the end of the 3-s clip.
    QVERIFY2(rig.clockAtEnd >= 2700000, qPrintable(QString::number(rig.clockAtEnd)));
    QCOMPARE(rig.loading.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(rig.painted > rig.paintedAtEnd && rig.lastPts < 0.1, Long);
    QVERIFY(!rig.d->State().playing);
    const int shown = rig.painted;
    QTest::qWait(1000);
    QCOMPARE(rig.painted, shown);
    QCOMPARE(rig.error.count(), 0);
  }

  // Without an audio stream no audio thread runs, so nothing is presented or reported.
  void noAudioStartsNoAudioThread() {
    Rig rig;
    Begin(rig, Local(silent));
    QTRY_COMPARE_WITH_TIMEOUT(rig.started.count(), 1, Long);
    QTRY_VERIFY_WITH_TIMEOUT(rig.Ended(), Long);
    QVERIFY(!rig.d->Audio()->isRunning());
    QCOMPARE(rig.painted, 0);
    QVERIFY(rig.Seconds().isEmpty());
    QCOMPARE(rig.error.count(), 0);
  }

  void resume_data() {
    QTest::addColumn<bool>("pcont");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("seek");  // whether the first report follows a seek
    QTest::newRow("stored second") << true << 8 << 8 << true;
    QTest::newRow("stored 0") << true << 0 << 0 << false;
    QTest::newRow("continue off") << false << 8 << 0 << false;
    QTest::newRow("within the last 30 s") << true << 12 << 0 << false;
    QTest::newRow("beyond the end") << true << 90 << 0 << false;
  }
  void resume() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    QFETCH(bool, pcont);
    QFETCH(int, stored);
    QFETCH(int, from);
    QFETCH(bool, seek);
    CONFS->pcont = pcont;
    const MediaItem item = Local(clip40);
    QSqlQuery q;
    q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)"));
    q.addBindValue(item.id);
    q.addBindValue(stored);
    QVERIFY(q.exec());
    Rig rig;
    Begin(rig, item);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Seconds().isEmpty(), Long);
    QVERIFY2(qAbs(rig.Seconds().first() - from) <= 1,
             qPrintable(QString::number(rig.Seconds().first())));
    for (const auto& args : rig.playing)
      if (args.at(0).toInt() >= 0) {
        QCOMPARE(args.at(1).toBool(), seek);
        break;
      }
  }

  // A header version above 3 is refused before the container is touched.
  void headerVersion4() {
    Rig rig;
    const MediaItem item = Local(clip3, 4);
    Begin(rig, item);
    QTRY_COMPARE_WITH_TIMEOUT(rig.error.count(), 1, Long);
    QCOMPARE(rig.error.at(0).at(0).toInt(), 581);
    QCOMPARE(rig.error.at(0).at(1).toInt(), 0);
    QCOMPARE(rig.started.count(), 0);
    QCOMPARE(rig.d->Loader()->Attempts(), 0);
  }

  // Not enough space on the course's volume for the rest of the file: 14 with the
  // shortfall in whole MiB and the volume's name.
  // The space still needed is told in whole MiB, rounded up: a file a few bytes too large
  // asks for 1 MB, not 0.
  void diskSpace_data() {
    QTest::addColumn<qint64>("over");  // bytes beyond the free space, roughly
    QTest::newRow("100 MiB") << 100 * 1048576LL;
    QTest::newRow("a few bytes") << qint64(1000);
  }
  void diskSpace() {
    QFETCH(qint64, over);
    const QString small = env->Scratch() + QStringLiteral("/small");
    QDir().mkpath(small);
    QByteArray log;
    if (TestEnv::Run(QStringLiteral("mount"),
                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                      QStringLiteral("size=4m"), QStringLiteral("tmpfs"), small},
                     &log) != 0)
      TOVIMAR_SKIP(
          qPrintable(QStringLiteral("cannot mount a small tmpfs: ") + QString::fromLocal8Bit(log)));
    const qint64 media = QStorageInfo(small).bytesAvailable() + over;
    MediaItem item = Clips::Item(media);
    Rig rig;
    rig.d->SetFolder(QDir(small));
    rig.d->Start(nullptr, item);
    QTRY_COMPARE_WITH_TIMEOUT(rig.error.count(), 1, Long);
    const QStorageInfo volume(small);
    const qint64 missing = media + 184 - volume.bytesAvailable();
    TestEnv::Run(QStringLiteral("umount"), {small});
    QCOMPARE(rig.error.at(0).at(0).toInt(), 14);
    QVERIFY(missing > 0);
    QCOMPARE(rig.error.at(0).at(1).toInt(), int((missing + 1048575) / 1048576));
    QCOMPARE(rig.error.at(0).at(2).toString(), volume.displayName() + QChar(0x200E));
    QCOMPARE(rig.d->Loader()->Attempts(), 0);
  }

  void scaleArgs_data() {
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("args");
    QTest::newRow("high") << 1 << "w=640:h=360:force_original_aspect_ratio=decrease:flags=bicubic";
    QTest::newRow("medium") << 2
                            << "w=640:h=360:force_original_aspect_ratio=decrease:flags=bilinear";
    QTest::newRow("low") << 3 << "w=640:h=360:force_original_aspect_ratio=decrease:flags=neighbor";
  }
  void scaleArgs() {
    QFETCH(int, quality);
    QFETCH(QString, args);
    QCOMPARE(Graphs::ScaleArgs(640, 360, quality), args);
  }

  void channelLayout_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("mask");
    QTest::newRow("stereo") << 2 << "channel_layout=0x3:";
    QTest::newRow("5.1") << 6 << "channel_layout=0x3f:";
  }
  // The source argument of real decoded AAC streams.
  void channelLayout() {
    QFETCH(int, channels);
    QFETCH(QString, mask);
    const QString src = channels == 6 ? surround : clip3;
    AVFormatContext* fmt = nullptr;
    QCOMPARE(avformat_open_input(&fmt, src.toLocal8Bit().constData(), nullptr, nullptr), 0);
    QVERIFY(avformat_find_stream_info(fmt, nullptr) >= 0);
    const int i = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    QVERIFY(i >= 0);
    AVStream* st = fmt->streams[i];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, st->codecpar);
    QCOMPARE(avcodec_open2(ctx, codec, nullptr), 0);
    const QString args = Graphs::AudioSourceArgs(ctx->sample_rate, ctx->sample_fmt,
                                                 Graphs::LayoutMask(ctx->ch_layout),
                                                 st->time_base.num, st->time_base.den);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    QVERIFY2(args.contains(mask), qPrintable(args));
    QVERIFY2(args.startsWith(QStringLiteral("sample_rate=48000:sample_fmt=fltp:")),
             qPrintable(args));
  }

  void outputFormat_data() {
    QTest::addColumn<int>("prefType");
    QTest::addColumn<int>("prefSize");
    QTest::addColumn<QString>("asample");
    QTest::addColumn<bool>("mono");
    QTest::addColumn<int>("arate");
    QTest::addColumn<QString>("args");
    QTest::addColumn<int>("size");
    const int f = QAudioFormat::Float, s = QAudioFormat::SignedInt, u = QAudioFormat::UnSignedInt,
              n = QAudioFormat::Unknown;
    QTest::newRow("Int32") << s << 16 << "Int32" << false << 0
                           << "sample_rates=44100:sample_fmts=s32:channel_layouts=2c" << 32;
    QTest::newRow("Auto, float device")
        << f << 32 << "Auto" << false << 0
        << "sample_rates=44100:sample_fmts=flt:channel_layouts=2c" << 32;
    QTest::newRow("Auto, unsigned 16")
        << u << 16 << "Auto" << false << 0 << "sample_rates=44100:sample_fmts=u8:channel_layouts=2c"
        << 8;
    QTest::newRow("UInt8") << s << 16 << "UInt8" << false << 0
                           << "sample_rates=44100:sample_fmts=u8:channel_layouts=2c" << 8;
    QTest::newRow("Float") << s << 16 << "Float" << false << 0
                           << "sample_rates=44100:sample_fmts=flt:channel_layouts=2c" << 32;
    QTest::newRow("Int16, mono") << f << 32 << "Int16" << true << 0
                                 << "sample_rates=44100:sample_fmts=s16:channel_layouts=1c" << 16;
    QTest::newRow("unknown type, 24 bit")
        << n << 24 << "Auto" << false << 48000
        << "sample_rates=48000:sample_fmts=s16:channel_layouts=2c" << 16;
    QTest::newRow("signed 24 bit") << s << 24 << "Auto" << false << 0
                                   << "sample_rates=44100:sample_fmts=s16:channel_layouts=2c" << 16;
  }
  void outputFormat() {
    QFETCH(int, prefType);
    QFETCH(int, prefSize);
    QFETCH(QString, asample);
    QFETCH(bool, mono);
    QFETCH(int, arate);
    QFETCH(QString, args);
    QFETCH(int, size);
    QAudioFormat preferred;
    preferred.setSampleRate(44100);
    preferred.setChannelCount(2);
    preferred.setSampleType(QAudioFormat::SampleType(prefType));
    preferred.setSampleSize(prefSize);
    QString name;
    const QAudioFormat out = Graphs::OutputFormat(preferred, 2, arate, mono, asample, &name);
    QCOMPARE(Graphs::AudioFormatArgs(out, name), args);
    QCOMPARE(out.sampleSize(), size);
    QCOMPARE(out.codec(), QStringLiteral("audio/pcm"));
  }

  // The chosen output format reaches the real graph and device: a 5.1 source mixed down
  // to one signed 32-bit channel plays.
  void monoInt32Plays() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    CONFS->amono = 1;
    CONFS->asample = QStringLiteral("Int32");
    Rig rig;
    Begin(rig, Local(surround));
    QTRY_VERIFY_WITH_TIMEOUT(rig.Ended(), Long);
    QCOMPARE(rig.error.count(), 0);
    const QAudioFormat f = rig.d->Audio()->Format();
    QCOMPARE(f.channelCount(), 1);
    QCOMPARE(f.sampleSize(), 32);
    QCOMPARE(f.sampleType(), QAudioFormat::SignedInt);
  }

  // A device name that is not present keeps the system default; the name of another
  // device of the realm "default" chooses it.
  void outputDevice() {
    QCOMPARE(Graphs::OutputDevice(QStringLiteral("no such device")).deviceName(),
             QAudioDeviceInfo::defaultOutputDevice().deviceName());
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    const QString name =
        QStringLiteral("tovimar_second_%1").arg(QCoreApplication::applicationPid());
    QByteArray out;
    QCOMPARE(TestEnv::Run(QStringLiteral("pactl"),
                          {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                           QStringLiteral("sink_name=") + name},
                          &out),
             0);
    const int module = out.trimmed().toInt();
    const auto chosen = [&name] { return Graphs::OutputDevice(name).deviceName(); };
    QTRY_COMPARE_WITH_TIMEOUT(chosen(), name, Long);
    QVERIFY(QAudioDeviceInfo::defaultOutputDevice().deviceName() != name);
    TestEnv::Run(QStringLiteral("pactl"),
                 {QStringLiteral("unload-module"), QString::number(module)});
  }

  // A Stop that comes while an earlier start still waits in the decoder thread's queue
  // cancels it: only the start after the Stop plays, and nothing stays pending.
  void stopCancelsQueuedStart() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    Rig rig;
    rig.d->SetFolder(QDir(folder));
    rig.d->Resize(320, 180);
    // Keep the decoder thread's loop busy, so both starts wait in its queue.
    QMetaObject::invokeMethod(
        rig.d.get(), [] { QThread::msleep(1000); }, Qt::QueuedConnection);
    auto* a = reinterpret_cast<WMedia*>(quintptr(0xA0));
    auto* b = reinterpret_cast<WMedia*>(quintptr(0xB0));
    rig.d->Start(a, Local(clip3));
    rig.d->Stop();
    rig.d->Start(b, Local(clip3));
    QTRY_COMPARE_WITH_TIMEOUT(rig.started.count(), 1, Long);
    QCOMPARE(rig.started.at(0).at(0).value<WMedia*>(), b);
    QTRY_VERIFY_WITH_TIMEOUT(rig.painted > 3, Long);
    rig.d->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.d->pending.load(), 0, Long);
    QCOMPARE(rig.started.count(), 1);
    QCOMPARE(rig.error.count(), 0);
  }

  // A seek made while the decoder waits at the end for the queued audio to play wins:
  // no end report, no pause; the item plays on from the new place.
  void seekDuringEndDrain() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    // Three seconds of 8-kHz audio are fewer frames than the queue holds: the decoder
    // reaches the end at once and then waits for them to be played.
    ClipSpec spec;
    spec.seconds = 3;
    spec.video = false;
    spec.channels = 1;
    spec.sampleRate = 8000;
    const QString src = Fixtures::Clip(QStringLiteral("tail8k"), spec);
    QVERIFY(!src.isEmpty());
    Rig rig;
    Begin(rig, Local(src));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Seconds().isEmpty(), Long);
    QTest::qWait(300);
    QVERIFY(!rig.Ended());
    QVERIFY(rig.d->Jump(0));
    const int from = rig.playing.count();
    const auto after = [&rig, from](int k) {
      return rig.playing.count() > from + k ? rig.playing.at(from + k) : QList<QVariant>();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!after(0).isEmpty(), Long);
    QCOMPARE(after(0).at(0).toInt(), 0);
    QCOMPARE(after(0).at(1).toBool(), true);
    QVERIFY(rig.d->State().playing);
    QTRY_VERIFY_WITH_TIMEOUT(rig.Ended(), Long);
    QCOMPARE(rig.error.count(), 0);
  }

  void seekContainers_data() {
    QTest::addColumn<QString>("ext");
    QTest::newRow("mp4") << "mp4";
    QTest::newRow("mkv") << "mkv";
    QTest::newRow("mp3") << "mp3";
  }
  // After a jump the first report is the sought second, in every container (the
  // demuxers of some read at the new place while seeking).
  void seekContainers() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    QFETCH(QString, ext);
    QString src = clip40;
    if (ext == QLatin1String("mkv"))
      src = Clips::Convert(clip40, ext, {QStringLiteral("-c"), QStringLiteral("copy")});
    else if (ext == QLatin1String("mp3"))
      src = Clips::Convert(
          clip40, ext,
          {QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
           QStringLiteral("-b:a"), QStringLiteral("64k")});
    QVERIFY(!src.isEmpty());
    Rig rig;
    Begin(rig, Local(src));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Seconds().isEmpty(), Long);
    // A short jump first, while the target is still inside the read buffer.
    for (const int target : {3, 20, 7, 31}) {
      bool asked = false;  // QTRY evaluates its condition once more after success
      QTRY_VERIFY_WITH_TIMEOUT(asked || (asked = rig.d->Jump(target)), Long);
      const int from = rig.playing.count();
      int landed = -1;
      QTRY_VERIFY_WITH_TIMEOUT(
          [&] {
            for (int i = from; i < rig.playing.count(); ++i)
              if (rig.playing.at(i).at(1).toBool()) {
                landed = rig.playing.at(i).at(0).toInt();
                return true;
              }
            return false;
          }(),
          Long);
      QVERIFY2(qAbs(landed - target) <= 1,
               qPrintable(QStringLiteral("%1 for %2").arg(landed).arg(target)));
      // Playback goes on from there: the next reports follow on.
      const int next = rig.playing.count();
      QTRY_VERIFY_WITH_TIMEOUT(rig.playing.count() > next, Long);
      QVERIFY(qAbs(rig.playing.last().at(0).toInt() - target) <= 2);
    }
    QCOMPARE(rig.error.count(), 0);
  }

  // After a seek at 1.5x the audio comes from the new place only: the tempo filter's
  // buffered audio (and its clock) of the old place is gone.
  void seekAtTempo() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    Rig rig;
    rig.d->Tempo(1.5);
    Begin(rig, Local(clip40));
    QTRY_VERIFY_WITH_TIMEOUT(rig.Seconds().size() >= 2, Long);
    bool asked = false;  // QTRY evaluates its condition once more after success
    QTRY_VERIFY_WITH_TIMEOUT(asked || (asked = rig.d->Jump(30)), Long);
    const int shown = rig.painted;
    QTRY_VERIFY_WITH_TIMEOUT(rig.painted > shown + 5, Long);
    // The heard audio's time starts at the new place (the tempo filter stamps output
    // time from its first input on); an old filter would still count from the start,
    // reaching 29 s only after about 17 s more.
    QTRY_VERIFY2_WITH_TIMEOUT(rig.d->Audio()->Clock() >= 29000000,
                              qPrintable(QString::number(rig.d->Audio()->Clock())), 8000);
    QCOMPARE(rig.error.count(), 0);
  }

  void graph_data() {
    QTest::addColumn<bool>("gpu");
    QTest::addColumn<bool>("late");  // the setting changes after Start, before the item runs
    QTest::newRow("software") << false << false;
    QTest::newRow("opengl") << true << false;
    QTest::newRow("software, changed after Start") << false << true;
    QTest::newRow("opengl, changed after Start") << true << true;
  }
  // What the video graph delivers: frames scaled to the video area (and rescaled when it
  // changes) for the software surface, still 4:2:0 for a 4:2:0 video, and the decoded
  // frames unchanged for the OpenGL one. The settings count as they were at Start.
  void graph() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    QFETCH(bool, gpu);
    QFETCH(bool, late);
    CONFS->vgpu = gpu;
    Rig rig;
    rig.d->SetFolder(QDir(folder));
    rig.d->Resize(160, 100);
    if (late)
      QMetaObject::invokeMethod(
          rig.d.get(), [] { QThread::msleep(500); }, Qt::QueuedConnection);
    rig.d->Start(nullptr, Local(clip10));
    if (late) CONFS->vgpu = !gpu;
    QTRY_VERIFY_WITH_TIMEOUT(rig.painted > 0, Long);
    if (gpu) {
      QCOMPARE(rig.lastFormat, int(AV_PIX_FMT_YUV420P));
      QCOMPARE(rig.lastSize, QSize(320, 180));
    } else {
      QCOMPARE(rig.lastFormat, int(AV_PIX_FMT_YUV420P));
      QCOMPARE(rig.lastSize, QSize(160, 90));  // the aspect ratio kept
      rig.d->Resize(96, 54);
      QTRY_COMPARE_WITH_TIMEOUT(rig.lastSize, QSize(96, 54), Long);
      QCOMPARE(rig.lastFormat, int(AV_PIX_FMT_YUV420P));
    }
    QCOMPARE(rig.error.count(), 0);
  }

  // Stopping ends the playback without an Error, and the decoder plays the next item.
  void stopAndReuse() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    Rig rig;
    Begin(rig, Local(clip10));
    QTRY_VERIFY_WITH_TIMEOUT(rig.painted > 3, Long);
    rig.d->Play(false);  // a full queue blocks the decoder in Push
    QTest::qWait(500);
    rig.d->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.d->pending.load(), 0, Long);
    QCOMPARE(rig.error.count(), 0);
    const int before = rig.painted;
    rig.d->Start(nullptr, Local(clip3));
    QTRY_VERIFY_WITH_TIMEOUT(rig.painted > before + 3, Long);
    QCOMPARE(rig.started.count(), 2);
  }

  // A vgpu changed during playback takes effect with the next item; resizing the video
  // area meanwhile is no error, and playback goes on.
  void vgpuChangedDuringPlayback() {
    if (!Pulse()) TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    CONFS->vgpu = true;
    Rig rig;
    Begin(rig, Local(clip10));
    QTRY_VERIFY_WITH_TIMEOUT(rig.painted > 3, Long);
    CONFS->vgpu = false;
    rig.d->Resize(160, 90);
    const int before = rig.painted;
    QTRY_VERIFY_WITH_TIMEOUT(rig.painted > before + 10, Long);
    QCOMPARE(rig.error.count(), 0);
  }
};

int main(int argc, char* argv[]) {
  TestEnv env;
  QCoreApplication app(argc, argv);
  TstDecoder t(&env);
  return env.Finish(QTest::qExec(&t, argc, argv));
}

#include "tst_decoder.moc"
