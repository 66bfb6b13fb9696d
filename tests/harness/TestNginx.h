// Debian's nginx for a test program: started in the foreground on loopback with its own
// configuration, serving a publisher folder's media in the player's URL layout as
// docs/serving-media.md sets it up, or the whole deployment of docs/serving-course-server.md
// in front of a reference server; and stopped again. Main thread of the test program.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TestNginx {
 public:
  TestNginx() = default;
  TestNginx(const TestNginx&) = delete;
  TestNginx& operator=(const TestNginx&) = delete;
  ~TestNginx() { Stop(); }

  // Serves publisherDir/media on 127.0.N.1 (N = 0..19), one port for all (the port of the
  // first start is kept for later ones); rate: bytes per second of each transfer (0: no
  // cap). Returns once it answers; false (Why() tells) when nginx is missing or fails.
  bool Start(const QString& publisherDir, qint64 rate = 0);
  // The publisher's nginx, server/deploy/tovimar-nginx.conf as it is but for its addresses,
  // ports, paths and certificates (the test certificate): the course server's API proxied
  // to the reference server's course listener at coursePort, the media of publisherDir on
  // 127.0.N.1. Returns once both answer.
  bool StartFront(const QString& publisherDir, int coursePort);
  // Ends it at once (SIGTERM: open transfers are cut) and waits for the exit.
  void Stop();
  // "127.0.%1.1:PORT", for TOVIMAR_CONTENT_HOST.
  QString ContentHost() const;
  // "127.0.0.1:PORT" of the course server in front (StartFront), for TOVIMAR_COURSE_HOST.
  QString CourseHost() const;
  QString Why() const { return why; }

 private:
  // Writes the configuration whose http block holds `http`, starts nginx on it and waits
  // until it answers on 127.0.1.1:port.
  bool Launch(const QString& http);
  static int FreePort();

  QProcess proc;
  QTemporaryDir dir;   // configuration, logs and temporary files
  int port = 0;        // of the media
  int coursePort = 0;  // of the course server in front
  QString why;
};
