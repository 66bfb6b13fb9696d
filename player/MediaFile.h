// The playing item's local media file (header and container), shared by the decoder
// thread, which reads it, and the downloader thread, which appends to it. Every call
// takes the file's lock inside, so a seek and its read or write are never interleaved.
#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <atomic>

class MediaFile {
 public:
  enum Append {
    Written,  // all n bytes are in the file
    Moved,    // the file no longer ends at the offset asked: another writer appended
    Failed,   // the seek or the write failed (Error tells why)
  };

  // Decoder thread, while no download runs: opens path read-write, unbuffered; the size
  // is taken from the file. False when it cannot be opened (Error tells why).
  bool Open(const QString& path);
  // Decoder thread, after the download ended.
  void Close();
  QString Name() const;

  // Bytes in the file as this object knows them, header included: the size at Open,
  // grown by each Append, zero after Truncate. Any thread.
  qint64 Size() const { return size.load(); }
  // Reads at most n bytes at offset at; the count, or -1 with *error set (when given).
  qint64 ReadAt(qint64 at, char* data, qint64 n, int* error = nullptr);
  // Appends n bytes at offset at, which must be where the file ends and what Size says;
  // when the file has grown meanwhile (another writer), writes nothing, takes the real
  // size and answers Moved.
  Append AppendAt(qint64 at, const char* data, qint64 n);
  // Empties the file (Size 0 even when that fails).
  bool Truncate();
  int Error() const;  // QFileDevice::FileError of the last call

 private:
  // Guards the file object: its position, its error and every call on it.
  mutable QMutex mutex;
  QFile file;
  std::atomic<qint64> size{0};
};
