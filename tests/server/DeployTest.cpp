// The publisher's deployment of docs/serving-course-server.md: the guide shows the repository's
// nginx configuration and systemd unit as they are; the unit passes systemd's checks and
// its command line starts the server; nginx in front hands the server each client's own
// address, by which activation attempts are limited.
#include "tests/harness/RawHttp.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestNginx.h"
#include "tests/harness/TestServer.h"
#include "tests/server/ServerTestKit.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QString Pub = QStringLiteral("5f1a0c3e9b7d24a6c8e0f213");
const QByteArray Lid = QByteArray::fromHex("0a0000000000000000000001");
const QByteArray Cid = QByteArray::fromHex("0c0000000000000000000001");
const QByteArray Code = "DEPLOY-CODE-0001";

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Source(const char* path) { return QStringLiteral(TOVIMAR_SOURCE_DIR "/") + path; }

}  // namespace

class DeployTest : public QObject {
  Q_OBJECT

 public:
  explicit DeployTest(TestEnv& env) : env(env) {}

 private slots:
  void initTestCase();
  void guideShowsTheFiles_data();
  void guideShowsTheFiles();
  void unitChecks();
  void unitCommandLine();
  void clientAddressThroughNginx();

 private:
  TestEnv& env;
  QString pub;
};

void DeployTest::initTestCase() {
  pub = env.Scratch() + QStringLiteral("/pub");
  const QJsonObject licence{{"lid", Hex(Lid)},
                            {"access", "00112233445566778899aabbccddeeff"},
                            {"code", QString::fromLatin1(Code)},
                            {"courses", QJsonArray{Hex(Cid)}}};
  const QJsonObject course{{"cid", Hex(Cid)},
                           {"sync", 1},
                           {"info", QJsonObject{{"name", "Course"}}},
                           {"data", QJsonArray{}}};
  QVERIFY(WriteFile(pub + QStringLiteral("/publisher.json"), "{}"));
  TestServer::WritePublisherJson(pub, Pub, QJsonArray{licence}, QJsonArray{course});
}

void DeployTest::guideShowsTheFiles_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QByteArray>("fence");
  QTest::newRow("nginx") << "server/deploy/tovimar-nginx.conf" << QByteArray("```nginx\n");
  QTest::newRow("systemd") << "server/deploy/tovimar-server.service" << QByteArray("```ini\n");
}

// What the guide tells a publisher to copy is what the tests run.
void DeployTest::guideShowsTheFiles() {
  QFETCH(QString, file);
  QFETCH(QByteArray, fence);
  const QByteArray content = Read(Source(file.toLatin1().constData()));
  QVERIFY(!content.isEmpty());
  const QByteArray guide = Read(Source("docs/serving-course-server.md"));
  QVERIFY2(guide.contains(fence + content + "```\n"),
           qPrintable(file + QStringLiteral(" differs from its copy in the guide")));
}

// systemd reads the unit without a complaint and rates its exposure low.
void DeployTest::unitChecks() {
  const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
  if (analyze.isEmpty()) TOVIMAR_SKIP("needs systemd-analyze");
  // verify wants the program to exist: the built one stands in for the installed one.
  const QString unit = env.Scratch() + QStringLiteral("/tovimar-server.service");
  QVERIFY(WriteFile(unit, Read(Source("server/deploy/tovimar-server.service"))
                              .replace("/usr/local/bin/tovimar-server", TOVIMAR_SERVER_BIN)));
  QProcess verify;
  verify.start(analyze, {QStringLiteral("verify"), unit});
  QVERIFY(verify.waitForFinished(60000));
  const QByteArray said = verify.readAllStandardError() + verify.readAllStandardOutput();
  QCOMPARE(verify.exitCode(), 0);
  QVERIFY2(said.trimmed().isEmpty(), said.constData());
  QProcess security;
  security.start(analyze, {QStringLiteral("security"), QStringLiteral("--offline=true"), unit});
  QVERIFY(security.waitForFinished(60000));
  const QByteArray out = security.readAllStandardOutput();
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Overall exposure level for \\S+: ([0-9.]+)"))
          .match(QString::fromUtf8(out));
  QVERIFY2(m.hasMatch(), out.right(500).constData());
  QVERIFY2(m.captured(1).toDouble() <= 2.0, qPrintable(m.captured(0)));
}

