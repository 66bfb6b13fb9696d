/*
 * Turns an exam's JSON into questions with shuffled places, scores and packs the answers, and
 * works out and words the waiting times. The functions keep no state: randomness and the current
 * time are passed in by the caller. Times are in seconds, except the waits, which are in minutes.
 */
#include "views/ExamRules.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace ExamRules {

// The result has at least Cells entries, even without options; values from count upwards stand for
// no option.
QVector<int> Shuffle(int count, const std::function<quint32()>& random) {
  const int n = std::max(count, Cells);
  QVector<int> places(n);
  for (int i = 0; i < n; ++i) places[i] = i;
  for (int i = n - 1; i > 0; --i) {
    const quint64 r = random();
    // Scales the 32-bit random number to 0..i without a modulo: with i = 3, 0x80000000 gives 2.
    // The product needs 64 bits.
    const int j = int((r * quint64(i + 1)) >> 32);
    std::swap(places[i], places[j]);
  }
  return places;
}

QList<Question> Page(const QJsonArray& items, const std::function<quint32()>& random) {
  QList<Question> page;
  for (const QJsonValue& v : items) {
    const QJsonObject q = v.toObject();
    Question question;
    question.id = QByteArray::fromHex(q.value(QStringLiteral("_id")).toString().toLatin1());
    question.desc = q.value(QStringLiteral("desc")).toString();
    question.img = q.value(QStringLiteral("img")).toString();
    for (const QJsonValue& o : q.value(QStringLiteral("opts")).toArray())
      question.opts << o.toString();
    question.places = Shuffle(question.opts.size(), random);
    page << question;
  }
  return page;
}

int Score(int correct, int count) {
  if (count <= 0) return 0;
  return int(std::lround(correct * 100.0 / count));
}

namespace {

// Cut or zero-padded to exactly IdBytes, so the fields of a record keep fixed offsets.
QByteArray Id(const QByteArray& id) {
  QByteArray out = id.left(IdBytes);
  out.append(IdBytes - out.size(), '\0');
  return out;
}

}  // namespace

// Layout: exam id, one byte with the number of correct answers (at most 127), then an id and an
// option byte per answer. Option 0 counts as correct, so options must be indices from before the
// shuffle.
QByteArray Record(const QByteArray& exam, const QList<Answer>& answers) {
  int correct = 0;
  for (const Answer& a : answers) correct += a.option == 0;
  QByteArray out = Id(exam);
  out.append(char(std::min(correct, 127)));
  for (const Answer& a : answers) {
    out += Id(a.id);
    out.append(char(std::clamp(a.option, 0, 127)));
  }
  return out;
}

qint64 RetakeLeft(qint64 failedAt, int waitMinutes, qint64 now) {
  const qint64 end = failedAt + qint64(waitMinutes) * 60;
  return end > now ? end - now : 0;
}

// The inverse of RetakeLeft for a wait still running: 100 seconds left of 5 minutes at 1200 gives
// 1000, and RetakeLeft(1000, 5, 1200) is 100 again.
qint64 FailedAtFor(qint64 xwait, int waitMinutes, qint64 now) {
  return now + xwait - qint64(waitMinutes) * 60;
}

QString WaitText(int minutes) {
  if (minutes <= 60) return QCoreApplication::translate("MExam", "%n Minutes", nullptr, minutes);
  // (lupdate stalls on a cast in a translate call's arguments: the counts come first)
  const int hours = int(std::lround(minutes / 60.0)), days = int(std::lround(minutes / 1440.0));
  // Rounded to the nearest unit: 90 minutes become 2 hours, 1441 become 1 day.
  if (minutes <= 1440) return QCoreApplication::translate("MExam", "%n Hours", nullptr, hours);
  return QCoreApplication::translate("MExam", "%n Days", nullptr, days);
}

// Larger units appear only once reached, and nothing is padded: 59 gives "59", 90000 gives
// "1d/1:0:0".
QString Countdown(qint64 s) {
  QString out;
  if (s >= 86400) out += QStringLiteral("%1d/").arg(s / 86400);
  if (s >= 3600) out += QStringLiteral("%1:").arg((s % 86400) / 3600);
  if (s >= 60) out += QStringLiteral("%1:").arg((s % 3600) / 60);
  out += QString::number(s % 60);
  return out;
}

// Hours run past a day: 90000 gives "25:00:00".
QString Clock(qint64 s) {
  s = std::max<qint64>(s, 0);
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QLatin1Char('0'))
      .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString Spoken(qint64 seconds) {
  seconds = std::max<qint64>(seconds, 0);
  const int h = int(seconds / 3600), m = int(seconds % 3600 / 60), s = int(seconds % 60);
  QStringList parts;
  if (h != 0) parts << QCoreApplication::translate("MExam", "%n Hours", nullptr, h);
  if (m != 0) parts << QCoreApplication::translate("MExam", "%n Minutes", nullptr, m);
  // Zero units are left out, but a time of zero still needs a word, so it is given in seconds.
  if (s != 0 || parts.isEmpty())
    parts << QCoreApplication::translate("MExam", "%n Seconds", nullptr, s);
  return parts.join(QLatin1Char(' '));
}

}  // namespace ExamRules
