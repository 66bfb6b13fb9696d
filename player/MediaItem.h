// What the playback pipeline needs of a media item, copied on the main thread when the
// item starts, so that the item's widget may go away while the worker threads run.
#pragma once

#include <QByteArray>
#include <QString>

struct MediaItem {
  QByteArray id;            // 12 bytes
  qint64 size[2] = {0, 0};  // container bytes of the normal and low-complexity variant
  int cdn[2] = {0, 0};      // content host-pair masks of the two variants
  bool audio = false;       // an audio item ("aud")

  // The local file's name without ".qorv": lower-case hexadecimal id, "L" for the
  // low-complexity variant.
  QString Name(bool low) const {
    return QString::fromLatin1(id.toHex()) + (low ? QStringLiteral("L") : QString());
  }
};
