// The progressive downloader against the reference server on loopback, with fault plans:
// host walk, redirects, restarts, fatal statuses, broken transfers, stop during a retry
// pause, the decoder's waits for data, answers that do not fit the file, another writer of
// the same file, and a disk that fills while it writes.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "app/Configs.h"
#include "player/Downloader.h"
#include "player/Fit.h"
#include "player/Player.h"
#include "tests/harness/Hostile.h"
#include "tests/harness/Misfits.h"
#include "tests/harness/SmallDisk.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestServer.h"
#include "tests/player/Rig.h"

namespace {

constexpr int Long = 30000;
// A file's transfers on loopback, with the plans' cuts and short retry pauses, end within
// a few seconds: a fault in them fails the case after this, not after Long.
constexpr int Transfer = 10000;
const char* const Publisher = "5f1a0c3e9b7d24a6c8e0f213";
const char* const Lid = "aaaaaaaaaaaaaaaaaaaaaaaa";
const char* const Access = "0123456789abcdef0123456789abcdef";
const char* const Cid = "bbbbbbbbbbbbbbbbbbbbbbbb";

}  // namespace

class TstDownloader : public QObject {
  Q_OBJECT

 public:
  explicit TstDownloader(TestEnv* e) : env(e) {}

 private:
  TestEnv* env;
  TestServer server;
  QString pub, folder, clip;
  int serial = 0;

