// How a content host's answer fits the local media file that asked for it. Both
// downloaders ask for the bytes of a file from the local file's size N onward (the query's
// "bytes" and, from N > 0, a standard "Range: bytes=N-" header) and write an answer only
// when it continues that file exactly. Plain values; any thread.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class QFileDevice;

class Fit {
 public:
  // The header size of each header version (a media file's first byte).
  static constexpr qint64 HZ[] = {186, 184, 186, 184};
  static constexpr int Versions = 4;

  enum Verdict {
    Write,     // the body continues the file at the asked offset
    Skip,      // a 200 with the whole file: its first `offset` bytes are passed over
    Complete,  // a 416 for a file that is already complete
    Short,     // the server has less than the rest of the file
    Refuse,    // anything else: a failed attempt that writes nothing
  };

  // status: the HTTP status; offset: the asked offset (the local file's size); total: the
  // complete file's size, header included; length: the body's length (Content-Length),
  // -1 when the answer does not give it (taken only from offset 0; its writes are then
  // capped at total); range: the Content-Range header, empty when absent.
  static Verdict Judge(int status, qint64 offset, qint64 total, qint64 length,
                       const QByteArray& range = QByteArray());
  // Writes n bytes at `at`. On failure (a full disk) the file's error is set, also when a
  // part was written first; that part is in place and continues the file.
  static bool Put(QFileDevice* file, qint64 at, const char* data, qint64 n);
  // Passes over what is left of the `skip` bytes of a whole-file answer at the start of
  // bytes (Skip). Returns whether any bytes remain to be written.
  static bool Pass(QByteArray* bytes, qint64* skip);
  // The Range header that asks for the bytes from offset to the end; empty for offset 0.
  static QByteArray Range(qint64 offset);
};
