#include "player/Fit.h"

#include <QFileDevice>
#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr int RangeNotSatisfiable = 416;

// "bytes FIRST-LAST/COMPLETE" (COMPLETE may be "*", kept as -1), or "bytes */COMPLETE"
// (FIRST and LAST kept as -1). False when the header is neither.
bool ParseRange(const QByteArray& header, qint64* first, qint64* last, qint64* complete) {
  static const QRegularExpression form(
      QStringLiteral("^\\s*bytes\\s+(?:(\\d+)-(\\d+)|\\*)/(\\d+|\\*)\\s*$"));
  const QRegularExpressionMatch m = form.match(QString::fromLatin1(header));
  if (!m.hasMatch()) return false;
  bool ok = true;
  *first = m.captured(1).isEmpty() ? -1 : m.captured(1).toLongLong(&ok);
  if (ok) *last = m.captured(2).isEmpty() ? -1 : m.captured(2).toLongLong(&ok);
  if (ok) *complete = m.captured(3) == QLatin1String("*") ? -1 : m.captured(3).toLongLong(&ok);
  return ok;
}

}  // namespace

Fit::Verdict Fit::Judge(int status, qint64 offset, qint64 total, qint64 length,
                        const QByteArray& range) {
  if (offset < 0 || total <= 0) return Refuse;
  qint64 first = -1, last = -1, complete = -1;
  const bool ranged = !range.isEmpty() && ParseRange(range, &first, &last, &complete);
  if (status == RangeNotSatisfiable) {
    if (offset >= total) return Complete;
    // The server's file ends where the local one does: it has no more.
    return ranged && first < 0 && complete == offset ? Short : Refuse;
  }
  if (offset >= total) return Refuse;
  const qint64 rest = total - offset;
  if (status == 206) {
    if (!ranged || first != offset || (length >= 0 && length != last - first + 1)) return Refuse;
    if (last == total - 1 && (complete < 0 || complete == total)) return Write;
    // The rest of a file shorter than the item's size.
    return complete >= 0 && last == complete - 1 && complete < total ? Short : Refuse;
  }
  if (status < 200 || status > 299) return Refuse;
  // Without a length (a compressed or chunked answer) only a whole file can be taken: it
  // is checked by its first byte and cut at total.
  if (length < 0) return offset == 0 ? Write : Refuse;
  if (length == rest) return Write;
  // A server that ignored the offset sent the file from its first byte.
  if (status == 200 && offset > 0 && length == total) return Skip;
  // A proxy's page or a file shorter than the item's size sends less; more is not this file.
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

bool Fit::Pass(QByteArray* bytes, qint64* skip) {
  const qint64 d = std::min<qint64>(*skip, bytes->size());
  bytes->remove(0, int(d));
  *skip -= d;
  return !bytes->isEmpty();
}

QByteArray Fit::Range(qint64 offset) {
  return offset > 0 ? "bytes=" + QByteArray::number(offset) + '-' : QByteArray();
}
