// The download list against the reference server on loopback, with fault plans, real
// files in a temporary course folder, the real library file, and an injected wall clock
// for the nightly window: adding, finishing, failures and their codes, redirects, restarts,
// retries, pausing for playback, deleting, the window across sleeps and time changes,
// answers that do not fit the file, another writer of the same file, a disk that fills, and
// both downloaders against nginx serving the media alone.
#include <time.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include <QTranslator>
#include <memory>

#include "app/Build.h"
#include "app/Configs.h"
#include "app/Library.h"
#include "downloads/Night.h"
#include "downloads/SDownloader.h"
#include "downloads/SDownloads.h"
#include "downloads/WDownload.h"
#include "player/Downloader.h"
#include "resources/Resources.h"
#include "tests/harness/AccessCheck.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/Hostile.h"
#include "tests/harness/Misfits.h"
#include "tests/harness/SmallDisk.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestNginx.h"
#include "tests/harness/TestServer.h"
#include "tests/player/Rig.h"
#include "tests/ui/tst_window_fixture.h"
#include "ui/BButton.h"

namespace {

constexpr int Long = 60000;
// An entry's transfers on loopback, with the plans' cuts, redirects and short retry pauses,
// end within a few seconds: a fault in them fails the case after this, not after Long.
constexpr int Transfer = 15000;
// Central European time with its daylight-saving rules (last Sunday of March 02:00 ->
// 03:00, last Sunday of October 03:00 -> 02:00), without depending on the zone database.
const char* const Zone = "CET-1CEST,M3.5.0,M10.5.0/3";
const QString Publisher = QStringLiteral("5f1a0c3e9b7d24a6c8e0f213");
const QByteArray Lid = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabac");
const QByteArray AccessKey = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray Cid = QByteArray::fromHex("c1c2c3c4c5c6c7c8c9cacbcc");
const QByteArray Gone = QByteArray::fromHex("d1d2d3d4d5d6d7d8d9dadbdc");      // not in the library
const QByteArray Relative = QByteArray::fromHex("e1e2e3e4e5e6e7e8e9eaebec");  // folder "course"
const QByteArray Locked = QByteArray::fromHex("f1f2f3f4f5f6f7f8f9fafbfc");    // made read-only

TestEnv* env = nullptr;
TestServer* server = nullptr;

QDateTime Utc(const QString& text) {
  QDateTime t = QDateTime::fromString(text, Qt::ISODate);
  t.setTimeSpec(Qt::UTC);
  return t;
}
QDateTime Local(const QString& text) {
  return QDateTime::fromString(text, Qt::ISODate);  // local time
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString PubDir() { return env->Scratch() + QStringLiteral("/pub"); }
QString Folder() { return env->Scratch() + QStringLiteral("/course"); }

// A publisher folder with one licence holding the test course.
QString WritePublisher() {
  QDir().mkpath(PubDir() + "/media/" + Cid.toHex());
  const QJsonObject licence{{"lid", QString(Lid.toHex())},
                            {"access", QString(AccessKey.toHex())},
                            {"code", "TEST-DL-0001"},
                            {"info", QJsonObject{{"name", "licence"}}},
                            {"data", QJsonObject{{"exams", QJsonArray()}}},
                            {"courses", QJsonArray{QString(Cid.toHex())}}};
  const QJsonObject course{{"cid", QString(Cid.toHex())},
                           {"sync", 1},
                           {"info", QJsonObject{{"name", "c"}, {"desc", ""}, {"img", ""}}},
                           {"data", QJsonArray()}};
  TestServer::WritePublisherJson(PubDir(), Publisher, QJsonArray{licence}, QJsonArray{course});
  return PubDir();
}

// One item variant: its file on the server and where the list puts it.
struct Item {
  QByteArray mid;
  qint64 size = 0;  // media bytes, without the header
  QString remote, local;
  QString Name() const { return QString::fromLatin1(mid.toHex()) + ".qorv"; }
};

}  // namespace

class TstDownloads : public QObject {
  Q_OBJECT

  std::unique_ptr<SDownloads> pane;
  QDateTime now;  // the injected wall clock

