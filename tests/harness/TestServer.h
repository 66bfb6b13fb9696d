// The reference server for a test program: a test CA and server certificate made once per
// build tree with the openssl program, tovimar-server started on loopback over a publisher
// folder, and calls to its control endpoint. Main thread of the test program; the control
// calls need a QCoreApplication and run a local event loop until the answer is in.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

class TestServer {
 public:
  TestServer() = default;
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;
  ~TestServer() { Stop(); }

  // PEM files under FixtureDir()/ca: the CA, and the server certificate (valid for
  // 127.0.0.1, 127.0.N.1 for N = 0..19, ::1 and localhost) with its key. Made on first use;
  // empty when the openssl program failed.
  static QString CaFile();
  static QString CertFile();
  static QString KeyFile();
  // A TLS configuration that trusts the test CA in addition to the system's.
  static QSslConfiguration Tls();

  // Starts the server over the folder with the test certificate and waits for its ready
  // line; its request log keeps the bodies (--log-bodies). Extra arguments are appended. On failure
  // returns false; Output() tells why.
  bool Start(const QString& publisherDir, const QStringList& extra = {});
  // Start, then Export(publisher); on failure the server's output goes to the log.
  bool Serve(const QString& publisherDir, const QString& publisher, const QStringList& extra = {});
  // Writes dir/publisher.json: the publisher's id, update "33-33", its licences and courses.
  static void WritePublisherJson(const QString& dir, const QString& publisher,
                                 const QJsonArray& licences, const QJsonArray& courses);
  // SIGTERM, then waits for the exit. Returns the exit code, or -1 if it had to be killed
  // or was not running.
  int Stop();
  bool Running() const { return proc.state() != QProcess::NotRunning; }
  qint64 Pid() const { return proc.processId(); }
  // What the server wrote to standard error, and the harness's own failure notes.
  QString Output();

  int CoursePort() const { return course; }
  int ContentPort() const { return content; }
  int ControlPort() const { return control; }
  QString CourseHost() const;   // "127.0.0.1:PORT", for TOVIMAR_COURSE_HOST
  QString ContentHost() const;  // "127.0.%1.1:PORT", for TOVIMAR_CONTENT_HOST
  // "https://" + CourseHost() + "/?p=2&v=33&u=" + publisher: the player's API address.
  QString Api(const QString& publisher) const;

  // Points the player's build settings at this server for the rest of the process:
  // TOVIMAR_COURSE_HOST, TOVIMAR_CONTENT_HOST, TOVIMAR_CA_FILE and TOVIMAR_PUBLISHER.
  void Export(const QString& publisher) const;

  // Control endpoint. Each returns once the server has answered (or after 30 s).
  bool SetFaults(const QByteArray& plan);
  bool SetUpdate(const QByteArray& text);
  QJsonArray Requests();
  bool ClearRequests();
  QJsonArray Uploads();
  // Any control call; *status gets the HTTP status (0 without an answer).
  QByteArray Control(const QByteArray& method, const QString& path, const QByteArray& body = {},
                     int* status = nullptr);

 private:
  QProcess proc;
  QByteArray notes;  // harness failures, shown by Output()
  int course = 0;
  int content = 0;
  int control = 0;
};
