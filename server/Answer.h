// What a handler answers before the fault plan and the pacing apply: a status, headers and
// a body held in memory or read from a range of a file opened by the handler. A plain
// value; any thread.
#pragma once

#include <httplib.h>

#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <string>

// A file opened for reading; closed when the last copy of its answer goes.
class OpenFile {
 public:
  // Opens path read-only; null when it cannot be opened.
  static std::shared_ptr<const OpenFile> Open(const std::string& path);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int Fd() const { return fd; }
  qint64 Size() const;  // bytes; -1 when unknown

 private:
  explicit OpenFile(int fd) : fd(fd) {}
  const int fd;
};

struct Answer {
  int status = 200;
  std::string type = "application/octet-stream";
  httplib::Headers headers;
  std::string body;
  std::shared_ptr<const OpenFile> file;  // when set, the body is `length` bytes from `offset`
  qint64 offset = 0;                     // bytes
  qint64 length = 0;                     // bytes
  int delay = 0;                         // milliseconds before the answer goes out
  // No answer at all: the connection is closed (a file that exists could not be opened;
  // a status here would tell the client something about the file that is not so).
  bool drop = false;

  static Answer Status(int status) {
    Answer a;
    a.status = status;
    return a;
  }
  // 429 Too Many Requests, to be tried again after the seconds given.
  static Answer TooMany(qint64 seconds) {
    Answer a = Status(429);
    a.headers.emplace("Retry-After", std::to_string(std::max<qint64>(1, seconds)));
    return a;
  }
  static Answer Drop() {
    Answer a;
    a.drop = true;
    return a;
  }
};