  // A new item whose server file is a header of the version and `media` random bytes.
  Item MakeItem(qint64 media, int version = 3, bool onServer = true) {
    Item item;
    item.mid.resize(12);
    for (char& c : item.mid) c = char(QRandomGenerator::global()->bounded(256));
    item.size = media;
    item.remote = PubDir() + "/media/" + Cid.toHex() + "/" + item.Name();
    item.local = Folder() + "/" + item.Name();
    if (onServer) {
      QByteArray bytes(int(SDownloader::HZ[version]), '\0');
      bytes[0] = char(version);
      QByteArray body(int(media), Qt::Uninitialized);
      for (char& c : body) c = char(QRandomGenerator::global()->bounded(256));
      QFile f(item.remote);
      f.open(QIODevice::WriteOnly);
      f.write(bytes + body);
    }
    return item;
  }
  // A new item whose server file is a short generated clip, so that it can be played.
  bool MakeClipItem(Item* item) {
    const QString clip =
        Clips::Make(QStringLiteral("dl6.mp4"), 6, QStringLiteral("320x240"), 25, 2);
    if (clip.isEmpty()) return false;
    *item = MakeItem(0);
    item->size = QFileInfo(clip).size();
    return Clips::Wrap(clip, item->remote, 3);
  }
  // Starts the playback of the item on a decoder of its own, from the course folder.
  static std::unique_ptr<Rig> Play(const Item& item) {
    MediaItem media = Clips::Item(item.size, 1);
    media.id = item.mid;
    auto rig = std::make_unique<Rig>();
    rig->d->SetPath(
        QStringLiteral("%1/%2/%3/")
            .arg(QString(Lid.toHex()), QString(AccessKey.toHex()), QString(Cid.toHex())));
    rig->d->SetFolder(QDir(Folder()));
    rig->d->Resize(320, 240);
    rig->d->Start(nullptr, media);
    return rig;
  }
  static void WriteLocal(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
  }
  // A list pane built from the library, open all day on the injected clock. Null, with the
  // failure recorded, when the window 0-24 does not come out open until the next midnight:
  // a list that never starts would otherwise keep every test waiting for its time-out.
  SDownloads* Open(int pauseMs = 200) {
    pane.reset(new SDownloads(nullptr));
    pane->clock = [this] { return now; };
    pane->worker->pause = pauseMs;
    pane->Set(0, 24);
    bool allDay = false;
    [&] {
      QVERIFY2(pane->open, "the window 0-24 is closed");
      QCOMPARE(pane->next, QDateTime(now.date().addDays(1), QTime(0, 0)).addSecs(1));
      allDay = true;
    }();
    return allDay ? pane.get() : nullptr;
  }
  // Waits, at most Long, until the content host has had n requests, and returns how many it
  // has then: a list that asks too often shows as a count above n at once.
  static int WaitRequests(int n) {
    QElapsedTimer waited;
    waited.start();
    while (ContentRequests().size() < n && waited.elapsed() < Long) QTest::qWait(50);
    return ContentRequests().size();
  }
  WDownload* Add(const Item& item, const QByteArray& cid = Cid) {
    return pane->Insert(Lid, cid, item.mid, false, item.size,
                        QStringLiteral("Item ") + item.Name());
  }
  void Faults(const char* plan) {
    QVERIFY(server->SetFaults(plan));
    QVERIFY(server->ClearRequests());
  }
  static QJsonArray Requests() { return server->Requests(); }
  static QJsonArray ContentRequests() {
    QJsonArray out;
    for (const QJsonValue& r : server->Requests())
      if (r.toObject().value("server").toString() == "content") out.append(r);
    return out;
  }
  // The worker's own requests: Qt's network layer sends a request again by itself when its
  // connection closes before the answer was read; that copy (same host, attempt, offset
  // and scheme, within a second) is not an attempt of the worker.
  static QJsonArray Attempts(const QJsonArray& requests) {
    QJsonArray out;
    for (const QJsonValue& r : requests) {
      if (!out.isEmpty()) {
        const QJsonValue& last = out.last();
        if (Host(r) == Host(last) && Query(r, "r") == Query(last, "r") &&
            Query(r, "bytes") == Query(last, "bytes") && Scheme(r) == Scheme(last) &&
            r.toObject().value("ms").toDouble() - last.toObject().value("ms").toDouble() < 1000)
          continue;
      }
      out.append(r);
    }
    return out;
  }
  // One line per request, for failure messages.
  static QByteArray Summary(const QJsonArray& requests) {
    QString seen;
    for (const QJsonValue& r : requests) {
      const QJsonObject o = r.toObject();
      seen += QStringLiteral("\n  %1 ms: host %2 r=%3 bytes=%4 %5 -> %6, %7 bytes")
                  .arg(o.value("ms").toInt())
                  .arg(Host(r))
                  .arg(Query(r, "r"))
                  .arg(Query(r, "bytes"))
                  .arg(Scheme(r))
                  .arg(o.value("status").toInt())
                  .arg(o.value("sent").toDouble());
    }
    return seen.toUtf8();
  }
  static qint64 Query(const QJsonValue& r, const char* key) {
    return r.toObject().value("query").toObject().value(key).toString().toLongLong();
  }
  static int Host(const QJsonValue& r) { return r.toObject().value("host").toInt(); }
  static QString Scheme(const QJsonValue& r) { return r.toObject().value("scheme").toString(); }
  static int Count(const char* sql) {
    QSqlQuery q;
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
  }
  bool Done() { return pane->Rows() == 0 && !pane->worker->running; }

 private slots:
  void initTestCase() {
    Access::Install();  // the buttons' own interfaces, as the window installs them
    QDir().mkpath(Folder());
    QSqlQuery q;
    q.prepare("INSERT INTO licenses (lid, user, info, access) VALUES (?, '{}', '{}', ?)");
    q.addBindValue(Lid);
    q.addBindValue(AccessKey);
    QVERIFY(q.exec());
    q.prepare("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, '{}', ?)");
    for (const auto& [cid, path] :
         {std::pair{Cid, Folder()}, std::pair{Relative, QString("course")},
          std::pair{Locked, Folder()}}) {
      q.addBindValue(Lid);
      q.addBindValue(cid);
      q.addBindValue(path);
      QVERIFY(q.exec());
    }
    now = Local("2026-06-10T12:00:00");
  }
  void init() {
    now = Local("2026-06-10T12:00:00");
    Faults("[]");
  }
  void cleanup() {
    pane.reset();  // ends the worker's thread
    QSqlQuery q;
    q.exec("DELETE FROM downloads");
    for (const QString& f : QDir(Folder()).entryList(QDir::Files))
      QFile::remove(Folder() + "/" + f);
  }