// The unit's command line, with systemd's specifiers filled in as systemd fills them, its
// ports left to the system and the folder in place of /srv/tovimar, starts a server without
// a control endpoint, which SIGTERM ends cleanly.
void DeployTest::unitCommandLine() {
  const QByteArray unit = Read(Source("server/deploy/tovimar-server.service"));
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^ExecStart=(.*)$"), QRegularExpression::MultilineOption)
          .match(QString::fromUtf8(unit));
  QVERIFY(m.hasMatch());
  const QString credentials = env.Scratch() + QStringLiteral("/credentials");
  const QString state = env.Scratch() + QStringLiteral("/state");
  QVERIFY(WriteFile(credentials + QStringLiteral("/cert.pem"), Read(TestServer::CertFile())));
  QVERIFY(WriteFile(credentials + QStringLiteral("/key.pem"), Read(TestServer::KeyFile())));
  QVERIFY(QDir().mkpath(state + QStringLiteral("/tovimar-server")));
  QStringList args = m.captured(1)
                         .replace(QStringLiteral("%d"), credentials)
                         .replace(QStringLiteral("%S"), state)
                         .replace(QStringLiteral("/srv/tovimar"), pub)
                         .split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QCOMPARE(args.takeFirst(), QStringLiteral("/usr/local/bin/tovimar-server"));
  for (const char* port : {"--course-port", "--content-port"}) {
    const int at = args.indexOf(QLatin1String(port));
    QVERIFY(at >= 0 && at + 1 < args.size());
    args[at + 1] = QStringLiteral("0");
  }
  QProcess server;
  server.start(QStringLiteral(TOVIMAR_SERVER_BIN), args);
  QVERIFY(server.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() != QProcess::Running, 30000);
  const QByteArray ready = server.readLine();
  QVERIFY2(
      QRegularExpression(QStringLiteral("^ready course=[1-9]\\d* content=[1-9]\\d* control=0\\n$"))
          .match(QString::fromLatin1(ready))
          .hasMatch(),
      QByteArray(ready + server.readAllStandardError()).constData());
  QVERIFY(QFile::exists(state + QStringLiteral("/tovimar-server/server.db")));
  server.terminate();
  QVERIFY(server.waitForFinished(15000));
  QCOMPARE(server.exitCode(), 0);
}

// Behind nginx every connection comes from 127.0.0.1: the server, trusting that proxy,
// counts activation misses by the address nginx names. An address that missed too often is
// locked out; another one, through the same nginx, activates.
void DeployTest::clientAddressThroughNginx() {
  TestServer server;
  QVERIFY2(server.Start(pub, {"--state", env.Scratch() + "/proxy.db", "--proxy", "127.0.0.1",
                              "--activation-misses", "3"}),
           qPrintable(server.Output()));
  TestNginx nginx;
  if (!nginx.StartFront(pub, server.CoursePort())) TOVIMAR_SKIP(qPrintable(nginx.Why()));
  const int port = nginx.CourseHost().section(QLatin1Char(':'), 1).toInt();
  const QByteArray api = "/?p=2&v=33&u=" + Pub.toLatin1();
  const auto activate = [&](quint32 from, const QByteArray& code) {
    RawHttp c(QStringLiteral("127.0.0.1"), port, true, from);
    return c.Request("POST", api, "\x0c\x02" + code).status;
  };
  const quint32 guesser = RawHttp::Loopback(9, 0, 1);
  for (int i = 0; i < 3; ++i) QCOMPARE(activate(guesser, "WRONG-" + QByteArray::number(i)), 404);
  QCOMPARE(activate(guesser, "WRONG-X"), 429);
  QCOMPARE(activate(guesser, Code), 429);
  QCOMPARE(activate(RawHttp::Loopback(9, 0, 2), Code), 200);
  QCOMPARE(server.Stop(), 0);
}

int main(int argc, char** argv) {
  TestEnv env;
  QCoreApplication app(argc, argv);
  DeployTest test(env);
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "DeployTest.moc"
