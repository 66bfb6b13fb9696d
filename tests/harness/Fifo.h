// A FIFO for tests of files that must never be opened. Main thread of the test program.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <thread>

// A FIFO whose writer waits for readers: each open by a reader lets one open of the writer
// return; it counts and closes, so a reader gets the end of the file at once instead of
// blocking. Opened() tells how many readers came; the destructor ends the writer.
class Fifo {
 public:
  explicit Fifo(const QString& path) : path(QFile::encodeName(path)) {
    QFile::remove(path);
    made = mkfifo(this->path.constData(), 0600) == 0;
    writer = std::thread([this] {
      for (;;) {
        const int fd = ::open(this->path.constData(), O_WRONLY);
        if (done) {
          if (fd >= 0) ::close(fd);
          return;
        }
        if (fd >= 0) {
          ++opened;
          ::close(fd);
        }
      }
    });
  }
  ~Fifo() {
    done = true;
    const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(reader);
  }
  bool Made() const { return made; }
  int Opened() const { return opened; }

 private:
  QByteArray path;
  bool made = false;
  std::atomic<int> opened{0};
  std::atomic<bool> done{false};
  std::thread writer;
};