  // A new item: its server file is the clip wrapped (version 3); its local file holds the
  // first `local` bytes of that (none when 0).
  MediaItem Item(qint64 local, int mask = 1, const QString& src = QString(), qint64 limit = -1) {
    const QString from = src.isEmpty() ? clip : src;
    MediaItem item = Clips::Item(limit < 0 ? QFileInfo(from).size() : limit, mask);
    const QString name = item.Name(false) + ".qorv";
    const QString remote = pub + "/media/" + Cid + "/" + name;
    Clips::Wrap(from, remote, 3, limit);
    QFile::remove(folder + "/" + name);
    if (local > 0) {
      QFile in(remote);
      QFile out(folder + "/" + name);
      in.open(QIODevice::ReadOnly);
      out.open(QIODevice::WriteOnly);
      out.write(in.read(local));
    }
    return item;
  }
  QString Remote(const MediaItem& item) {
    return pub + "/media/" + Cid + "/" + item.Name(false) + ".qorv";
  }
  QString Local(const MediaItem& item) { return folder + "/" + item.Name(false) + ".qorv"; }
  void Begin(Rig& rig, const MediaItem& item) {
    rig.d->SetPath(QStringLiteral("%1/%2/%3/").arg(Lid, Access, Cid));
    rig.d->SetFolder(QDir(folder));
    rig.d->Resize(320, 180);
    rig.d->Start(nullptr, item);
  }
  void Faults(const char* plan) {
    QVERIFY(server.SetFaults(plan));
    QVERIFY(server.ClearRequests());
  }
  QJsonArray Requests() { return server.Requests(); }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Stops the rig's playback and waits until the decoder has closed the file.
  static void Finish(Rig& rig) {
    rig.d->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.d->pending.load(), 0, Long);
  }
  static int Query(const QJsonValue& r, const char* key) {
    return r.toObject().value("query").toObject().value(key).toString().toInt();
  }
  static int Host(const QJsonValue& r) { return r.toObject().value("host").toInt(); }

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
      TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    clip = Clips::Make(QStringLiteral("v10w.mp4"), 10, QStringLiteral("640x360"), 30, 2);
    QVERIFY(!clip.isEmpty());
    pub = env->Scratch() + "/pub";
    folder = env->Scratch() + "/course";
    QDir().mkpath(pub + "/media/" + Cid);
    QDir().mkpath(folder);
    const QJsonObject licence{{"lid", Lid},
                              {"access", Access},
                              {"code", "TEST-CODE"},
                              {"info", QJsonObject{{"name", "test"}}},
                              {"data", QJsonObject{{"exams", QJsonArray()}}},
                              {"courses", QJsonArray{Cid}}};
    const QJsonObject course{{"cid", Cid},
                             {"sync", 1},
                             {"info", QJsonObject{{"name", "c"}, {"desc", ""}, {"img", ""}}},
                             {"data", QJsonArray()}};
    QFile json(pub + "/publisher.json");
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(QJsonDocument(QJsonObject{{"publisher", Publisher},
                                         {"update", "33-33"},
                                         {"licences", QJsonArray{licence}},
                                         {"courses", QJsonArray{course}}})
                   .toJson());
    json.close();
    QVERIFY(Clips::Library(env->Scratch() + "/library.db"));
    QVERIFY2(server.Start(pub), qPrintable(server.Output()));
    server.Export(Publisher);
  }
  void init() {
    delete CONFS;
    CONFS = new Configs;
    folder = env->Scratch() + "/course";
  }

  // An empty local file plays from the first chunks, long before the transfer ends: the
  // first transfer breaks after a third of the file and every later one stalls, so the
  // rest never comes while the picture starts.
  void freshFile() {
    CONFS->pcache = 1;
    const QString longer =
        Clips::Make(QStringLiteral("v30w.mp4"), 30, QStringLiteral("640x360"), 30, 2);
    const MediaItem item = Item(0, 1, longer);
    const qint64 third = QFileInfo(Remote(item)).size() / 3;
    Faults(QStringLiteral(R"([{"host": -1, "attempt": 0, "cut": %1}, {"host": -1, "stall": true}])")
               .arg(third)
               .toLatin1()
               .constData());
    Rig rig;
    Begin(rig, item);
    QTRY_VERIFY_WITH_TIMEOUT(rig.painted > 0, Long);
    QTRY_COMPARE_WITH_TIMEOUT(rig.d->Loader()->Size(), third, Long);
    QVERIFY(!rig.downloading.isEmpty());  // seconds on disk reported while it grows
    const QJsonArray requests = Requests();
    QVERIFY(!requests.isEmpty());
    const QJsonObject first = requests.at(0).toObject();
    QCOMPARE(first.value("path").toString(),
             QStringLiteral("/%1/%2/%3/%4.qorv").arg(Lid, Access, Cid, item.Name(false)));
    QCOMPARE(Query(first, "bytes"), 0);
    QCOMPARE(Query(first, "r"), 0);
    QCOMPARE(Query(first, "f"), 3);
    QCOMPARE(Query(first, "v"), 33);
    QVERIFY(Host(first) == 0 || Host(first) == 1);
  }

  // A transfer cut after 1 MiB resumes from the new size on the next host.
  void cutResumes() {
    Faults(R"([{"host": -1, "attempt": 0, "cut": 1048576}])");
    const MediaItem item = Item(0);
    Rig rig;
    Begin(rig, item);
    QTRY_VERIFY_WITH_TIMEOUT(
        rig.d->Loader()->Size() == QFileInfo(Remote(item)).size() && !rig.d->Loader()->Running(),
        Long);
    const QJsonArray requests = Requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(Host(requests.at(0)), 0);
    QCOMPARE(Host(requests.at(1)), 1);
    QCOMPARE(Query(requests.at(1), "bytes"), 1048576);
    QCOMPARE(Query(requests.at(1), "r"), 1);
    rig.d->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.d->pending.load(), 0, Long);
    QFile a(Local(item)), b(Remote(item));
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QVERIFY(a.readAll() == b.readAll());
    QCOMPARE(rig.error.count(), 0);
  }

  // Mask 5 names pairs 0 and 2; attempts walk the shuffled pairs and alternate hosts.
  void hostWalk() {
    Faults(R"([{"host": -1, "status": 404}])");
    QSet<QString> seen;
    for (int run = 0; run < 16 && seen.size() < 2; ++run) {
      server.ClearRequests();
      Rig rig;
      Begin(rig, Item(0, 5));
      QTRY_VERIFY_WITH_TIMEOUT(Requests().size() >= 6, Long);
      rig.d->Stop();
      QTRY_COMPARE_WITH_TIMEOUT(rig.d->pending.load(), 0, Long);
      QStringList hosts;
      const QJsonArray requests = Requests();
      for (int i = 0; i < 6; ++i) {
        hosts << QString::number(Host(requests.at(i)));
        QCOMPARE(Query(requests.at(i), "r"), i);
      }
      const QString walk = hosts.join(',');
      QVERIFY2(walk == "0,4,1,5,0,4" || walk == "4,0,5,1,4,0", qPrintable(walk));
      seen.insert(walk);
    }
    QCOMPARE(seen.size(), 2);
  }

  // A redirect takes the pair out; with every pair gone the download fails with 580.
  void redirectsEverywhere() {
    Faults(R"([{"host": -1, "status": 302}])");
    Rig rig;
    Begin(rig, Item(0, 5));
    QTRY_COMPARE_WITH_TIMEOUT(rig.error.count(), 1, Long);
    QCOMPARE(rig.error.at(0).at(0).toInt(), 580);
    const QJsonArray requests = Requests();
    QCOMPARE(requests.size(), 2);
    QSet<int> pairs{Host(requests.at(0)) / 2, Host(requests.at(1)) / 2};
    QCOMPARE(pairs, (QSet<int>{0, 2}));
  }

  // 500 starts the file again from byte 0 with f = 3.
  void restartFromZero() {
    Faults(R"([{"host": -1, "attempt": 0, "status": 500}])");
    const MediaItem item = Item(150000);
    Rig rig;
    Begin(rig, item);
    QTRY_VERIFY_WITH_TIMEOUT(
        rig.d->Loader()->Size() == QFileInfo(Remote(item)).size() && !rig.d->Loader()->Running(),
        Long);
    const QJsonArray requests = Requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(Query(requests.at(0), "bytes"), 150000);
    QCOMPARE(Query(requests.at(1), "bytes"), 0);
    QCOMPARE(Query(requests.at(1), "f"), 3);
    rig.d->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.d->pending.load(), 0, Long);
    QFile a(Local(item)), b(Remote(item));
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QVERIFY(a.readAll() == b.readAll());
  }

  void fatalStatus_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("503") << 503;
    QTest::newRow("582") << 582;
  }
  // A status above 500 ends the download; the decoder reports it as the code.
  void fatalStatus() {
    QFETCH(int, status);
    Faults(QStringLiteral(R"([{"host": -1, "status": %1}])").arg(status).toLatin1().constData());
    Rig rig;
    Begin(rig, Item(0));
    QTRY_COMPARE_WITH_TIMEOUT(rig.error.count(), 1, Long);
    QCOMPARE(rig.error.at(0).at(0).toInt(), status);
    QCOMPARE(Requests().size(), 1);
  }

  // After five full passes the retry message is shown, naming the host of the tenth
  // request (r = 9); a stop in the following pause (1.2 s and more) ends the download
  // before the pause is over, with no further request.
  void stopDuringRetryPause() {
    Faults(R"([{"host": -1, "status": 404}])");
    Rig rig;
    Begin(rig, Item(0));
    const auto shown = [&rig] {
      for (const auto& args : rig.loading)
        if (!args.at(1).toString().isEmpty()) return args.at(1).toString();
      return QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), 60000);
    int tenth = -1;
    for (const auto& r : Requests())
      if (Query(r, "r") == 9) tenth = Host(r);
    // The host named in full, as the request gave it.
    QCOMPARE(shown(), QStringLiteral("Error %1 while downloading from %2")
                          .arg(int(QNetworkReply::ContentNotFoundError))
                          .arg(server.ContentHost().arg(tenth)));
    QElapsedTimer t;
    t.start();
    rig.d->Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.d->Loader()->Running(), Long);
    QVERIFY2(t.elapsed() < 1200, qPrintable(QString::number(t.elapsed())));
    const int made = Requests().size();
    QTest::qWait(2500);
    QCOMPARE(Requests().size(), made);
    QCOMPARE(rig.error.count(), 0);
  }

  void shortFile_data() {
    QTest::addColumn<double>("share");  // of the clip on the server
    QTest::addColumn<int>("extra");     // bytes the item's size claims beyond the server's
    QTest::addColumn<bool>("ends");     // plays to its end (else error 582)
    // The local file holds the header; the server has nothing more and answers 200 with
    // an empty body while the player waits for the header's end.
    QTest::newRow("empty answer") << 0.0 << 0 << false;
    QTest::newRow("server file cut short") << 0.5 << 0 << false;
    // The item's size claims more than the server has: the answer does not fit the file
    // and is not written, whatever the container holds.
    QTest::newRow("container complete, size larger") << 1.0 << 100000 << false;
    // A complete answer plays to its end.
    QTest::newRow("complete") << 1.0 << 0 << true;
  }
  // A download that ends without a fault short of the item's size, or whose answer is
  // shorter than the rest of the file, does not leave the loading overlay turning: it
  // fails with 582 ("not fully uploaded yet").
  void shortFile() {
    QFETCH(double, share);
    QFETCH(int, extra);
    QFETCH(bool, ends);
    Faults("[]");
    const QString src = Clips::Make(QStringLiteral("v3.mp4"), 3, QStringLiteral("320x180"), 30, 2);
    const qint64 full = QFileInfo(src).size();
    MediaItem item = Clips::Item(full + extra);
    QVERIFY(Clips::Wrap(src, Remote(item), 3, qint64(full * share)));
    QFile::remove(Local(item));
    if (share == 0.0) QVERIFY(QFile::copy(Remote(item), Local(item)));
    Rig rig;
    Begin(rig, item);
    if (ends) {
      QTRY_VERIFY_WITH_TIMEOUT(rig.Ended() || !rig.error.isEmpty(), Long);
      QVERIFY(rig.Ended());
      QCOMPARE(rig.error.count(), 0);
    } else {
      QTRY_COMPARE_WITH_TIMEOUT(rig.error.count(), 1, Long);
      QCOMPARE(rig.error.at(0).at(0).toInt(), 582);
      QVERIFY(!rig.Ended());
    }
  }

  // A read waiting for data ends at once when a seek is requested.
  void seekEndsWait() {
    Faults(R"([{"host": -1, "stall": true}])");
    const qint64 part = QFileInfo(clip).size() * 2 / 5;
    const MediaItem item = Item(part);
    Rig rig;
    Begin(rig, item);
    const auto waiting = [&rig] {
      for (const auto& args : rig.loading)
        if (args.at(0).toDouble() < 1.0) return true;
      return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(rig.started.count() == 1 && waiting(), Long);
    QVERIFY(rig.d->maxAvailable >= 1);
    const int loads = rig.loading.count();
    QVERIFY(rig.d->Jump(1));
    QTRY_VERIFY_WITH_TIMEOUT(rig.loading.count() > loads &&
                                 rig.loading.last().at(0).toDouble() == 1.0 &&
                                 rig.loading.last().at(1).toString().isEmpty(),
                             5000);
    bool seeked = false;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (const auto& args : rig.playing)
            if (args.at(1).toBool()) seeked = true;
          return seeked;
        }(),
        Long);
    QCOMPARE(rig.error.count(), 0);
  }

  // A file that holds fewer header bytes than any version needs cannot be played.
  void shortHeader() {
    Faults(R"([{"host": -1, "attempt": 0, "cut": 50}, {"host": -1, "stall": true}])");
    const MediaItem item = Item(100);
    Rig rig;
    Begin(rig, item);
    QTRY_COMPARE_WITH_TIMEOUT(rig.error.count(), 1, Long);
    QCOMPARE(rig.error.at(0).at(0).toInt(), 12);
    QCOMPARE(rig.error.at(0).at(1).toInt(), 99);
  }

  void answerTable_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("offset");     // the partial file's size
    QTest::addColumn<qint64>("length");     // Content-Length; -1 absent
    QTest::addColumn<QByteArray>("range");  // Content-Range
    QTest::addColumn<int>("verdict");
    const qint64 total = 1000;
    // Today's protocol: a 200 with the rest of the file.
    QTest::newRow("200 rest") << 200 << qint64(400) << qint64(600) << QByteArray()
                              << int(Fit::Write);
    QTest::newRow("200 from 0") << 200 << qint64(0) << total << QByteArray() << int(Fit::Write);
    QTest::newRow("200 from 0 without a length")
        << 200 << qint64(0) << qint64(-1) << QByteArray() << int(Fit::Write);
    QTest::newRow("200 without a length")
        << 200 << qint64(400) << qint64(-1) << QByteArray() << int(Fit::Refuse);
    // The server ignored the offset: the whole file.
    QTest::newRow("200 whole file")
        << 200 << qint64(400) << total << QByteArray() << int(Fit::Skip);
    QTest::newRow("200 shorter: server has less")
        << 200 << qint64(400) << qint64(300) << QByteArray() << int(Fit::Short);
    QTest::newRow("200 longer than the file")
        << 200 << qint64(400) << qint64(1500) << QByteArray() << int(Fit::Refuse);
    QTest::newRow("204 empty") << 204 << qint64(400) << qint64(0) << QByteArray()
                               << int(Fit::Short);
    // Standard byte ranges.
    QTest::newRow("206 rest") << 206 << qint64(400) << qint64(600)
                              << QByteArray("bytes 400-999/1000") << int(Fit::Write);
    QTest::newRow("206 unknown complete length")
        << 206 << qint64(400) << qint64(600) << QByteArray("bytes 400-999/*") << int(Fit::Write);
    QTest::newRow("206 without a length")
        << 206 << qint64(400) << qint64(-1) << QByteArray("bytes 400-999/1000") << int(Fit::Write);
    QTest::newRow("206 other start") << 206 << qint64(400) << qint64(610)
                                     << QByteArray("bytes 390-999/1000") << int(Fit::Refuse);
    QTest::newRow("206 ends early") << 206 << qint64(400) << qint64(100)
                                    << QByteArray("bytes 400-499/1000") << int(Fit::Refuse);
    QTest::newRow("206 other file size") << 206 << qint64(400) << qint64(800)
                                         << QByteArray("bytes 400-1199/1200") << int(Fit::Refuse);
    QTest::newRow("206 file shorter than the item")
        << 206 << qint64(400) << qint64(400) << QByteArray("bytes 400-799/800") << int(Fit::Short);
    QTest::newRow("206 length disagrees") << 206 << qint64(400) << qint64(500)
                                          << QByteArray("bytes 400-999/1000") << int(Fit::Refuse);
    QTest::newRow("206 without Content-Range")
        << 206 << qint64(400) << qint64(600) << QByteArray() << int(Fit::Refuse);
    QTest::newRow("206 malformed Content-Range")
        << 206 << qint64(400) << qint64(600) << QByteArray("bytes=400-999") << int(Fit::Refuse);
    QTest::newRow("416 complete file")
        << 416 << total << qint64(0) << QByteArray("bytes */1000") << int(Fit::Complete);
    QTest::newRow("416 server has no more")
        << 416 << qint64(800) << qint64(0) << QByteArray("bytes */800") << int(Fit::Short);
    QTest::newRow("416 other size")
        << 416 << qint64(400) << qint64(0) << QByteArray("bytes */1000") << int(Fit::Refuse);
    QTest::newRow("416 without Content-Range")
        << 416 << qint64(400) << qint64(-1) << QByteArray() << int(Fit::Refuse);
    QTest::newRow("404 page") << 404 << qint64(400) << qint64(600) << QByteArray()
                              << int(Fit::Refuse);
  }
  // What each answer means for a partial file of a 1000-byte item.
  void answerTable() {
    QFETCH(int, status);
    QFETCH(qint64, offset);
    QFETCH(qint64, length);
    QFETCH(QByteArray, range);
    QFETCH(int, verdict);
    QCOMPARE(int(Fit::Judge(status, offset, 1000, length, range)), verdict);
  }

  void answersThatDoNotFit_data() { MisfitRows(); }
  // An answer whose length is not the rest of the file is a failed attempt that writes
  // nothing; the file ends byte for byte the publisher's.
  void answersThatDoNotFit() {
    QFETCH(QByteArray, plan);
    QFETCH(int, requests);
    Faults(plan.constData());
    const qint64 part = 150000;
    const MediaItem item = Item(part);
    const QByteArray remote = Read(Remote(item));
    Rig rig;
    Begin(rig, item);
    QTRY_VERIFY_WITH_TIMEOUT(
        rig.d->Loader()->Size() == remote.size() && !rig.d->Loader()->Running(), Transfer);
    Finish(rig);
    const QJsonArray made = Requests();
    QCOMPARE(made.size(), requests);
    for (const QJsonValue& r : made) QCOMPARE(Query(r, "bytes"), int(part));
    QVERIFY(Read(Local(item)) == remote);
    QCOMPARE(rig.error.count(), 0);
  }

  // Content hosts that send without end: an error page, a file whose length says 2^40, a
  // file without a length that does not stop. The downloader keeps none of it in memory:
  // what does not fit is a failed attempt, a file without a length is cut at its size.
  void hostileHost_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("complete");  // the download ends with the file whole
    QTest::newRow("404 without end") << QByteArray("404 Not Found") << qint64(-1) << false;
    QTest::newRow("200, length 2^40") << QByteArray("200 OK") << (qint64(1) << 40) << false;
    QTest::newRow("200 without a length, without end")
        << QByteArray("200 OK") << qint64(-1) << true;
  }
  void hostileHost() {
    QFETCH(QByteArray, status);
    QFETCH(qint64, length);
    QFETCH(bool, complete);
    Hostile hostile(false);
    QVERIFY(hostile.Listen());
    Hostile::Script script;
    script.status = status;
    script.mode = Hostile::Endless;
    script.length = length;
    script.body = QByteArray(64 << 10, char(3));  // a header version first, as a file's
    hostile.Set(script);
    PointAt content("TOVIMAR_CONTENT_HOST", "127.0.%1.1:" + QByteArray::number(hostile.Port()));
    const MediaItem item = Item(0);
    Rig rig;
    const Figures figures(hostile);
    Begin(rig, item);
    if (complete)
      QTRY_VERIFY_WITH_TIMEOUT(hostile.Requests() >= 1 && !rig.d->Loader()->Running(), Long);
    else  // the first answer ended, or half a gigabyte of it went by
      QTRY_VERIFY_WITH_TIMEOUT(hostile.Requests() >= 2 || hostile.Sent() > (qint64(1) << 29), Long);
    const qint64 grown = figures.Report();
    QVERIFY2(grown < Figures::BoundMb, qPrintable(QStringLiteral("+%1 MiB").arg(grown)));
    if (complete)
      QCOMPARE(QFileInfo(Local(item)).size(), QFileInfo(Remote(item)).size());
    else
      QCOMPARE(QFileInfo(Local(item)).size(), qint64(0));
    Finish(rig);
  }

  void secondWriter_data() {
    QTest::addColumn<qint64>("appended");  // by the other writer; 0: it empties the file
    QTest::newRow("appends") << qint64(50000);
    QTest::newRow("empties") << qint64(0);
  }
  // Another writer changes the file between the request and its first chunk: nothing is
  // written at the wrong place, and the next request asks from the file's real size.
  void secondWriter() {
    QFETCH(qint64, appended);
    Faults(R"([{"host": -1, "attempt": 0, "delay": 700}])");  // within the 1 s time-out
    const qint64 part = 100;  // less than a header: the decoder waits for the first chunk
    const MediaItem item = Item(part);
    const QByteArray remote = Read(Remote(item));
    Rig rig;
    Begin(rig, item);
    QElapsedTimer t;
    t.start();
    while (Requests().isEmpty() && t.elapsed() < Long) QTest::qWait(5);
    {
      QFile other(Local(item));
      if (appended) {
        QVERIFY(other.open(QIODevice::Append));
        QCOMPARE(other.write(remote.mid(part, appended)), appended);
      } else {
        QVERIFY(other.resize(0));
      }
    }
    QCOMPARE(Requests().at(0).toObject().value("status").toInt(), 0);  // not answered yet
    QTRY_VERIFY_WITH_TIMEOUT(
        rig.d->Loader()->Size() == remote.size() && !rig.d->Loader()->Running(), Transfer);
    Finish(rig);
    const QJsonArray requests = Requests();
    QCOMPARE(Query(requests.first(), "bytes"), int(part));
    QCOMPARE(Query(requests.last(), "bytes"), int(appended ? part + appended : 0));
    QCOMPARE(Read(Local(item)), remote);
  }

  // The disk fills while the file downloads: the write error is reported, the file stays
  // a prefix of the publisher's; started again on the full disk, the disk-space error;
  // once space is freed the download goes on from there and completes the file.
  void diskFull() {
    const QString small = env->Scratch() + "/small";
    const qint64 clipSize = QFileInfo(clip).size();
    SmallDisk disk(small, (clipSize + 1048576) / 4096 * 4096);
    if (!disk.Ok()) TOVIMAR_SKIP(qPrintable(disk.Why()));
    folder = small;
    Faults(R"([{"host": -1, "rate": 100000}])");
    const MediaItem item = Item(0);
    const QByteArray remote = Read(Remote(item));
    Rig rig;
    Begin(rig, item);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(Local(item)).size() > 100000, Long);
    QVERIFY(disk.Fill());
    QTRY_COMPARE_WITH_TIMEOUT(rig.error.count(), 1, Long);
    QCOMPARE(rig.error.at(0).at(0).toInt(), 13);
    Finish(rig);
    const QByteArray part = Read(Local(item));
    QVERIFY(part.size() < remote.size());
    QVERIFY(part == remote.left(part.size()));

    rig.d->Start(nullptr, item);
    QTRY_COMPARE_WITH_TIMEOUT(rig.error.count(), 2, Long);
    QCOMPARE(rig.error.at(1).at(0).toInt(), 14);
    Finish(rig);
    QVERIFY(Read(Local(item)) == part);

    disk.Free();
    Faults("[]");
    rig.d->Start(nullptr, item);
    QTRY_VERIFY_WITH_TIMEOUT(
        rig.d->Loader()->Size() == remote.size() && !rig.d->Loader()->Running(), Transfer);
    Finish(rig);
    QCOMPARE(Query(Requests().at(0), "bytes"), int(part.size()));
    QVERIFY(Read(Local(item)) == remote);
    QCOMPARE(rig.error.count(), 2);
  }

  void cleanupTestCase() { server.Stop(); }
};

int main(int argc, char* argv[]) {
  TestEnv env;
  QCoreApplication app(argc, argv);
  TstDownloader t(&env);
  return env.Finish(QTest::qExec(&t, argc, argv));
}

#include "tst_downloader.moc"
