/*
 * Serialises positioned reads and checked appends on one QFile; the mutex is not recursive, so no
 * method may call another that locks it while holding it.
 */
#include "player/MediaFile.h"

#include "player/Fit.h"

bool MediaFile::Open(const QString& path) {
  QMutexLocker lock(&mutex);
  file.setFileName(path);
  if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return false;
  size = file.size();
  return true;
}

void MediaFile::Close() {
  QMutexLocker lock(&mutex);
  file.close();
}

QString MediaFile::Name() const {
  QMutexLocker lock(&mutex);
  return file.fileName();
}

qint64 MediaFile::ReadAt(qint64 at, char* data, qint64 n, int* error) {
  QMutexLocker lock(&mutex);
  const qint64 got = file.seek(at) ? file.read(data, n) : -1;
  if (got < 0 && error) *error = int(file.error());
  return got;
}

MediaFile::Append MediaFile::AppendAt(qint64 at, const char* data, qint64 n) {
  QMutexLocker lock(&mutex);
  const qint64 real = file.size();
  // If at is 1000 but the file holds 1500 bytes, nothing is written and size becomes 1500, the
  // offset a further append would need.
  if (real != at) {
    size = real;
    return Moved;
  }
  if (!Fit::Put(&file, at, data, n)) return Failed;
  size = at + n;
  return Written;
}

bool MediaFile::Truncate() {
  QMutexLocker lock(&mutex);
  size = 0;
  return file.resize(0);
}

int MediaFile::Error() const {
  QMutexLocker lock(&mutex);
  return int(file.error());
}
