#include "tests/harness/TestServer.h"

#include "tests/harness/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int ReadyTimeoutMs = 30000;
constexpr int StopTimeoutMs = 15000;
constexpr int ControlTimeoutMs = 30000;
constexpr int ContentHosts = 20;
constexpr int CertDays = 3650;

QString TlsDir() { return TestEnv::FixtureDir() + QStringLiteral("/tls"); }

// Makes the CA and the server certificate once per build tree. Test programs may run in
// parallel: each makes its set in a folder of its own and renames it into place; the first
// rename wins and the others use its files.
bool MakeCertificates() {
  if (QFile::exists(TlsDir() + QStringLiteral("/key.pem"))) return true;
  QTemporaryDir tmp(TestEnv::FixtureDir() + QStringLiteral("/tls-XXXXXX"));
  tmp.setAutoRemove(true);
  const QString d = tmp.path();
  QString san = QStringLiteral("subjectAltName=DNS:localhost,IP:::1");
  for (int n = 0; n < ContentHosts; ++n) san += QStringLiteral(",IP:127.0.%1.1").arg(n);
  QFile ext(d + QStringLiteral("/ext.cnf"));
  if (!ext.open(QIODevice::WriteOnly)) return false;
  ext.write(san.toUtf8() +
            "\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
            "extendedKeyUsage=serverAuth\n");
  ext.close();
  const QString days = QString::number(CertDays);
  const QList<QStringList> steps = {
      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/ca.key", "-out",
       d + "/ca.pem", "-days", days, "-subj", "/CN=Tovimar Test CA"},
      {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/key.pem", "-out", d + "/server.csr",
       "-subj", "/CN=127.0.0.1"},
      {"x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem", "-CAkey", d + "/ca.key",
       "-CAcreateserial", "-out", d + "/cert.pem", "-days", days, "-extfile", d + "/ext.cnf"},
  };
  for (const QStringList& args : steps)
    if (TestEnv::Run(QStringLiteral("openssl"), args) != 0) return false;
  if (QDir().rename(d, TlsDir())) tmp.setAutoRemove(false);
  return QFile::exists(TlsDir() + QStringLiteral("/key.pem"));
}

QString TlsFile(const char* name) {
  return MakeCertificates() ? TlsDir() + QLatin1Char('/') + QLatin1String(name) : QString();
}

}  // namespace

QString TestServer::CaFile() { return TlsFile("ca.pem"); }
QString TestServer::CertFile() { return TlsFile("cert.pem"); }
QString TestServer::KeyFile() { return TlsFile("key.pem"); }

QSslConfiguration TestServer::Tls() {
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  QList<QSslCertificate> cas = conf.caCertificates();
  cas += QSslCertificate::fromPath(CaFile(), QSsl::Pem);
  conf.setCaCertificates(cas);
  return conf;
}

bool TestServer::Start(const QString& publisherDir, const QStringList& extra) {
  Stop();
  notes.clear();
  course = content = control = 0;
  if (CaFile().isEmpty()) {
    notes = "the test certificates could not be made with openssl\n";
    return false;
  }
  proc.setProcessChannelMode(QProcess::SeparateChannels);
  proc.start(QStringLiteral(TOVIMAR_SERVER_BIN),
             QStringList{QStringLiteral("--publisher"), publisherDir, QStringLiteral("--cert"),
                         CertFile(), QStringLiteral("--key"), KeyFile()} +
                 extra);
  if (!proc.waitForStarted()) {
    notes = "tovimar-server did not start: " + proc.errorString().toUtf8() + "\n";
    return false;
  }
  static const QRegularExpression ready(
      QStringLiteral("^ready course=(\\d+) content=(\\d+) control=(\\d+)$"));
  QElapsedTimer t;
  t.start();
  QByteArray out;
  while (t.elapsed() < ReadyTimeoutMs && proc.state() == QProcess::Running) {
    if (!proc.canReadLine()) {
      proc.waitForReadyRead(100);
      continue;
    }
    const QRegularExpressionMatch m = ready.match(QString::fromUtf8(proc.readLine()).trimmed());
    if (m.hasMatch()) {
      course = m.captured(1).toInt();
      content = m.captured(2).toInt();
      control = m.captured(3).toInt();
      return true;
    }
  }
  notes = "tovimar-server gave no ready line\n";
  Stop();
  return false;
}

int TestServer::Stop() {
  if (proc.state() == QProcess::NotRunning) return -1;
  proc.terminate();
  if (!proc.waitForFinished(StopTimeoutMs)) {
    notes += "tovimar-server did not stop on SIGTERM and was killed\n";
    proc.kill();
    proc.waitForFinished();
    return -1;
  }
  return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
}

QString TestServer::Output() { return QString::fromUtf8(notes + proc.readAllStandardError()); }

QString TestServer::CourseHost() const { return QStringLiteral("127.0.0.1:%1").arg(course); }

QString TestServer::ContentHost() const {
  return QStringLiteral("127.0.%1.1:") + QString::number(content);
}

QString TestServer::Api(const QString& publisher) const {
  return QStringLiteral("https://%1/?p=2&v=33&u=%2").arg(CourseHost(), publisher);
}

void TestServer::Export(const QString& publisher) const {
  qputenv("TOVIMAR_COURSE_HOST", CourseHost().toUtf8());
  qputenv("TOVIMAR_CONTENT_HOST", ContentHost().toUtf8());
  qputenv("TOVIMAR_CA_FILE", CaFile().toUtf8());
  qputenv("TOVIMAR_PUBLISHER", publisher.toUtf8());
}

QByteArray TestServer::Control(const QByteArray& method, const QString& path,
                               const QByteArray& body, int* status) {
  QNetworkAccessManager nam;
  QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(control).arg(path)));
  req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = nam.sendCustomRequest(req, method, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(ControlTimeoutMs, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  if (status) *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray out = reply->readAll();
  reply->abort();
  delete reply;
  return out;
}

bool TestServer::SetFaults(const QByteArray& plan) {
  int status = 0;
  Control("PUT", QStringLiteral("/faults"), plan, &status);
  return status == 200;
}

bool TestServer::SetUpdate(const QByteArray& text) {
  int status = 0;
  Control("PUT", QStringLiteral("/update"), text, &status);
  return status == 200;
}

QJsonArray TestServer::Requests() {
  return QJsonDocument::fromJson(Control("GET", QStringLiteral("/requests"))).array();
}

bool TestServer::ClearRequests() {
  int status = 0;
  Control("DELETE", QStringLiteral("/requests"), {}, &status);
  return status == 200;
}

QJsonArray TestServer::Uploads() {
  return QJsonDocument::fromJson(Control("GET", QStringLiteral("/uploads"))).array();
}
