// The reference server under load and abuse, on loopback only and bounded in time: slow
// clients against the course server and the content hosts while another client keeps being
// answered, 500 connections at once beside a new client, memory over 20 s of requests,
// activation codes guessed by one address and by many, and licences trying to fill the
// disk. Each case runs a server of its own; clients come from addresses of 127.0.0.0/8.
#include "tests/harness/RawHttp.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestServer.h"
#include "tests/server/ServerTestKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString Pub = QStringLiteral("5f1a0c3e9b7d24a6c8e0f213");
const QByteArray Lid = QByteArray::fromHex("0a0000000000000000000001");
const QByteArray Lid2 = QByteArray::fromHex("0a0000000000000000000002");
const QByteArray Access = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray Cid = QByteArray::fromHex("0c0000000000000000000001");
const QString Media = QStringLiteral("0d0000000000000000000001");
const QByteArray Code = "DEMO-2026-TOVI";
constexpr qint64 Stamp = 1765000000000;
constexpr int MediaBytes = 4096;
constexpr int AnswerWithinMs = 1000;  // what a client kept being answered within

// Whether the server has closed the socket (or reset it); what it sent is read and dropped.
bool ServerClosed(int sock) {
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(sock, buf, sizeof(buf), MSG_DONTWAIT)) > 0) {
  }
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EINPROGRESS && errno != ENOTCONN);
}

}  // namespace

class LoadTest : public QObject {
  Q_OBJECT

 public:
  explicit LoadTest(TestEnv& env) : env(env) {}

 private slots:
  void initTestCase();
  void slowClients();
  void manyConnections();
  void memoryUnderLoad();
  void guessedCodes();
  void diskFilling();

 private:
  bool Start(TestServer& server, const QString& name, const QStringList& extra = {}) {
    const QString db = env.Scratch() + '/' + name + QStringLiteral(".db");
    QFile::remove(db);
    if (server.Start(pub, QStringList{"--state", db} + extra)) return true;
    qWarning("%s", qPrintable(server.Output()));
    return false;
  }
  QByteArray MediaTarget() const {
    return ('/' + Hex(Lid) + '/' + Hex(Access) + '/' + Hex(Cid) + '/' + Media +
            QStringLiteral(".qorv?bytes=0&r=0&f=3&v=33"))
        .toLatin1();
  }
  QByteArray Api() const { return "/?p=2&v=33&u=" + Pub.toLatin1(); }
  QByteArray SyncBody() const { return QByteArray("\x0b\x02") + Lid + Cid + Be64(Stamp); }

  TestEnv& env;
  QString pub;
};

void LoadTest::initTestCase() {
  pub = env.Scratch() + QStringLiteral("/pub");
  QByteArray media(MediaBytes, 'm');
  media[0] = 3;
  const QJsonArray data{QJsonObject{{"type", "vid"},
                                    {"stat", 1},
                                    {"_id", Media},
                                    {"name", "Intro"},
                                    {"size", QJsonArray{MediaBytes, 0}},
                                    {"cdn", QJsonArray{5, 0}}}};
  const QJsonObject json{
      {"publisher", Pub},
      {"update", "30-33"},
      {"licences", QJsonArray{QJsonObject{{"lid", Hex(Lid)},
                                          {"access", Hex(Access)},
                                          {"code", QString::fromLatin1(Code)},
                                          {"info", QJsonObject{{"name", "Demo"}}},
                                          {"courses", QJsonArray{Hex(Cid)}}},
                              QJsonObject{{"lid", Hex(Lid2)},
                                          {"access", Hex(Access)},
                                          {"courses", QJsonArray{Hex(Cid)}}}}},
      {"courses", QJsonArray{QJsonObject{{"cid", Hex(Cid)},
                                         {"sync", Stamp},
                                         {"info", QJsonObject{{"name", "Course"}}},
                                         {"data", data}}}}};
  QVERIFY(WriteFile(pub + QStringLiteral("/publisher.json"), QJsonDocument(json).toJson()));
  QVERIFY(WriteFile(
      pub + QStringLiteral("/media/") + Hex(Cid) + '/' + Media + QStringLiteral(".qorv"), media));
}

