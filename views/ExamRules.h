// The arithmetic of an exam, apart from its widgets: the option shuffle, scoring, the result
// record, the retake wait and the texts of the head and the countdowns. Pure functions.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace ExamRules {

constexpr int IdBytes = 12;  // exam and question identifiers
constexpr int Cells = 4;     // places of the answer grid (two rows of two)

// Places of count options in the answer grid: a permutation of 0..max(count, Cells) - 1,
// of which the first count entries are used. Each step draws a 32-bit value r and swaps
// places i and (r x (i + 1)) >> 32, computed in 64 bits.
QVector<int> Shuffle(int count, const std::function<quint32()>& random);

// One question of the page as the exam's "items" give it.
struct Question {
  QByteArray id;        // "_id" decoded from hexadecimal
  QString desc;         // rich text
  QString img;          // image file name in the course's "data" folder; may be empty
  QStringList opts;     // rich text, the correct answer first
  QVector<int> places;  // the grid place of each option (Shuffle)
};

// The questions of a page in order, their options shuffled one question after another.
QList<Question> Page(const QJsonArray& items, const std::function<quint32()>& random);

// Percentage of correct answers rounded to the nearest integer; 0 for an empty exam.
int Score(int correct, int count);

// One answered question: its identifier and the index of the checked option in "opts".
struct Answer {
  QByteArray id;
  int option = 0;
};

// The result record: exam identifier, count of answers with option 0 (clamped to a signed
// byte), then each answer's identifier and option. Identifiers are cut or zero-padded to
// 12 bytes, so a malformed one never shifts the fields after it.
QByteArray Record(const QByteArray& exam, const QList<Answer>& answers);

// Seconds still to wait before a retake, from the stored end of the last failed attempt
// (seconds since the epoch), the wait in minutes and now; 0 when none.
qint64 RetakeLeft(qint64 failedAt, int waitMinutes, qint64 now);
// The moment to store after the server said x-wait seconds are left, so that the moment
// plus the wait lies x-wait seconds ahead.
qint64 FailedAtFor(qint64 xwait, int waitMinutes, qint64 now);

// The wait in minutes up to an hour, in hours up to a day, in days above (rounded), in
// the interface language (context MExam; Farsi "%1 دقیقه", "%1 ساعت", "%1 روز").
QString WaitText(int minutes);
// The retake countdown "1d/2:3:4" without leading zeros.
QString Countdown(qint64 seconds);
// The exam countdown "hh:mm:ss".
QString Clock(qint64 seconds);
// A duration as it is read out, in the interface language: its hours, minutes and seconds,
// leaving out the parts that are 0 ("12 minutes 30 seconds"; "0 seconds" when none).
QString Spoken(qint64 seconds);

}  // namespace ExamRules
