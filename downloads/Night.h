// The nightly download window on the local wall clock: whether it is open at a given
// instant and when the list looks at it next. Pure functions; any thread.
#pragma once

#include <QDate>
#include <QDateTime>

struct Night {
  bool open = false;  // from <= now < till on the local clock
  QDateTime next;     // one second after the next window boundary

  // The first instant at which the local clock of date reads hour:00 (hour 24 is the next
  // day's midnight). An hour skipped by a daylight-saving change moves to the first
  // instant after the gap; a repeated hour takes its first occurrence.
  static QDateTime At(const QDate& date, int hour);
  // The window from..till (0 <= from < till <= 24) seen at now.
  static Night Evaluate(const QDateTime& now, int from, int till);
};