// 160 clients of four addresses on each of the course server and a content host, each
// sending a byte every 2 s of a TLS handshake or a request head, hold no slot past the head
// deadline (here 4 s), and meanwhile a client of another address is answered on either,
// on a new connection each time, within 1 s.
void LoadTest::slowClients() {
  TestServer server;
  QVERIFY(Start(server, QStringLiteral("slow"), {"--head-timeout", "4"}));
  constexpr int Addresses = 4, PerAddress = 40, StepMs = 2000, RunMs = 7500;
  struct Slow {
    int sock;
    bool closed;
  };
  std::vector<Slow> slow;
  for (int a = 0; a < Addresses; ++a)
    for (int i = 0; i < PerAddress; ++i) {
      for (bool course : {true, false}) {
        const int s = ConnectFrom(RawHttp::Loopback(0, 0, 1),
                                  course ? server.CoursePort() : server.ContentPort(),
                                  RawHttp::Loopback(1, course ? 1 : 2, a + 1));
        QVERIFY(s >= 0);
        slow.push_back({s, false});
      }
    }
  QTest::qWait(200);  // connected
  const QByteArray tlsStart = QByteArray::fromHex("1603010200");
  const QByteArray headStart = "GET / HTTP/1.1\r\nHost: a\r\nX-Slow: ";
  for (size_t i = 0; i < slow.size(); ++i) {
    const QByteArray& first = i % 2 == 0 ? tlsStart : headStart;
    ::send(slow[i].sock, first.constData(), size_t(first.size()), MSG_NOSIGNAL);
  }
  QElapsedTimer t;
  t.start();
  qint64 nextByte = StepMs;
  qint64 worst = 0;
  int probes = 0;
  RawHttp::Answer failed;
  while (t.elapsed() < RunMs) {
    if (t.elapsed() >= nextByte) {
      for (Slow& s : slow)
        if (!s.closed) ::send(s.sock, "x", 1, MSG_NOSIGNAL);
      nextByte += StepMs;
    }
    for (bool course : {true, false}) {
      RawHttp probe(QStringLiteral("127.0.0.1"),
                    course ? server.CoursePort() : server.ContentPort(), course,
                    RawHttp::Loopback(2, 0, 1));
      QElapsedTimer p;
      p.start();
      const RawHttp::Answer a =
          course ? probe.Request("POST", Api(), SyncBody()) : probe.Request("GET", MediaTarget());
      worst = std::max(worst, p.elapsed());
      ++probes;
      if (a.status != 200) failed = a;
    }
    QTest::qWait(250);
  }
  int open = 0;
  for (Slow& s : slow) {
    if (!ServerClosed(s.sock)) ++open;
    ::close(s.sock);
  }
  qInfo(
      "%d probes among %d slow clients: slowest answered in %lld ms; %d slow ones still open "
      "after %d ms",
      probes, int(slow.size()), worst, open, RunMs);
  QVERIFY2(failed.status == 0 && failed.head.isEmpty(), failed.head.constData());
  QVERIFY2(worst < AnswerWithinMs, qPrintable(QString::number(worst)));
  QCOMPARE(open, 0);
  QCOMPARE(server.Stop(), 0);
}