  // The window on the local clock, across the two daylight-saving days of the zone.
  void window_data() {
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("till");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QDateTime>("next");
    QTest::newRow("0-24 at noon") << Local("2026-06-10T12:00:00") << 0 << 24 << true
                                  << Local("2026-06-11T00:00:01");
    QTest::newRow("3-5 at 02:00") << Local("2026-06-10T02:00:00") << 3 << 5 << false
                                  << Local("2026-06-10T03:00:01");
    QTest::newRow("3-5 at 03:00:01")
        << Local("2026-06-10T03:00:01") << 3 << 5 << true << Local("2026-06-10T05:00:01");
    QTest::newRow("3-5 at 05:00:01")
        << Local("2026-06-10T05:00:01") << 3 << 5 << false << Local("2026-06-11T03:00:01");
    QTest::newRow("22-24 before midnight")
        << Local("2026-06-10T23:30:00") << 22 << 24 << true << Local("2026-06-11T00:00:01");
    QTest::newRow("22-24 after midnight")
        << Local("2026-06-11T00:30:00") << 22 << 24 << false << Local("2026-06-11T22:00:01");
    // Tomorrow's start comes from the date: the night of the spring change is an hour short.
    QTest::newRow("3-5 the day before spring")
        << Utc("2026-03-28T05:00:00") << 3 << 5 << false << Utc("2026-03-29T01:00:01");
    // 02:00 does not exist on the spring day: the window starts at 03:00 summer time.
    QTest::newRow("2-5 in the spring gap")
        << Utc("2026-03-29T00:30:00") << 2 << 5 << false << Utc("2026-03-29T01:00:01");
    QTest::newRow("2-5 after the spring gap")
        << Utc("2026-03-29T01:00:01") << 2 << 5 << true << Utc("2026-03-29T03:00:01");
    // 02:00 comes twice on the autumn day: the window opens at the first one.
    QTest::newRow("2-4 before the autumn change")
        << Utc("2026-10-24T23:30:00") << 2 << 4 << false << Utc("2026-10-25T00:00:01");
    QTest::newRow("2-4 in the repeated hour")
        << Utc("2026-10-25T01:30:00") << 2 << 4 << true << Utc("2026-10-25T03:00:01");
  }
  void window() {
    QFETCH(QDateTime, at);
    QFETCH(int, from);
    QFETCH(int, till);
    QFETCH(bool, open);
    QFETCH(QDateTime, next);
    const Night n = Night::Evaluate(at, from, till);
    QCOMPARE(n.open, open);
    QCOMPARE(n.next.toMSecsSinceEpoch(), next.toMSecsSinceEpoch());
  }

  // The pane on the window 3 to 5 set at 02:00: starts at 03:00:01, stops at 05:00:01 and
  // looks again at 03:00:01 the next day; the timer never sleeps longer than a minute.
  void scheduleThreeToFive() {
    Faults(R"([{"host": -1, "stall": true}])");
    now = Local("2026-06-10T02:00:00");
    const Item item = MakeItem(50000);
    QVERIFY(Open());
    pane->Set(3, 5);
    QVERIFY(Add(item));
    QVERIFY(!pane->open);
    QVERIFY(pane->off->isHidden());
    QVERIFY(!pane->pauseButton->isHidden());
    QCOMPARE(pane->next, Local("2026-06-10T03:00:01"));
    QVERIFY(pane->timer.isActive());
    QVERIFY(pane->timer.interval() <= 60000);
    QTest::qWait(300);
    QVERIFY(!pane->worker->running);
    QCOMPARE(ContentRequests().size(), 0);

    now = Local("2026-06-10T03:00:01");
    pane->Schedule();  // what the timer does when it fires
    QVERIFY(pane->open);
    QCOMPARE(pane->next, Local("2026-06-10T05:00:01"));
    QVERIFY(pane->worker->running);
    QCOMPARE(WaitRequests(1), 1);

    now = Local("2026-06-10T05:00:01");
    pane->Schedule();
    QVERIFY(!pane->open);
    QCOMPARE(pane->next, Local("2026-06-11T03:00:01"));
    QTRY_VERIFY_WITH_TIMEOUT(!pane->worker->running, Long);
    QTRY_VERIFY_WITH_TIMEOUT(pane->RowAt(0) && pane->RowAt(0)->error < 0, Long);
  }

  // "Off" hides the Pause/Download button, shows the notice and stops the list.
  void scheduleOff() {
    Faults(R"([{"host": -1, "stall": true}])");
    QVERIFY(Open());
    QVERIFY(Add(MakeItem(50000)));
    QVERIFY(pane->worker->running);
    pane->Set(-1, 5);
    QVERIFY(!pane->off->isHidden());
    QVERIFY(pane->pauseButton->isHidden());
    QVERIFY(!pane->timer.isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!pane->worker->running, Long);
    pane->Next();
    QVERIFY(!pane->worker->running);
  }

  // The machine sleeps through the window start, or the clock is put back: the list follows
  // within its next look at the clock, not when a monotonic timer runs out.
  void clockJumps() {
    Faults(R"([{"host": -1, "stall": true}])");
    now = Local("2026-06-10T02:00:00");
    QVERIFY(Open());
    pane->tick = 100;
    pane->Set(3, 5);
    QVERIFY(Add(MakeItem(50000)));
    QVERIFY(!pane->open);
    now = Local("2026-06-10T04:30:00");  // woke up inside the window
    QTRY_VERIFY_WITH_TIMEOUT(pane->open && pane->worker->running, Long);
    now = Local("2026-06-10T01:00:00");  // the clock was put back
    QTRY_VERIFY_WITH_TIMEOUT(!pane->open && !pane->worker->running, Long);
    QCOMPARE(pane->next, Local("2026-06-10T03:00:01"));
  }

  // A variant can be listed once; another variant of the same item is its own entry.
  void duplicateAdd() {
    Faults(R"([{"host": -1, "stall": true}])");
    QVERIFY(Open());
    pane->Pause(true, {});
    const Item item = MakeItem(1000);
    QVERIFY(pane->Insert(Lid, Cid, item.mid, false, item.size, "a"));
    QVERIFY(pane->empty->isHidden());
    QVERIFY(!pane->Insert(Lid, Cid, item.mid, false, item.size, "a"));
    QVERIFY(pane->Insert(Lid, Cid, item.mid, true, item.size, "a low"));
    QCOMPARE(pane->Rows(), 2);
    QCOMPARE(Count("SELECT COUNT(*) FROM downloads"), 2);
    // Rows come back from the library in order when the pane is built again.
    pane.reset(new SDownloads(nullptr));
    QCOMPARE(pane->Rows(), 2);
    QVERIFY(!pane->RowAt(0)->low);
    QVERIFY(pane->RowAt(1)->low);
    QCOMPARE(pane->RowAt(1)->FileName(), QString(item.mid.toHex()) + "L.qorv");
  }

