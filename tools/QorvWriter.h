// Writes the local media file format: a fixed header followed by the media container.
// Used by the packer's single thread.
#pragma once

#include <QByteArray>
#include <QString>

// Header layout written by the packer (version 3, HZ[3] = 184 bytes; playback reads only
// byte 0 and skips the rest):
//   0       version (3)
//   1..4    magic "QORV"
//   5..16   item id, 12 bytes
//   17      variant: 0 normal, 1 low-complexity
//   18..25  container size in bytes, unsigned big-endian
//   26..183 zero
namespace QorvWriter {

constexpr int kVersion = 3;
constexpr int kHeaderSize = 184;  // HZ[kVersion]
constexpr char kMagic[] = "QORV";

QByteArray Header(const QByteArray& id, bool low, qint64 containerSize);

// Writes header + the bytes of `container` to `target`; returns the container size.
// Throws PackError.
qint64 Write(const QString& container, const QString& target, const QByteArray& id, bool low);

}  // namespace QorvWriter