// 500 connections of ten addresses ask a content host at once and are all answered, and
// while they are kept alive a new client is answered on the content host and the course
// server within 1 s.
void LoadTest::manyConnections() {
  TestServer server;
  QVERIFY(Start(server, QStringLiteral("many"), {"--idle-timeout", "30"}));
  constexpr int Connections = 500, Addresses = 10;
  const QByteArray request = "GET " + MediaTarget() + " HTTP/1.1\r\nHost: a\r\n\r\n";
  std::vector<int> socks;
  std::vector<QByteArray> got(Connections);
  enum { Connecting, Asked, Done };
  std::vector<int> stage(Connections, Connecting);
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < Connections; ++i) {
    const int s = ConnectFrom(RawHttp::Loopback(0, 3, 1), server.ContentPort(),
                              RawHttp::Loopback(3, 0, 1 + i % Addresses));
    QVERIFY(s >= 0);
    socks.push_back(s);
  }
  // Sends each request once its connection is up and reads every answer whole.
  const auto whole = [](const QByteArray& in) {
    const int head = in.indexOf("\r\n\r\n");
    return head > 0 && in.size() - head - 4 >= MediaBytes;
  };
  int done = 0, ok = 0;
  qint64 lastAnswer = 0;
  std::vector<pollfd> fds(Connections);
  while (done < Connections && t.elapsed() < 30000) {
    for (int i = 0; i < Connections; ++i)
      fds[size_t(i)] = {stage[size_t(i)] == Done ? -1 : socks[size_t(i)],
                        short(stage[size_t(i)] == Connecting ? POLLOUT : POLLIN), 0};
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (int i = 0; i < Connections; ++i) {
      if (!fds[size_t(i)].revents) continue;
      const int s = socks[size_t(i)];
      if (stage[size_t(i)] == Connecting) {
        if (::send(s, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size())
          stage[size_t(i)] = Asked;
        else
          stage[size_t(i)] = Done, ++done;
        continue;
      }
      char buf[65536];
      const ssize_t n = ::recv(s, buf, sizeof(buf), 0);
      if (n > 0) got[size_t(i)].append(buf, int(n));
      if (n <= 0 || whole(got[size_t(i)])) {
        stage[size_t(i)] = Done;
        ++done;
        if (whole(got[size_t(i)]) && got[size_t(i)].startsWith("HTTP/1.1 200")) ++ok;
        lastAnswer = t.elapsed();
      }
    }
  }
  // All 500 are open and idle now: a new client on each server.
  qint64 content = -1, course = -1;
  int contentStatus = 0, courseStatus = 0;
  {
    QElapsedTimer p;
    p.start();
    RawHttp c(QStringLiteral("127.0.3.1"), server.ContentPort(), false, RawHttp::Loopback(4, 0, 1));
    contentStatus = c.Request("GET", MediaTarget()).status;
    content = p.elapsed();
    p.restart();
    RawHttp s(QStringLiteral("127.0.0.1"), server.CoursePort(), true, RawHttp::Loopback(4, 0, 1));
    courseStatus = s.Request("POST", Api(), SyncBody()).status;
    course = p.elapsed();
  }
  const qint64 threads = ProcStatus(server.Pid(), "Threads");
  for (int s : socks) ::close(s);
  qInfo(
      "%d connections: %d answered 200 within %lld ms (%lld a second); server threads %lld; "
      "a new client then: content %lld ms, course %lld ms",
      Connections, ok, lastAnswer, lastAnswer > 0 ? ok * 1000 / lastAnswer : 0, threads, content,
      course);
  QCOMPARE(ok, Connections);
  QCOMPARE(contentStatus, 200);
  QCOMPARE(courseStatus, 200);
  QVERIFY2(content < AnswerWithinMs, qPrintable(QString::number(content)));
  QVERIFY2(course < AnswerWithinMs, qPrintable(QString::number(course)));
  QCOMPARE(server.Stop(), 0);
}

// 20 s of requests on kept-alive connections (POSTs with 4 KiB bodies, which the request log
// of the test harness keeps, media GETs, course synchronisations over TLS) leave the
// server's memory less than 20 MB above where it started.
void LoadTest::memoryUnderLoad() {
  TestServer server;
  QVERIFY(Start(server, QStringLiteral("memory")));
  constexpr int RunMs = 20000;
  constexpr qint64 GrowthKb = 20 * 1024;
  const qint64 before = ProcStatus(server.Pid(), "VmRSS");
  QVERIFY(before > 0);
  std::atomic<bool> stop{false};
  std::atomic<qint64> requests{0}, failures{0};
  const QByteArray body(4096, 'b');
  const QByteArray api = Api(), media = MediaTarget(), sync = SyncBody() + QByteArray(1024, 's');
  std::vector<std::thread> clients;
  for (int kind = 0; kind < 3; ++kind)
    clients.emplace_back([&, kind] {
      const bool course = kind == 2;
      RawHttp c(course ? QStringLiteral("127.0.0.1") : QStringLiteral("127.0.%1.1").arg(kind + 1),
                course ? server.CoursePort() : server.ContentPort(), course,
                RawHttp::Loopback(5, 0, kind + 1));
      while (!stop) {
        const RawHttp::Answer a = kind == 0   ? c.Request("POST", "/log-me", body)
                                  : kind == 1 ? c.Request("GET", media)
                                              : c.Request("POST", api, sync);
        ++requests;
        if (a.status == 0) ++failures;
      }
    });
  QElapsedTimer t;
  t.start();
  qint64 peak = before;
  QByteArray curve;  // kB at each 2 s
  while (t.elapsed() < RunMs) {
    QThread::msleep(500);
    const qint64 now = ProcStatus(server.Pid(), "VmRSS");
    peak = std::max(peak, now);
    if (t.elapsed() / 2000 > curve.count(' ')) curve += ' ' + QByteArray::number(now);
  }
  stop = true;
  for (auto& c : clients) c.join();
  const qint64 after = ProcStatus(server.Pid(), "VmRSS");
  qInfo(
      "%lld requests in %d s (%lld a second), %lld failed; memory %lld kB before, %lld kB "
      "after, peak %lld kB; every 2 s:%s",
      requests.load(), RunMs / 1000, requests.load() * 1000 / RunMs, failures.load(), before, after,
      peak, curve.constData());
  QCOMPARE(failures.load(), qint64(0));
#ifndef TOVIMAR_SANITIZED
  QVERIFY2(peak - before < GrowthKb, qPrintable(QString::number(peak - before)));
#else
  Q_UNUSED(GrowthKb)
#endif
  QCOMPARE(server.Stop(), 0);
}

