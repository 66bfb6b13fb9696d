// Debian's nginx for a test program: started in the foreground on loopback with its own
// configuration, serving a publisher folder's media in the player's URL layout as
// docs/serving-media.md sets it up, and stopped again. Main thread of the test program.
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
  // Ends it at once (SIGTERM: open transfers are cut) and waits for the exit.
  void Stop();
  // "127.0.%1.1:PORT", for TOVIMAR_CONTENT_HOST.
  QString ContentHost() const;
  QString Why() const { return why; }

 private:
  QProcess proc;
  QTemporaryDir dir;  // configuration, logs and temporary files
  int port = 0;
  QString why;
};
