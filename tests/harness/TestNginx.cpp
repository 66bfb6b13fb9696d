/*
 * Runs an nginx child process on loopback ports picked at the first start. Start writes a small
 * server block of its own, while StartFront adapts the deployment file to this machine; both hand
 * their http block to Launch, which stops any earlier nginx, writes the main configuration and
 * waits for the media port. StartFront then waits for the course port as well. A step that fails
 * leaves its reason in why and returns false.
 */
#include "tests/harness/TestNginx.h"

#include "tests/harness/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

constexpr int Hosts = 20;  // content host numbers the player may ask for
constexpr int ReadyWaitMs = 10000;

}  // namespace

// Port 0 lets the system choose. The probe closes on return, which leaves the port for nginx to
// bind; 0 means that listening failed.
int TestNginx::FreePort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool TestNginx::Start(const QString& publisherDir, qint64 rate) {
  // Picked only once, so addresses handed out after an earlier start still hold after a restart.
  if (port == 0 && !(port = FreePort())) {
    why = QStringLiteral("no free port");
    return false;
  }
  QString listen;
  for (int n = 0; n < Hosts; ++n)
    listen += QStringLiteral("    listen 127.0.%1.1:%2;\n").arg(n).arg(port);
  // The media location of docs/serving-media.md.
  return Launch(
      QStringLiteral(
          "  server {\n"
          "%1"
          "    location ~ \"^/[0-9a-f]+/[0-9a-f]{32}/([0-9a-f]+)/([0-9a-f]{24}L?\\.qorv)$\" {\n"
          "      alias %2/media/$1/$2;\n"
          "      types { }\n"
          "      default_type application/octet-stream;\n"
          "      gzip off;\n"
          "      add_header Cache-Control \"public, max-age=86400\";\n"
          "      limit_rate %3;\n"
          "    }\n"
          "    location / { return 404; }\n"
          "  }\n")
          .arg(listen, QDir(publisherDir).absolutePath())
          .arg(rate));
}

// The course server must already be listening on a known port, since serverPort is written into
// the configuration. The publisher folder needs its publisher.json, from which the access map is
// made.
bool TestNginx::StartFront(const QString& publisherDir, int serverPort) {
  if (port == 0 && !(port = FreePort())) {
    why = QStringLiteral("no free port");
    return false;
  }
  if (coursePort == 0 && !(coursePort = FreePort())) {
    why = QStringLiteral("no free port");
    return false;
  }
  QFile deploy(QStringLiteral(TOVIMAR_SOURCE_DIR "/server/deploy/tovimar-nginx.conf"));
  QFile pubJson(publisherDir + QStringLiteral("/publisher.json"));
  if (!deploy.open(QIODevice::ReadOnly) || !pubJson.open(QIODevice::ReadOnly)) {
    why = QStringLiteral("cannot read %1 or %2").arg(deploy.fileName(), pubJson.fileName());
    return false;
  }
  QString conf = QString::fromUtf8(deploy.readAll());
  // The access map, made from publisher.json as the guide's script makes it.
  QByteArray map;
  const QJsonObject pub = QJsonDocument::fromJson(pubJson.readAll()).object();
  // One line for each course of each licence, in lower case: lid "AB", access "CD" and course "EF"
  // give "/ab/cd/ef/ 1;". A file that does not parse as JSON gives an empty map, not an error.
  for (const QJsonValue& l : pub.value(QStringLiteral("licences")).toArray())
    for (const QJsonValue& c : l[QStringLiteral("courses")].toArray())
      map += "/" + l[QStringLiteral("lid")].toString().toLower().toLatin1() + "/" +
             l[QStringLiteral("access")].toString().toLower().toLatin1() + "/" +
             c.toString().toLower().toLatin1() + "/ 1;\n";
  QFile mapFile(dir.path() + QStringLiteral("/access.map"));
  if (!mapFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || mapFile.write(map) < 0) {
    why = QStringLiteral("cannot write %1").arg(mapFile.fileName());
    return false;
  }
  // Closed here so that the whole map is on disk before nginx reads it.
  mapFile.close();
  QString media;
  for (int n = 0; n < Hosts; ++n)
    media += QStringLiteral("    listen 127.0.%1.1:%2;\n").arg(n).arg(port);
  const QString cert = TestServer::CertFile(), key = TestServer::KeyFile();
  // What a publisher's machine has that this one has not. Every one must be in the file:
  // a change of it that the test would not follow fails here.
  const QList<QPair<QString, QString>> local{
      {QStringLiteral("    listen 443 ssl http2;\n"),
       QStringLiteral("    listen 127.0.0.1:%1 ssl http2;\n").arg(coursePort)},
      {QStringLiteral("    listen 80;\n"), media},
      // The download list's TLS attempts have no port of their own here.
      {QStringLiteral("    listen 443 ssl;\n"), QString()},
      {QStringLiteral("server 127.0.0.1:8443;"),
       QStringLiteral("server 127.0.0.1:%1;").arg(serverPort)},
      {QStringLiteral("proxy_ssl_name course.example.org;"),
       QStringLiteral("proxy_ssl_name localhost;")},
      {QStringLiteral("/etc/ssl/certs/ca-certificates.crt"), TestServer::CaFile()},
      {QStringLiteral("/etc/ssl/tovimar/course.pem"), cert},
      {QStringLiteral("/etc/ssl/tovimar/course.key"), key},
      {QStringLiteral("/etc/ssl/tovimar/cdn.pem"), cert},
      {QStringLiteral("/etc/ssl/tovimar/cdn.key"), key},
      {QStringLiteral("/etc/nginx/tovimar-access.map"), mapFile.fileName()},
      {QStringLiteral("/srv/tovimar/"), QDir(publisherDir).absolutePath() + QLatin1Char('/')}};
  // Each row is looked for in the text as the rows before it left it, and replaces every
  // occurrence. A new address, port or path in the deployment file therefore needs its row here,
  // or the test nginx would use the publisher's value.
  for (const auto& r : local) {
    if (!conf.contains(r.first)) {
      why = QStringLiteral("%1 no longer has \"%2\"").arg(deploy.fileName(), r.first.trimmed());
      return false;
    }
    conf.replace(r.first, r.second);
  }
  QFile front(dir.path() + QStringLiteral("/tovimar.conf"));
  if (!front.open(QIODevice::WriteOnly | QIODevice::Truncate) || front.write(conf.toUtf8()) < 0) {
    why = QStringLiteral("cannot write %1").arg(front.fileName());
    return false;
  }
  front.close();
  // The adapted file goes inside the http block that Launch writes, next to the temporary paths
  // and logs set there.
  if (!Launch(QStringLiteral("  include %1;\n").arg(front.fileName()))) return false;
  QElapsedTimer t;
  t.start();
  // Launch has only seen the media port answer; the course server's listener is a separate one.
  while (t.elapsed() < ReadyWaitMs) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), quint16(coursePort));
    if (s.waitForConnected(200)) return true;
    QThread::msleep(50);
  }
  why = QStringLiteral("nginx does not answer on the course server's port");
  Stop();
  return false;
}