// One address guessing codes as fast as it can gets ten answers, then 429 with Retry-After
// for everything until its lock-out (here 3 s) is over, the right code included; another
// address activates meanwhile. Misses of one code prefix from many addresses lock that
// prefix for everyone.
void LoadTest::guessedCodes() {
  TestServer server;
  QVERIFY(Start(server, QStringLiteral("codes"),
                {"--activation-lockout", "3", "--activation-prefix-misses", "20"}));
  const quint32 attacker = RawHttp::Loopback(6, 0, 1);
  constexpr int Threads = 6, Each = 5;
  std::atomic<int> missed{0}, refused{0}, other{0};
  std::atomic<int> retryAfter{0};
  QElapsedTimer t;
  t.start();
  std::vector<std::thread> guessers;
  for (int g = 0; g < Threads; ++g)
    guessers.emplace_back([&, g] {
      RawHttp c(QStringLiteral("127.0.0.1"), server.CoursePort(), true, attacker);
      for (int i = 0; i < Each; ++i) {
        // A prefix of its own each time: only the address's limit applies.
        const QByteArray code = QByteArray::number(g * Each + i).rightJustified(4, 'Q') + "-GUESS";
        const RawHttp::Answer a = c.Request("POST", Api(), QByteArray("\x0c\x02") + code);
        if (a.status == 404) {
          ++missed;
        } else if (a.status == 429) {
          ++refused;
          retryAfter = a.Header("Retry-After").toInt();
        } else {
          ++other;
        }
      }
    });
  for (auto& g : guessers) g.join();
  const qint64 guessing = t.elapsed();
  const auto activate = [&](quint32 from) {
    RawHttp c(QStringLiteral("127.0.0.1"), server.CoursePort(), true, from);
    return c.Request("POST", Api(), QByteArray("\x0c\x02") + Code);
  };
  const RawHttp::Answer locked = activate(attacker);
  const RawHttp::Answer elsewhere = activate(RawHttp::Loopback(6, 0, 2));
  qInfo(
      "%d guesses from one address in %lld ms: %d answered 404, %d refused with 429 "
      "(Retry-After %d)",
      Threads * Each, guessing, missed.load(), refused.load(), retryAfter.load());
  QCOMPARE(missed.load(), 10);
  QCOMPARE(refused.load(), Threads * Each - 10);
  QCOMPARE(other.load(), 0);
  QVERIFY(retryAfter > 0 && retryAfter <= 3);
  QCOMPARE(locked.status, 429);
  QVERIFY(locked.Header("Retry-After").toInt() > 0);
  QCOMPARE(elsewhere.status, 200);
  QCOMPARE(QJsonDocument::fromJson(elsewhere.body)["lcn"]["lid"].toString(), Hex(Lid));
  QTest::qWait(3500);
  QCOMPARE(activate(attacker).status, 200);

  // Seven addresses, three misses each, all of the prefix "demo": the 21st miss locks it.
  int prefixRefused = 0;
  for (int a = 0; a < 7; ++a) {
    RawHttp c(QStringLiteral("127.0.0.1"), server.CoursePort(), true,
              RawHttp::Loopback(7, 0, a + 1));
    for (int i = 0; i < 3; ++i)
      if (c.Request("POST", Api(),
                    "\x0c\x02"
                    "DEMO-GUESS-" +
                        QByteArray::number(a * 3 + i))
              .status == 429)
        ++prefixRefused;
  }
  QCOMPARE(prefixRefused, 1);
  const RawHttp::Answer prefixLocked = activate(RawHttp::Loopback(7, 1, 1));
  QCOMPARE(prefixLocked.status, 429);
  QCOMPARE(server.Stop(), 0);
}

