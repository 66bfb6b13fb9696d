#include "downloads/Night.h"

#include <QTime>

namespace {

constexpr qint64 Minute = 60000;     // ms; the step that finds the end of a skipped hour
constexpr qint64 AfterMs = 1000;     // the list looks one second after a boundary
constexpr int DayMinutes = 27 * 60;  // a day with a time change is at most 25 hours long

}  // namespace

QDateTime Night::At(const QDate& date, int hour) {
  if (hour >= 24) return At(date.addDays(1), 0);
  const QTime time(hour, 0);
  const QDateTime direct(date, time, Qt::LocalTime);
  if (direct.isValid() && direct.date() == date && direct.time() == time) {
    // A repeated hour: Qt may pick the later occurrence; the earlier one is an hour before.
    const QDateTime earlier = direct.addSecs(-3600).toLocalTime();
    if (earlier.date() == date && earlier.time() == time) return earlier;
    return direct;
  }
  // The hour does not exist on this date: walk from the day's first instant to the first
  // one whose local reading is at or past hour:00.
  QDateTime t = QDateTime(date, QTime(0, 0), Qt::LocalTime);
  if (!t.isValid()) t = QDateTime(date.addDays(-1), QTime(12, 0), Qt::LocalTime);
  const qint64 base = t.toMSecsSinceEpoch() - t.time().second() * 1000 - t.time().msec();
  for (int i = 0; i < 2 * DayMinutes; ++i) {
    const QDateTime c = QDateTime::fromMSecsSinceEpoch(base + i * Minute);
    if (c.date() > date || (c.date() == date && c.time() >= time)) return c;
  }
  return direct;
}

Night Night::Evaluate(const QDateTime& now, int from, int till) {
  const QDateTime local = now.toLocalTime();
  const QDate today = local.date();
  const QDateTime start = At(today, from);
  const QDateTime end = At(today, till);
  const qint64 c = local.msecsTo(start);
  const qint64 e = local.msecsTo(end);
  Night n;
  n.open = e > 0 && c < 0;
  if (n.open)
    n.next = end.addMSecs(AfterMs);
  else if (c >= 0)
    n.next = start.addMSecs(AfterMs);
  else
    n.next = At(today.addDays(1), from).addMSecs(AfterMs);
  return n;
}
