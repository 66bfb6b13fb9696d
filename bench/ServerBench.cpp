// tovimar-server-bench: requests a second and latency percentiles of the reference server,
// directly and through the publisher's nginx in front (server/deploy/tovimar-nginx.conf), on
// loopback: course synchronisations and update checks over TLS, media files from the
// content hosts, on kept-alive connections, with several clients at once and with one.
//
//   tovimar-server-bench [--seconds S] [--clients N] [--server PATH] [--media BYTES]
//
// --server runs another build of the server (one that takes only the basic options).
#include "tests/harness/RawHttp.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestNginx.h"
#include "tests/harness/TestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const QString Pub = QStringLiteral("5f1a0c3e9b7d24a6c8e0f213");
const QByteArray Lid = QByteArray::fromHex("0a0000000000000000000001");
const QByteArray Access = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray Cid = QByteArray::fromHex("0c0000000000000000000001");
const QString Media = QStringLiteral("0d0000000000000000000001");

QString Hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

struct Target {
  QString host;
  int port = 0;
  bool tls = false;
  QByteArray method;
  QByteArray path;
  QByteArray body;
};

// Runs `clients` threads, each on one kept-alive connection, for ms; prints one line.
void Measure(const char* what, const Target& t, int clients, int ms) {
  std::atomic<bool> stop{false};
  std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
  std::atomic<long> failed{0};
  std::vector<std::thread> threads;
  QElapsedTimer wall;
  wall.start();
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      RawHttp http(t.host, t.port, t.tls, RawHttp::Loopback(20, c / 250, 1 + c % 250));
      auto& mine = latencies[size_t(c)];
      while (!stop) {
        QElapsedTimer one;
        one.start();
        const RawHttp::Answer a = http.Request(t.method, t.path, t.body);
        if (a.status != 200) {
          ++failed;
          continue;
        }
        mine.push_back(one.nsecsElapsed() / 1e6);
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  stop = true;
  for (auto& th : threads) th.join();
  const double seconds = wall.elapsed() / 1000.0;
  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  const auto at = [&](double q) {
    return all.empty() ? 0.0 : all[std::min(all.size() - 1, size_t(q * all.size()))];
  };
  std::printf("%-34s %7d %10.0f %9.2f %9.2f %9.2f %7ld\n", what, clients, all.size() / seconds,
              at(0.5), at(0.99), all.empty() ? 0.0 : all.back(), failed.load());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TestEnv env;
  QCoreApplication app(argc, argv);
  int seconds = 5, clients = 8, mediaBytes = 65536;
  QString program = QStringLiteral(TOVIMAR_SERVER_BIN);
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--seconds"))
      seconds = args[i + 1].toInt();
    else if (args[i] == QLatin1String("--clients"))
      clients = args[i + 1].toInt();
    else if (args[i] == QLatin1String("--server"))
      program = args[i + 1];
    else if (args[i] == QLatin1String("--media"))
      mediaBytes = args[i + 1].toInt();
  }

  const QString pub = env.Scratch() + QStringLiteral("/pub");
  QDir().mkpath(pub + QStringLiteral("/media/") + Hex(Cid));
  QByteArray media(mediaBytes, 'm');
  media[0] = 3;
  QFile m(pub + QStringLiteral("/media/") + Hex(Cid) + '/' + Media + QStringLiteral(".qorv"));
  if (!m.open(QIODevice::WriteOnly) || m.write(media) != media.size()) return 1;
  m.close();
  TestServer::WritePublisherJson(
      pub, Pub,
      QJsonArray{QJsonObject{
          {"lid", Hex(Lid)}, {"access", Hex(Access)}, {"courses", QJsonArray{Hex(Cid)}}}},
      QJsonArray{QJsonObject{{"cid", Hex(Cid)},
                             {"sync", 1},
                             {"info", QJsonObject{{"name", "Course"}}},
                             {"data", QJsonArray{}}}});

  QProcess server;
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.start(program, {"--publisher", pub, "--cert", TestServer::CertFile(), "--key",
                         TestServer::KeyFile(), "--state", env.Scratch() + "/bench.db"});
  if (!server.waitForStarted() || !server.waitForReadyRead(30000)) return 1;
  const QRegularExpressionMatch ready =
      QRegularExpression(QStringLiteral("course=(\\d+) content=(\\d+)"))
          .match(QString::fromLatin1(server.readLine()));
  if (!ready.hasMatch()) return 1;
  const int course = ready.captured(1).toInt(), content = ready.captured(2).toInt();
  TestNginx nginx;
  const bool front = nginx.StartFront(pub, course);
  if (!front) std::fprintf(stderr, "no nginx in front: %s\n", qPrintable(nginx.Why()));
  const int nginxCourse = nginx.CourseHost().section(':', 1).toInt();
  const int nginxMedia = nginx.ContentHost().section(':', 1).toInt();

  QByteArray stamp(8, 0);
  qToBigEndian<qint64>(1, stamp.data());
  const QByteArray api = "/?p=2&v=33&u=" + Pub.toLatin1();
  const QByteArray sync = QByteArray("\x0b\x02") + Lid + Cid + stamp;
  const QByteArray file = ('/' + Hex(Lid) + '/' + Hex(Access) + '/' + Hex(Cid) + '/' + Media +
                           QStringLiteral(".qorv?bytes=0&r=0&f=3&v=33"))
                              .toLatin1();
  const int ms = seconds * 1000;
  std::printf("%d-byte media file, %d s per line, kept-alive connections, loopback\n", mediaBytes,
              seconds);
  std::printf("%-34s %7s %10s %9s %9s %9s %7s\n", "", "clients", "req/s", "p50 ms", "p99 ms",
              "max ms", "failed");
  // The update check stands for the API through nginx: POSTs to "/" are held to 5 a second
  // per address there (limit_req), which a benchmark would only measure as refusals.
  const QByteArray update = "/player/?p=2&v=33&u=" + Pub.toLatin1();
  for (int n : {clients, 1}) {
    Measure("course sync, TLS, direct", {"127.0.0.1", course, true, "POST", api, sync}, n, ms);
    Measure("course update, TLS, direct", {"127.0.0.1", course, true, "GET", update, {}}, n, ms);
    if (front)
      Measure("course update, TLS, through nginx",
              {"127.0.0.1", nginxCourse, true, "GET", update, {}}, n, ms);
    Measure("media, HTTP, direct", {"127.0.1.1", content, false, "GET", file, {}}, n, ms);
    if (front)
      Measure("media, HTTP, nginx", {"127.0.1.1", nginxMedia, false, "GET", file, {}}, n, ms);
  }
  nginx.Stop();
  server.terminate();
  server.waitForFinished(15000);
  return env.Finish(0);
}