// A licence sending big uploads as fast as it can: bodies of no upload's shape are refused
// and store nothing, records of the largest shape stop at the licence's rate, and a quota
// stops them for good.
void LoadTest::diskFilling() {
  TestServer server;
  QVERIFY(Start(server, QStringLiteral("disk")));
  const QString db = env.Scratch() + QStringLiteral("/disk.db");
  const qint64 before = QFileInfo(db).size();
  RawHttp c(QStringLiteral("127.0.0.1"), server.CoursePort(), true, RawHttp::Loopback(8, 0, 1));
  const QByteArray head = QByteArray("\x6e\x02") + Lid + Cid;
  const QByteArray item = QByteArray::fromHex(Media.toLatin1());
  // Under the other licence, so that the first one's rate is whole for the records below.
  const QByteArray huge =
      QByteArray("\x6e\x02") + Lid2 + Cid + item + QByteArray((1 << 20) - 200, '\x01');
  const QByteArray largest = head + item + QByteArray::fromHex("00000001").repeated(4096);
  QElapsedTimer t;
  t.start();
  int hugeRefused = 0, hugeSent = 0;
  while (t.elapsed() < 2000) {
    ++hugeSent;
    const int status = c.Request("POST", Api(), huge).status;
    if (status == 400 || status == 429) ++hugeRefused;
  }
  const qint64 afterHuge = QFileInfo(db).size();
  int stored = 0, limited = 0, sent = 0;
  t.restart();
  while (t.elapsed() < 2000) {
    ++sent;
    const int status = c.Request("POST", Api(), largest).status;
    if (status == 200) ++stored;
    if (status == 429) ++limited;
  }
  const qint64 afterLargest = QFileInfo(db).size();
  QCOMPARE(server.Stop(), 0);
  qInfo(
      "1 MiB uploads for 2 s: %d of %d refused (400, then 429), state file %lld -> %lld bytes; "
      "largest records "
      "for 2 s: %d stored, %d refused with 429 of %d, state file %lld bytes",
      hugeRefused, hugeSent, before, afterHuge, stored, limited, sent, afterLargest);
  QCOMPARE(hugeRefused, hugeSent);
  QVERIFY2(afterHuge - before < 64 * 1024, qPrintable(QString::number(afterHuge - before)));
  QVERIFY2(stored >= 120 && stored <= 125, qPrintable(QString::number(stored)));
  QCOMPARE(limited, sent - stored);

  // A quota of 1 MB per licence, no rate limit: it fills, then 413, and the other licence
  // still stores.
  QVERIFY(
      Start(server, QStringLiteral("quota"), {"--quota-bytes", "1000000", "--upload-burst", "0"}));
  RawHttp q(QStringLiteral("127.0.0.1"), server.CoursePort(), true, RawHttp::Loopback(8, 0, 2));
  int kept = 0, status = 0;
  for (int i = 0; i < 200 && (status = q.Request("POST", Api(), largest).status) == 200; ++i)
    ++kept;
  QCOMPARE(status, 413);
  QCOMPARE(kept, int(1000000 / largest.size()));
  QCOMPARE(q.Request("POST", Api(), largest).status, 413);
  QCOMPARE(q.Request("POST", Api(),
                     QByteArray("\x6e\x02") + Lid2 + Cid + item + QByteArray::fromHex("00000001"))
               .status,
           200);
  qInfo("quota of 1000000 bytes: %d records of %d bytes stored, then 413", kept,
        int(largest.size()));
  QCOMPARE(server.Stop(), 0);
}

int main(int argc, char** argv) {
  TestEnv env;
  QCoreApplication app(argc, argv);
  LoadTest test(env);
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "LoadTest.moc"