  // A file already complete finishes at once without a request; a fresh one is fetched
  // whole; both rows leave the list and the library.
  void completeAndFresh() {
    const Item done = MakeItem(30000);
    QFile::copy(done.remote, done.local);
    const Item fresh = MakeItem(300000);
    QVERIFY(Open());
    pane->Pause(true, {});
    QVERIFY(Add(done));
    QVERIFY(Add(fresh));
    pane->Pause(false, {});
    QTRY_VERIFY_WITH_TIMEOUT(Done(), Transfer);
    QVERIFY(!pane->empty->isHidden());
    QCOMPARE(Count("SELECT COUNT(*) FROM downloads"), 0);
    QCOMPARE(Read(fresh.local), Read(fresh.remote));
    const QJsonArray requests = ContentRequests();
    QCOMPARE(requests.size(), 1);
    const QJsonObject r = requests.at(0).toObject();
    QCOMPARE(r.value("path").toString(), QString("/%1/%2/%3/%4")
                                             .arg(QString(Lid.toHex()), QString(AccessKey.toHex()),
                                                  QString(Cid.toHex()), fresh.Name()));
    QCOMPARE(Host(r), 0);
    QCOMPARE(Scheme(r), QString("http"));
    QCOMPARE(Query(r, "r"), 0);
    QCOMPARE(Query(r, "f"), 3);
    QCOMPARE(Query(r, "v"), 33);
    QCOMPARE(Query(r, "bytes"), 0);
  }

