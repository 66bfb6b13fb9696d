// The failure value of the playback pipeline: thrown inside a worker thread and caught
// once per playback, then reported as Decoder::Error(code, sub, text). Code 0 is the
// quiet end after a stop request and is never reported.
#pragma once

#include <QString>

struct EX {
  int code = 0;
  int sub = 0;  // meaning depends on the code; a library result for codes from 600
  QString text;

  EX() = default;
  EX(int c, int s = 0, const QString& t = QString()) : code(c), sub(s), text(t) {}
};
