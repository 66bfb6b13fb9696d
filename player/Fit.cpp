#include "player/Fit.h"

#include <QFileDevice>

Fit::Verdict Fit::Judge(int status, qint64 offset, qint64 total, qint64 length) {
  if (status < 200 || status > 299 || offset < 0 || offset >= total) return Refuse;
  const qint64 rest = total - offset;
  // Without a length (a compressed or chunked answer) only a whole file can be taken: it
  // is checked by its first byte and cut at total.
  if (length < 0) return offset == 0 ? Write : Refuse;
  if (length == rest) return Write;
  // A server that ignored the offset sends more than the rest; a proxy's page or a file
  // shorter than the item's size sends less.
  return length < rest ? Short : Refuse;
}

bool Fit::Put(QFileDevice* file, qint64 at, const char* data, qint64 n) {
  if (file->pos() != at && !file->seek(at)) return false;  // a device cannot seek
  qint64 done = 0;
  // A write cut short by a full disk returns its count without an error; the next one
  // sets it.
  while (done < n) {
    const qint64 w = file->write(data + done, n - done);
    if (w <= 0) return false;
    done += w;
  }
  return true;
}