  // 302 names content host 2; the next request goes there with attempt 0 (plain).
  void redirect() {
    Faults(R"([{"host": 0, "attempt": 0, "status": 302, "times": 1}])");
    const Item item = MakeItem(200000);
    QVERIFY(Open());
    QVERIFY(Add(item));
    QTRY_VERIFY_WITH_TIMEOUT(Done(), Transfer);
    const QJsonArray requests = ContentRequests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).toObject().value("status").toInt(), 302);
    QCOMPARE(Host(requests.at(1)), 2);
    QCOMPARE(Query(requests.at(1), "r"), 0);
    QCOMPARE(Scheme(requests.at(1)), QString("http"));
    QCOMPARE(Read(item.local), Read(item.remote));
  }

  // A local file begun with another header version: the server answers 400, the file is
  // emptied and fetched again from byte 0 with f = 0.
  void restartOn400() {
    const Item item = MakeItem(200000);
    QByteArray other(186 + 5000, 'x');
    other[0] = 0;
    WriteLocal(item.local, other);
    QVERIFY(Open());
    QVERIFY(Add(item));
    QTRY_VERIFY_WITH_TIMEOUT(Done(), Transfer);
    const QJsonArray requests = ContentRequests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).toObject().value("status").toInt(), 400);
    QCOMPARE(Query(requests.at(0), "f"), 0);
    QCOMPARE(Query(requests.at(0), "bytes"), 186 + 5000);
    QCOMPARE(Host(requests.at(1)), 0);
    QCOMPARE(Query(requests.at(1), "r"), 0);
    QCOMPARE(Query(requests.at(1), "f"), 0);
    QCOMPARE(Query(requests.at(1), "bytes"), 0);
    QCOMPARE(Read(item.local), Read(item.remote));
  }

  // Cut twice (plain, then secure), failed by a 500, reset, sent to host 2 by a 302: the
  // file ends byte for byte the publisher's.
  void cutsFailureRedirect() {
    Faults(R"([{"host": 0, "attempt": 0, "cut": 100000, "times": 1},
               {"host": 0, "attempt": 1, "cut": 100000, "times": 1},
               {"host": 0, "attempt": 2, "status": 500, "times": 1},
               {"host": 0, "attempt": 0, "status": 302, "times": 1}])");
    const Item item = MakeItem(600000);
    QVERIFY(Open());
    WDownload* row = Add(item);
    QVERIFY(row);
    QTRY_COMPARE_WITH_TIMEOUT(row->error, 500, Long);
    QVERIFY(!pane->resetButton->isHidden());
    QVERIFY(row->errorIcon && !row->errorIcon->isHidden());
    QCOMPARE(QFileInfo(item.local).size(), qint64(200000));
    pane->Reset();
    QVERIFY(pane->resetButton->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(Done(), Transfer);
    QCOMPARE(Read(item.local), Read(item.remote));
    // host, r, bytes, secure
    const QList<QList<qint64>> expect = {
        {0, 0, 0, 0}, {0, 1, 100000, 1}, {0, 2, 200000, 0}, {0, 0, 200000, 0}, {2, 0, 200000, 0}};
    const QJsonArray all = ContentRequests();
    QList<QList<qint64>> got;
    for (const QJsonValue& r : Attempts(all))
      got.append({Host(r), Query(r, "r"), Query(r, "bytes"), Scheme(r) == "https"});
    QVERIFY2(got == expect, Summary(all).constData());
  }

  // Reset Errors clears failed rows, leaves the others alone and starts the list again.
  void resetErrors() {
    Faults(R"([{"host": -1, "rate": 100000}])");
    const Item missing = MakeItem(1000, 3, false);  // the server does not have it: 580
    const Item slow = MakeItem(400000);
    QVERIFY(Open(15000));
    pane->Pause(true, {});
    WDownload* a = Add(missing);
    WDownload* b = Add(slow);
    pane->Pause(false, {});
    QTRY_COMPARE_WITH_TIMEOUT(a->error, 580, Long);
    QTRY_VERIFY_WITH_TIMEOUT(pane->current == b && pane->worker->running, Long);
    QVERIFY(!pane->resetButton->isHidden());
    pane->Reset();
    QCOMPARE(a->error, 0);
    QVERIFY(a->errorIcon->isHidden());
    QCOMPARE(b->error, 0);
    QVERIFY(pane->current == b && pane->worker->running);  // still at work
    QVERIFY(pane->resetButton->isHidden());
    {
      QByteArray header(184, '\0');
      header[0] = 3;
      QFile f(missing.remote);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(header + QByteArray(int(missing.size), 'm'));
    }
    QTRY_VERIFY_WITH_TIMEOUT(Done(), Transfer);
    QCOMPARE(Read(missing.local), Read(missing.remote));
    QCOMPARE(Read(slow.local), Read(slow.remote));
  }

  // For assistive technology each row is named by its title, progress and state, takes
  // focus from Tab and is followed by its named delete button; the head buttons are named,
  // the pause button a toggle that says whether the list is paused.
  void accessibleRows() {
    Faults(R"([{"host": -1, "rate": 100000}])");
    const Item missing = MakeItem(1000, 3, false);  // the server does not have it
    const Item slow = MakeItem(400000);
    QVERIFY(Open(15000));
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    pane->Pause(true, {});
    WDownload* a = Add(missing);
    WDownload* b = Add(slow);
    const QString titleA = "Item " + missing.Name(), titleB = "Item " + slow.Name();
    const auto tr = [](const char* text) { return QCoreApplication::translate("WDownload", text); };
    struct Expect {
      WDownload* row;
      QString name;
    };
    const auto check = [&](const QList<Expect>& rows) {
      for (const Expect& e : rows) {
        QCOMPARE(AccessCheck::Name(e.row), e.name);
        QVERIFY(e.row->focusPolicy() & Qt::TabFocus);
        QCOMPARE(e.row->nextInFocusChain(), static_cast<QWidget*>(e.row->remove));
        QCOMPARE(AccessCheck::Name(e.row->remove), tr("Delete"));
        QCOMPARE(AccessCheck::Description(e.row->remove), e.row == a ? titleA : titleB);
      }
      QVERIFY2(AccessCheck::Faults(pane.get()).isEmpty(),
               qPrintable(AccessCheck::Faults(pane.get()).join('\n')));
    };
    check({{a, titleA + ", " + tr("Waiting")}, {b, titleB + ", " + tr("Waiting")}});
    QVERIFY(AccessCheck::Of(pane->pauseButton)->state().checkable);
    QVERIFY(AccessCheck::Of(pane->pauseButton)->state().checked);
    pane->Pause(false, {});
    QVERIFY(!AccessCheck::Of(pane->pauseButton)->state().checked);
    QTRY_COMPARE_WITH_TIMEOUT(a->error, 580, Long);
    QTRY_VERIFY_WITH_TIMEOUT(pane->current == b && pane->worker->running, Long);
    const QString failed = titleA + ", 0%, " + tr("Failed");
    QVERIFY2(AccessCheck::Name(a).startsWith(failed), qPrintable(AccessCheck::Name(a)));
    QVERIFY(AccessCheck::Name(b).startsWith(titleB + ", "));
    QVERIFY(AccessCheck::Name(b).endsWith(", " + tr("Downloading")));
    pane->Pause(true, slow.mid);
    QTRY_VERIFY_WITH_TIMEOUT(AccessCheck::Name(b).endsWith("%, " + tr("Paused")), Long);
    check({{b, AccessCheck::Name(b)}});
    for (QPushButton* head : {pane->resetButton, pane->pauseButton, pane->helpButton})
      QVERIFY(!AccessCheck::Name(head).isEmpty());
  }

  // Playback of the item being downloaded pauses the list and waits until its file is
  // free; the playback downloader then writes it alone, and the list finishes it after.
  void pausedByPlayback() {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
      TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    Item item;
    QVERIFY(MakeClipItem(&item));
    Faults(R"([{"host": -1, "rate": 150000}])");
    QVERIFY(Open());
    QVERIFY(Add(item));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(item.local).size() > 50000, Long);
    pane->Pause(true, item.mid);
    QVERIFY(!pane->worker->running);  // the file is closed when Pause returns
    const qint64 listed = QFileInfo(item.local).size();
    QVERIFY(listed < QFileInfo(item.remote).size());

    Faults("[]");
    {
      const std::unique_ptr<Rig> playing = Play(item);
      Rig& rig = *playing;
      QTRY_VERIFY_WITH_TIMEOUT(
          rig.d->Loader()->Size() == QFileInfo(item.remote).size() && !rig.d->Loader()->Running(),
          Transfer);
      QCOMPARE(Query(ContentRequests().at(0), "bytes"), listed);  // playback went on from there
      QVERIFY(!pane->worker->running);
      rig.d->Stop();
      QTRY_COMPARE_WITH_TIMEOUT(rig.d->pending.load(), 0, Long);
      QCOMPARE(rig.error.count(), 0);
    }
    pane->Pause(false, {});
    QTRY_VERIFY_WITH_TIMEOUT(Done(), Transfer);
    QCOMPARE(Read(item.local), Read(item.remote));
  }

  // Deleting the running row stops the worker and moves on; its partial file stays.
  void deleteRunning() {
    Faults(R"([{"host": -1, "rate": 100000}])");
    const Item first = MakeItem(800000);
    const Item second = MakeItem(20000);
    QVERIFY(Open());
    pane->Pause(true, {});
    WDownload* a = Add(first);
    Add(second);
    pane->Pause(false, {});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(first.local).size() > 20000, Long);
    pane->Delete(a);
    QTRY_VERIFY_WITH_TIMEOUT(Done(), Transfer);
    QVERIFY(QFileInfo(first.local).size() < QFileInfo(first.remote).size());
    QCOMPARE(Read(second.local), Read(second.remote));
  }

  // The public way to free a file before deleting it: the worker is stopped and waited
  // for; the list then takes the entry up again and fetches it whole.
  void releaseBeforeDelete() {
    Faults(R"([{"host": -1, "rate": 150000, "times": 1}])");
    const Item item = MakeItem(300000);
    QVERIFY(Open());
    QVERIFY(Add(item));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(item.local).size() > 20000, Long);
    QVERIFY(!pane->Release(Lid, Cid, QByteArray(12, 'z')));  // another item: left alone
    QVERIFY(pane->worker->running);
    QVERIFY(pane->Release(Lid, Cid));
    QVERIFY(!pane->worker->running);
    QVERIFY(QFile::remove(item.local));
    QTRY_VERIFY_WITH_TIMEOUT(Done(), Transfer);
    QCOMPARE(Read(item.local), Read(item.remote));
  }

  void answersThatDoNotFit_data() { MisfitRows(); }
  // An answer whose length is not the rest of the file is a failed attempt that writes
  // nothing; the file ends byte for byte the publisher's.
  void answersThatDoNotFit() {
    QFETCH(QByteArray, plan);
    QFETCH(int, requests);
    Faults(plan.constData());
    const Item item = MakeItem(200000);
    const QByteArray remote = Read(item.remote);
    const qint64 part = 50000;
    WriteLocal(item.local, remote.left(part));
    Open(1500);
    QVERIFY(Add(item));
    if (requests > 1) {
      QTRY_VERIFY_WITH_TIMEOUT(!ContentRequests().isEmpty() &&
                                   ContentRequests().at(0).toObject().value("status").toInt() != 0,
                               Long);
      QVERIFY(pane->worker->running);  // in the pause after the refused answer
      QVERIFY(Read(item.local) == remote.left(part));
    }
    QTRY_VERIFY_WITH_TIMEOUT(Done(), Transfer);
    const QJsonArray all = ContentRequests();
    const QJsonArray made = Attempts(all);
    QVERIFY2(made.size() == requests, Summary(all).constData());
    for (const QJsonValue& r : made) QCOMPARE(Query(r, "bytes"), part);
    QVERIFY(Read(item.local) == remote);
  }

  // Another writer appends to, empties or cuts the file between the worker's request and
  // its first chunk: nothing is written at the old end, and the worker asks again from the
  // file's real size.
  void secondWriter_data() {
    QTest::addColumn<qint64>("left");  // the file's size the other writer leaves; -1: appends
    QTest::newRow("appends") << qint64(-1);
    QTest::newRow("empties") << qint64(0);
    QTest::newRow("cuts") << qint64(500);
  }
  void secondWriter() {
    QFETCH(qint64, left);
    Faults(R"([{"host": -1, "attempt": 0, "delay": 1500, "times": 1}])");
    const Item item = MakeItem(200000);
    const QByteArray remote = Read(item.remote);
    const qint64 part = 1000, appended = left < 0 ? 30000 : left - part;
    WriteLocal(item.local, remote.left(part));
    Open();
    QVERIFY(Add(item));
    QTRY_VERIFY_WITH_TIMEOUT(!ContentRequests().isEmpty(), Long);
    {
      QFile other(item.local);
      if (left < 0) {
        QVERIFY(other.open(QIODevice::Append));
        QCOMPARE(other.write(remote.mid(part, appended)), appended);
      } else {
        QVERIFY(other.resize(left));
      }
    }
    QCOMPARE(ContentRequests().at(0).toObject().value("status").toInt(), 0);  // not answered yet
    QTRY_VERIFY_WITH_TIMEOUT(Done(), Transfer);
    const QJsonArray all = ContentRequests();
    QVERIFY2(all.size() >= 2, Summary(all).constData());
    QCOMPARE(Query(all.first(), "bytes"), part);
    QCOMPARE(Query(all.last(), "bytes"), part + appended);
    QVERIFY(Read(item.local) == remote);
  }

  // The disk fills while the list writes: the row shows the write error and the file
  // stays a prefix of the publisher's; on the still full disk the next try shows the
  // disk-space error; once space is freed the entry completes byte for byte.
  void diskFull() {
    SmallDisk disk(Folder(), 3 * 1048576);  // over the course folder
    if (!disk.Ok()) TOVIMAR_SKIP(qPrintable(disk.Why()));
    Faults(R"([{"host": -1, "rate": 150000}])");
    const Item item = MakeItem(1500000);
    const QByteArray remote = Read(item.remote);
    Open();
    WDownload* row = Add(item);
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(item.local).size() > 100000, Long);
    QVERIFY(disk.Fill());
    QTRY_VERIFY_WITH_TIMEOUT(row->error == 3 && !pane->worker->running, Long);
    QVERIFY(row->errorIcon && !row->errorIcon->isHidden());
    QCOMPARE(row->errorIcon->toolTip(), QStringLiteral("Error %1 occurred while writing the file.")
                                            .arg(int(QFileDevice::ResourceError)));
    const QByteArray part = Read(item.local);
    QVERIFY(part.size() < remote.size());
    QVERIFY(part == remote.left(part.size()));

    pane->Reset();
    QTRY_VERIFY_WITH_TIMEOUT(row->error == 1 && !pane->worker->running, Long);
    QCOMPARE(row->errorIcon->toolTip(),
             QStringLiteral("There is not enough disk space to save the file."));
    QVERIFY(Read(item.local) == part);

    disk.Free();
    Faults("[]");
    QVERIFY(server->ClearRequests());
    pane->Reset();
    QTRY_VERIFY_WITH_TIMEOUT(Done(), Transfer);
    QCOMPARE(Query(ContentRequests().at(0), "bytes"), qint64(part.size()));
    QVERIFY(Read(item.local) == remote);
  }

  void nginx_data() {
    QTest::addColumn<bool>("playback");  // the playback downloader; else the list
    QTest::addColumn<bool>("partial");   // from a partial file of an earlier run; else cut
    QTest::newRow("list, cut by a restart") << false << false;
    QTest::newRow("list, from a partial file") << false << true;
    QTest::newRow("playback, cut by a restart") << true << false;
    QTest::newRow("playback, from a partial file") << true << true;
  }
  // The media served by nginx alone (standard byte ranges, no query): both downloaders
  // complete the item byte for byte, after nginx was stopped and started again in the
  // middle of the transfer, and from a partial file left by an earlier run.
  void nginx() {
    QFETCH(bool, playback);
    QFETCH(bool, partial);
    if (playback && qEnvironmentVariableIsEmpty("PULSE_SERVER"))
      TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    Item item;
    QVERIFY(MakeClipItem(&item));
    const QByteArray remote = Read(item.remote);
    if (partial) WriteLocal(item.local, remote.left(remote.size() / 3));
    const qint64 rate = 100000;  // bytes per second: the restart comes mid-transfer
    TestNginx web;
    if (!web.Start(PubDir(), rate)) TOVIMAR_SKIP(qPrintable(web.Why()));
    const QByteArray reference = qgetenv("TOVIMAR_CONTENT_HOST");
    qputenv("TOVIMAR_CONTENT_HOST", web.ContentHost().toUtf8());
    struct Restore {
      QByteArray value;
      ~Restore() { qputenv("TOVIMAR_CONTENT_HOST", value); }
    } restore{reference};

    std::unique_ptr<Rig> rig;
    if (playback) {
      rig = Play(item);
    } else {
      Open(200);
      QVERIFY(Add(item));
    }
    if (!partial) {
      QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(item.local).size() > remote.size() / 4, Long);
      web.Stop();
      QVERIFY(QFileInfo(item.local).size() < remote.size());
      QVERIFY2(web.Start(PubDir(), rate), qPrintable(web.Why()));
    }
    if (playback) {
      QTRY_VERIFY_WITH_TIMEOUT(
          rig->d->Loader()->Size() == remote.size() && !rig->d->Loader()->Running(), Long);
      rig->d->Stop();
      QTRY_COMPARE_WITH_TIMEOUT(rig->d->pending.load(), 0, Long);
      QCOMPARE(rig->error.count(), 0);
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(Done(), Long);
    }
    QVERIFY(Read(item.local) == remote);
  }

  // Failures that end an entry at once, without touching a file they must not touch.
  void failures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("course gone") << "gone" << 2 << "Error 0 occurred while opening the file.";
    QTest::newRow("relative folder")
        << "relative" << 2 << "Error 0 occurred while opening the file.";
    QTest::newRow("read-only folder")
        << "readonly" << 2 << "Error 5 occurred while opening the file.";
    QTest::newRow("first byte 9") << "version" << 581 << "";
    QTest::newRow("disk full") << "full" << 3 << "Error 4 occurred while writing the file.";
    QTest::newRow("no space") << "space" << 1 << "There is not enough disk space to save the file.";
    QTest::newRow("not on the server") << "missing" << 580 << "";
  }
  void failures() {
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QString, tooltip);
    Item item = MakeItem(100000, 3, kind != "missing");
    QByteArray cid = Cid;
    QByteArray before;
    QString readonly;
    if (kind == "gone") cid = Gone;
    if (kind == "relative") cid = Relative;
    if (kind == "readonly") cid = Locked;
    if (kind == "version") {
      before = QByteArray(500, 'v');
      before[0] = 9;
      WriteLocal(item.local, before);
    }
    if (kind == "full") QVERIFY(QFile::link("/dev/full", item.local));
    if (kind == "space") item.size = qint64(1) << 50;  // a petabyte: no volume has that
    if (kind == "readonly") {
      readonly = env->Scratch() + "/readonly";
      QDir().mkpath(readonly);
      QFile::setPermissions(readonly, QFile::ReadOwner | QFile::ExeOwner);
      QFile probe(readonly + "/probe");
      if (probe.open(QIODevice::WriteOnly)) {  // permissions do not bind this user
        probe.remove();
        readonly = "/proc/self";  // a folder nobody can create files in
      }
      QSqlQuery q;
      q.prepare("UPDATE courses SET path = ? WHERE cid = ?");
      q.addBindValue(readonly);
      q.addBindValue(Locked);
      QVERIFY(q.exec());
    }
    const Item after = MakeItem(1000);
    QVERIFY(Open(15000));
    pane->Pause(true, {});
    WDownload* row = pane->Insert(Lid, cid, item.mid, false, item.size, "failing");
    QVERIFY(row);
    QVERIFY(Add(after));
    pane->Pause(false, {});
    QTRY_COMPARE_WITH_TIMEOUT(row->error, code, Long);
    QTRY_VERIFY_WITH_TIMEOUT(pane->Rows() == 1 && !pane->worker->running, Long);  // moved on
    QCOMPARE(Read(after.local), Read(after.remote));
    QVERIFY(row->errorIcon && !row->errorIcon->isHidden());
    QCOMPARE(row->errorIcon->toolTip(), tooltip);
    QVERIFY(!pane->resetButton->isHidden());
    if (kind == "gone" || kind == "relative") {
      QVERIFY(!QFile::exists(item.local));
      QVERIFY(!QFile::exists(QDir::current().filePath(item.Name())));
      QVERIFY(!QFile::exists(QDir::current().filePath("course/" + item.Name())));
    }
    if (kind == "version") QCOMPARE(Read(item.local), before);
    if (kind == "full") {
      QCOMPARE(ContentRequests().size(), 2);  // no retry of a write failure
      QFile::remove(item.local);
    }
    if (kind == "readonly" && readonly != "/proc/self")
      QFile::setPermissions(readonly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // Answers that must not make the list ask again at full speed: a clean end short of the
  // total, a second 400 for the emptied file, and a chain of redirects. Each asks again
  // only after the pause.
  void noBusyLoop_data() {
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<qint64>("extra");  // bytes the row claims beyond the server's file
    QTest::addColumn<int>("requests");  // before the pause
    QTest::newRow("short clean end") << QByteArray("[]") << qint64(5000) << 1;
    QTest::newRow("400 after emptying")
        << QByteArray(R"([{"host": -1, "status": 400}])") << qint64(0) << 2;
    QTest::newRow("redirect chain")
        << QByteArray(R"([{"host": -1, "status": 302}])") << qint64(0) << 11;
  }
  void noBusyLoop() {
    QFETCH(QByteArray, plan);
    QFETCH(qint64, extra);
    QFETCH(int, requests);
    Faults(plan.constData());
    Item item = MakeItem(50000);
    WriteLocal(item.local, Read(item.remote).left(1000));
    item.size += extra;
    QVERIFY(Open(15000));
    WDownload* row = Add(item);
    QVERIFY(row);
    QCOMPARE(WaitRequests(requests), requests);
    QTest::qWait(1500);
    QCOMPARE(ContentRequests().size(), requests);
    QVERIFY(pane->worker->running);
    QCOMPARE(row->error, 0);
    // A stop during the pause ends the run with a report; the list moves again afterwards.
    pane->Pause(true, item.mid);
    QVERIFY(!pane->worker->running);
    QTRY_VERIFY_WITH_TIMEOUT(row->error < 0, Long);
    Faults("[]");
    pane->Pause(false, {});
    QCOMPARE(WaitRequests(1), 1);
  }

  // Content hosts that send without end: an error page, a redirect's body, a file whose
  // length says 2^40. The worker keeps none of it in memory: an error body ends with its
  // status (the host stops at Hostile::SafetyBytes), a length that does not fit is a failed
  // attempt asked again after the pause.
  void hostileHost_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("code");  // the row's error state at the end; 0: still running
    QTest::newRow("404 without end") << QByteArray("404 Not Found") << qint64(-1) << 404;
    QTest::newRow("200, length 2^40") << QByteArray("200 OK") << (qint64(1) << 40) << 0;
  }
  void hostileHost() {
    QFETCH(QByteArray, status);
    QFETCH(qint64, length);
    QFETCH(int, code);
    Hostile hostile(false);
    QVERIFY(hostile.Listen());
    Hostile::Script script;
    script.status = status;
    script.mode = Hostile::Endless;
    script.length = length;
    script.body = QByteArray(64 << 10, char(3));  // a header version first, as a file's
    hostile.Set(script);
    PointAt content("TOVIMAR_CONTENT_HOST", "127.0.%1.1:" + QByteArray::number(hostile.Port()));
    const Item item = MakeItem(50000);
    QVERIFY(Open());
    const Figures figures(hostile);
    WDownload* row = Add(item);
    QVERIFY(row);
    if (code)
      QTRY_COMPARE_WITH_TIMEOUT(row->error, code, Long);
    else {  // refused at its first bytes; the next plain attempt is two pauses away
      QTRY_VERIFY_WITH_TIMEOUT(hostile.Requests() >= 1, Long);
      QTest::qWait(1000);
    }
    const qint64 grown = figures.Report();
    QVERIFY2(grown < Figures::BoundMb, qPrintable(QStringLiteral("+%1 MiB").arg(grown)));
    QCOMPARE(QFileInfo(item.local).size(), qint64(0));  // nothing of it written
    QCOMPARE(row->error, code);
  }

  // The pause between failed requests is 15 s on the real clock, the scheme alternating.
  void retryEvery15s() {
    Faults(R"([{"host": -1, "cut": 0, "times": 1}])");
    const Item item = MakeItem(20000);
    QVERIFY(Open(15000));
    QVERIFY(Add(item));
    QTRY_VERIFY_WITH_TIMEOUT(Done(), Transfer);
    const QJsonArray all = ContentRequests();
    const QJsonArray requests = Attempts(all);
    QVERIFY2(requests.size() == 2, Summary(all).constData());
    const qint64 gap = qint64(requests.at(1).toObject().value("ms").toDouble() -
                              requests.at(0).toObject().value("ms").toDouble());
    QVERIFY2(gap >= 14900, qPrintable(QString::number(gap)));
    QCOMPARE(Scheme(requests.at(1)), QString("https"));
    QCOMPARE(Query(requests.at(1), "r"), 1);
    QCOMPARE(Read(item.local), Read(item.remote));
  }

  // Leaving while the worker waits or transfers ends its thread cleanly.
  void destroyWhileRunning_data() {
    QTest::addColumn<QByteArray>("plan");
    QTest::newRow("retry pause") << QByteArray(R"([{"host": -1, "cut": 0}])");
    QTest::newRow("stalled transfer") << QByteArray(R"([{"host": -1, "stall": true}])");
  }
  void destroyWhileRunning() {
    QFETCH(QByteArray, plan);
    Faults(plan.constData());
    QVERIFY(Open(15000));
    QVERIFY(Add(MakeItem(20000)));
    QCOMPARE(WaitRequests(1), 1);
    QTest::qWait(200);
    QCOMPARE(ContentRequests().size(), 1);  // waiting in the pause, or in the stalled transfer
    SDownloader* worker = pane->worker;
    QVERIFY(worker->isRunning());
    pane.reset();  // must return, with the thread ended
  }

  // The pane's texts and the Pause/Download button.
  void pauseButton() {
    Faults(R"([{"host": -1, "stall": true}])");
    QVERIFY(Open());
    QVERIFY(Add(MakeItem(20000)));
    QVERIFY(pane->worker->running);
    pane->pauseButton->click();
    QVERIFY(pane->paused);
    QTRY_VERIFY_WITH_TIMEOUT(!pane->worker->running, Long);
    pane->pauseButton->click();
    QVERIFY(!pane->paused);
    QVERIFY(pane->worker->running);
    QCOMPARE(pane->title->text(), QString("Download List"));
    QVERIFY(pane->empty->text().contains("The download list is empty."));
  }
};

int main(int argc, char* argv[]) {
  qputenv("TZ", Zone);
  tzset();
  TestEnv testEnv;
  env = &testEnv;
  TestServer testServer;
  server = &testServer;
  QApplication app(argc, argv);
  if (!testServer.Serve(WritePublisher(), Publisher,
                        {QStringLiteral("--state"), testEnv.Scratch() + "/server.db"}))
    return 1;
  InitResources();
  app.setApplicationName(QStringLiteral("Tovimar"));
  Build::InstallCa();
  if (!Library::Open()) return 1;
  Library::Prepare();
  CONFS = new Configs;
  CONFS->Load();
  CONFS->ltr = true;
  QTranslator english;
  if (!InstallEnglish(app, english)) return 1;
  TstDownloads test;
  return testEnv.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_downloads.moc"
