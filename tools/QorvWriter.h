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

// The largest container: the course widgets of players read a file's size as a 32-bit
// integer, so a file with its header stays below 2 GiB.
constexpr qint64 kMaxContainer = 0x7fffffffLL - kHeaderSize;

// Writes header + the bytes of `container` to `target`; returns the container size.
// Throws PackError, also for a container above kMaxContainer (before writing anything).
// `label` names the entry in messages.
qint64 Write(const QString& container, const QString& target, const QByteArray& id, bool low,
             const QString& label = QString());

}  // namespace QorvWriter
