// The viewing record of the playing item: the stretches of continuous viewing, each a
// start and an end in units of 5 seconds, and the upload payload made of them.
// Main thread (playback control).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

class Viewing {
 public:
  // Ends the current stretch at position (seconds); one longer than 5 seconds is kept.
  void Close(int position);
  // The payload: the first 12 bytes of id, then each interval's start and end as
  // big-endian signed 16-bit integers.
  QByteArray Record(const QByteArray& id) const;

  int start = 0;                     // seconds, where the current stretch began
  QList<QPair<int, int>> intervals;  // units of 5 seconds
};
