/*
 * Writes a media file as a fixed header followed by an unchanged copy of the container. Write
 * checks the container before it opens the target, then measures it once: that size goes into the
 * header, bounds the copy loop and is returned.
 */
#include "tools/QorvWriter.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include "tools/Manifest.h"

namespace QorvWriter {

QByteArray Header(const QByteArray& id, bool low, qint64 containerSize) {
  char h[kHeaderSize] = {};
  h[0] = static_cast<char>(kVersion);
  std::memcpy(h + 1, kMagic, 4);
  // A shorter id stays padded with the zeros set above; a longer one is cut to 12 bytes.
  std::memcpy(h + 5, id.constData(), std::min<size_t>(12, id.size()));
  h[17] = low ? 1 : 0;
  // For example, 1000000 is stored as 00 00 00 00 00 0f 42 40.
  qToBigEndian<quint64>(static_cast<quint64>(containerSize), h + 18);
  return QByteArray(h, kHeaderSize);
}

qint64 Write(const QString& container, const QString& target, const QByteArray& id, bool low,
             const QString& label) {
  QFile in(container);
  if (!in.open(QIODevice::ReadOnly))
    throw PackError(QStringLiteral("cannot read %1: %2").arg(container, in.errorString()));
  if (in.size() > kMaxContainer)
    throw PackError((label.isEmpty() ? QString() : label + QStringLiteral(": ")) +
                    QStringLiteral("the encoded %1 variant is %2 bytes; a media file may hold at "
                                   "most %3 (2 GiB less its header): shorten or split the item")
                        .arg(low ? QStringLiteral("low-complexity") : QStringLiteral("normal"))
                        .arg(in.size())
                        .arg(kMaxContainer));
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw PackError(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
  const qint64 size = in.size();
  bool ok = out.write(Header(id, low, size)) == kHeaderSize;
  constexpr qint64 kChunk = 1 << 20;
  qint64 copied = 0;
  while (ok && copied < size) {
    const QByteArray chunk = in.read(kChunk);
    // An empty chunk before `size` is reached means a read error or a shrunken file; treating it
    // as failure also keeps the loop from running forever.
    ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    copied += chunk.size();
  }
  if (!ok || !out.flush())
    throw PackError(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
  return size;
}

}  // namespace QorvWriter