bool TestNginx::Launch(const QString& http) {
  // An nginx still running would hold the same ports and use the same folder.
  Stop();
  // Given these folders, findExecutable looks only there and not in PATH, so the sbin folder need
  // not be in the user's PATH.
  const QString program = QStandardPaths::findExecutable(
      QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
  if (program.isEmpty()) {
    why = QStringLiteral("needs nginx (scripts/install-deps.sh installs it)");
    return false;
  }
  if (!dir.isValid()) {
    why = QStringLiteral("no temporary folder");
    return false;
  }
  // The test runs as root over folders only root may read, so the workers run as root too.
  const QString conf = QStringLiteral(
                           "user root;\n"
                           "daemon off;\n"
                           "pid %1/nginx.pid;\n"
                           "error_log %1/error.log;\n"
                           "events {}\n"
                           "http {\n"
                           "  access_log %1/access.log;\n"
                           "  client_body_temp_path %1; proxy_temp_path %1; fastcgi_temp_path %1;\n"
                           "  uwsgi_temp_path %1; scgi_temp_path %1;\n"
                           "%2"
                           "}\n")
                           .arg(dir.path(), http);
  // "daemon off" in this configuration keeps nginx as the direct child of proc, so that Stop
  // reaches it and its state can be followed. Pid file, logs and temporary paths all lie in dir
  // and go with it.
  QFile f(dir.path() + QStringLiteral("/nginx.conf"));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conf.toUtf8()) < 0) {
    why = QStringLiteral("cannot write %1").arg(f.fileName());
    return false;
  }
  f.close();
  proc.setProcessChannelMode(QProcess::MergedChannels);
  proc.start(program, {QStringLiteral("-c"), f.fileName(), QStringLiteral("-p"), dir.path()});
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ReadyWaitMs && proc.state() != QProcess::NotRunning) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.1.1"), quint16(port));
    if (s.waitForConnected(200)) return true;
    QThread::msleep(50);
  }
  // Early errors go to nginx's output and later ones to the log, so the reason is put together
  // from both. A log that was never made adds nothing.
  QFile log(dir.path() + QStringLiteral("/error.log"));
  log.open(QIODevice::ReadOnly);
  why = QStringLiteral("nginx did not start: ") +
        QString::fromLocal8Bit(proc.readAll() + log.readAll());
  Stop();
  return false;
}

// Does nothing when nginx is not running, so Launch and the destructor can call it at any time.
// After ten seconds without an exit the process is killed.
void TestNginx::Stop() {
  if (proc.state() == QProcess::NotRunning) return;
  proc.terminate();
  if (!proc.waitForFinished(10000)) {
    proc.kill();
    proc.waitForFinished();
  }
}

QString TestNginx::CourseHost() const {
  return QStringLiteral("127.0.0.1:") + QString::number(coursePort);
}

// Joined with + because arg() would fill the %1, which has to stay in the text for the host
// number.
QString TestNginx::ContentHost() const {
  return QStringLiteral("127.0.%1.1:") + QString::number(port);
}
