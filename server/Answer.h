// What a handler answers before the fault plan and the pacing apply: a status, headers and
// a body held in memory or read from a range of a file. A plain value; any thread.
#pragma once

#include <httplib.h>

#include <QtGlobal>

#include <string>

struct Answer {
  int status = 200;
  std::string type = "application/octet-stream";
  httplib::Headers headers;
  std::string body;
  std::string file;   // when set, the body is `length` bytes of this file from `offset`
  qint64 offset = 0;  // bytes
  qint64 length = 0;  // bytes

  static Answer Status(int status) {
    Answer a;
    a.status = status;
    return a;
  }
};
