/*
 * Start ends an earlier run, settles on a port, writes a configuration into the temporary folder,
 * launches nginx with it and polls until a connection is accepted. Each failing step leaves its
 * reason in why and returns false. ContentHost is meaningful only after a port was chosen, and
 * that port outlives Stop.
 */
#include "tests/harness/TestNginx.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

constexpr int Hosts = 20;          // content host numbers the player may ask for
constexpr int ReadyWaitMs = 10000;

}  // namespace

bool TestNginx::Start(const QString& publisherDir, qint64 rate) {
  Stop();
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
  // Port 0 lets the system pick a free one; the probe closes at the end of this block, so nginx
  // can bind it.
  if (port == 0) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
      why = QStringLiteral("no free port");
      return false;
    }
    port = probe.serverPort();
  }
  QString listen;
  for (int n = 0; n < Hosts; ++n)
    listen += QStringLiteral("    listen 127.0.%1.1:%2;\n").arg(n).arg(port);
  // The media location of docs/serving-media.md; the test runs as root over folders only
  // root may read, so the workers run as root too.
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
      "  server {\n"
      "%2"
      "    location ~ \"^/[0-9a-f]+/[0-9a-f]{32}/([0-9a-f]+)/([0-9a-f]{24}L?\\.qorv)$\" {\n"
      "      alias %3/media/$1/$2;\n"
      "      types { }\n"
      "      default_type application/octet-stream;\n"
      "      gzip off;\n"
      "      add_header Cache-Control \"public, max-age=86400\";\n"
      "      limit_rate %4;\n"
      "    }\n"
      "    location / { return 404; }\n"
      "  }\n"
      "}\n")
                           .arg(dir.path(), listen, QDir(publisherDir).absolutePath())
                           .arg(rate);
  QFile f(dir.path() + QStringLiteral("/nginx.conf"));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conf.toUtf8()) < 0) {
    why = QStringLiteral("cannot write %1").arg(f.fileName());
    return false;
  }
  // Closing flushes the buffered text, so nginx finds the whole configuration.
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
  // nginx reports early errors on standard error and later ones in its log, so the reason joins
  // both.
  QFile log(dir.path() + QStringLiteral("/error.log"));
  log.open(QIODevice::ReadOnly);
  why = QStringLiteral("nginx did not start: ") + QString::fromLocal8Bit(proc.readAll() + log.readAll());
  Stop();
  return false;
}

// Does nothing when no process runs, so Start and the destructor can call it at any time. The wait
// after the kill matters because proc cannot be started again while it still runs.
void TestNginx::Stop() {
  if (proc.state() == QProcess::NotRunning) return;
  proc.terminate();
  if (!proc.waitForFinished(10000)) {
    proc.kill();
    proc.waitForFinished();
  }
}

QString TestNginx::ContentHost() const {
  // The port is appended, since arg() would put it in place of the %1 that must stay for the host
  // number: port 8080 gives "127.0.%1.1:8080".
  return QStringLiteral("127.0.%1.1:") + QString::number(port);
}
