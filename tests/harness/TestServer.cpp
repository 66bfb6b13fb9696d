/*
 * Runs the reference server as a child process and steers it over HTTP. Start makes sure of the
 * certificates, launches the program and reads its three ports from the ready line; Serve also
 * exports the addresses to the environment. The fault, update, request and upload calls all go
 * through Control to the control port, so they need a successful Start first. What went wrong on
 * this side is kept in notes, which Output puts before the server's standard error.
 */
#include "tests/harness/TestServer.h"

#include "tests/harness/TestEnv.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTimer>

namespace {

constexpr int ReadyTimeoutMs = 30000;
constexpr int StopTimeoutMs = 15000;
constexpr int ControlTimeoutMs = 30000;

QString TlsDir() { return TestEnv::FixtureDir() + QStringLiteral("/ca"); }

// The CA and the server certificate, made once per build tree by the same script the demo
// uses; it is safe against several test programs making them at once.
bool MakeCertificates() {
  // The key stands for the whole set: when it exists the script is not run again.
  if (QFile::exists(TlsDir() + QStringLiteral("/server.key"))) return true;
  const QString script = QStringLiteral(TOVIMAR_SOURCE_DIR "/scripts/make-ca.sh");
  if (TestEnv::Run(QStringLiteral("bash"), {script, TlsDir()}) != 0) return false;
  // An exit code of 0 is not enough; the key must be there too.
  return QFile::exists(TlsDir() + QStringLiteral("/server.key"));
}

// Makes the certificates on first use. An empty path means that this failed, which Start checks
// before it launches anything.
QString TlsFile(const char* name) {
  return MakeCertificates() ? TlsDir() + QLatin1Char('/') + QLatin1String(name) : QString();
}

}  // namespace

QString TestServer::CaFile() { return TlsFile("ca.pem"); }
QString TestServer::CertFile() { return TlsFile("server.pem"); }
QString TestServer::KeyFile() { return TlsFile("server.key"); }

// Adds the test CA to the system's own in a copy; the default configuration of the program stays
// as it is.
QSslConfiguration TestServer::Tls() {
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  QList<QSslCertificate> cas = conf.caCertificates();
  cas += QSslCertificate::fromPath(CaFile(), QSsl::Pem);
  conf.setCaCertificates(cas);
  return conf;
}

bool TestServer::Serve(const QString& publisherDir, const QString& publisher,
                       const QStringList& extra) {
  if (!Start(publisherDir, extra)) {
    qWarning("%s", qPrintable(Output()));
    return false;
  }
  // Only after Start, because the ports in the exported addresses are not known before.
  Export(publisher);
  return true;
}

void TestServer::WritePublisherJson(const QString& dir, const QString& publisher,
                                    const QJsonArray& licences, const QJsonArray& courses) {
  QFile f(dir + QStringLiteral("/publisher.json"));
  f.open(QIODevice::WriteOnly);
  f.write(QJsonDocument(QJsonObject{{"publisher", publisher},
                                    {"update", "33-33"},
                                    {"licences", licences},
                                    {"courses", courses}})
              .toJson());
}

bool TestServer::Start(const QString& publisherDir, const QStringList& extra) {
  Stop();
  // Cleared after Stop, which may add a note about the run before.
  notes.clear();
  course = content = control = 0;
  if (CaFile().isEmpty()) {
    notes = "the test certificates could not be made with openssl\n";
    return false;
  }
  // Kept apart so that standard output can be searched for the ready line while standard error is
  // left for Output.
  proc.setProcessChannelMode(QProcess::SeparateChannels);
  proc.start(
      QStringLiteral(TOVIMAR_SERVER_BIN),
      QStringList{QStringLiteral("--publisher"), publisherDir, QStringLiteral("--cert"), CertFile(),
                  QStringLiteral("--key"), KeyFile(), QStringLiteral("--log-bodies")} +
          extra);
  if (!proc.waitForStarted()) {
    notes = "tovimar-server did not start: " + proc.errorString().toUtf8() + "\n";
    return false;
  }
  // "ready course=41001 content=41002 control=41003" gives the three ports in that order. The
  // anchors need the line to hold nothing else, apart from the white space trimmed off below.
  static const QRegularExpression ready(
      QStringLiteral("^ready course=(\\d+) content=(\\d+) control=(\\d+)$"));
  QElapsedTimer t;
  t.start();
  QByteArray out;
  while (t.elapsed() < ReadyTimeoutMs && proc.state() == QProcess::Running) {
    // Only whole lines are matched, so a ready line that arrives in pieces is not read too early.
    // The short wait also lets QProcess notice that the server has exited, which ends the loop.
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
  // Set before Stop, which appends its own note if the server has to be killed.
  notes = "tovimar-server gave no ready line\n";
  Stop();
  return false;
}

// Returns the server's own exit code only if it ended normally by itself; -1 stands for not
// running, killed or ended by a signal.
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

// Reading empties the buffer: a second call returns the notes again but only the error output that
// came since.
QString TestServer::Output() { return QString::fromUtf8(notes + proc.readAllStandardError()); }

QString TestServer::CourseHost() const { return QStringLiteral("127.0.0.1:%1").arg(course); }

// The %1 stays in the text for the host number, so the port is joined with + and not with arg().
QString TestServer::ContentHost() const {
  return QStringLiteral("127.0.%1.1:") + QString::number(content);
}

QString TestServer::Api(const QString& publisher) const {
  return QStringLiteral("https://%1/?p=2&v=33&u=%2").arg(CourseHost(), publisher);
}

// Changes the environment of this process, which programs started later inherit. After a restart
// the ports may differ, so it has to be called again.
void TestServer::Export(const QString& publisher) const {
  qputenv("TOVIMAR_COURSE_HOST", CourseHost().toUtf8());
  qputenv("TOVIMAR_CONTENT_HOST", ContentHost().toUtf8());
  qputenv("TOVIMAR_CA_FILE", CaFile().toUtf8());
  qputenv("TOVIMAR_PUBLISHER", publisher.toUtf8());
}

// Blocks the caller but runs an event loop meanwhile, so other events of this thread are handled
// during the call. Without an answer the status is 0 and the result is empty or cut short.
QByteArray TestServer::Control(const QByteArray& method, const QString& path,
                               const QByteArray& body, int* status) {
  QNetworkAccessManager nam;
  QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(control).arg(path)));
  req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = nam.sendCustomRequest(req, method, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(ControlTimeoutMs, &loop, &QEventLoop::quit);
  // For a reply that has already finished, the signal would not come again and the loop would run
  // until the timer.
  if (!reply->isFinished()) loop.exec();
  if (status) *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray out = reply->readAll();
  // Cancels a request that ran into the timeout; it has no effect on a finished one.
  reply->abort();
  delete reply;
  return out;
}

// True only if the server answered 200; a timeout or a refused plan gives false.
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

// An empty array can also mean that the call failed or the answer was not a JSON array, not just
// that there were no requests.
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
