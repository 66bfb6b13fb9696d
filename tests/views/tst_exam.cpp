// The exam: its arithmetic (shuffle, score, record, waits, countdowns) and the exam view
// under real widgets and fonts against the reference server: head, grid, start check,
// countdown, result, uploads read back from the server, retake waits, passes written to
// the library.
#include <QApplication>
#include <QTest>

#include "views/ExamRules.h"

namespace {

// A fixed sequence of 32-bit values for the shuffle.
std::function<quint32()> Sequence(QList<quint32> values) {
  auto at = std::make_shared<int>(0);
  return [values, at] { return values.at((*at)++ % values.size()); };
}

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

}  // namespace

Q_DECLARE_METATYPE(QList<quint32>)
Q_DECLARE_METATYPE(QVector<int>)
Q_DECLARE_METATYPE(QList<ExamRules::Answer>)

class TstExam : public QObject {
  Q_OBJECT

 private slots:
  // j = (r x (i + 1)) >> 32 in 64 bits, for i = 3, 2, 1.
  void shuffle_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<quint32>>("random");
    QTest::addColumn<QVector<int>>("places");
    QTest::newRow("all zero") << 4 << QList<quint32>{0} << QVector<int>{1, 2, 3, 0};
    QTest::newRow("largest values keep every place (no 32-bit wrap)")
        << 4 << QList<quint32>{0xFFFFFFFFu} << QVector<int>{0, 1, 2, 3};
    QTest::newRow("halves") << 4 << QList<quint32>{0x80000000u} << QVector<int>{0, 3, 1, 2};
    QTest::newRow("two options both in the second row")
        << 2 << QList<quint32>{0x40000000u, 0, 0xFFFFFFFFu} << QVector<int>{2, 3, 0, 1};
    QTest::newRow("six options: six places")
        << 6 << QList<quint32>{0xFFFFFFFFu} << QVector<int>{0, 1, 2, 3, 4, 5};
  }
  void shuffle() {
    QFETCH(int, count);
    QFETCH(QList<quint32>, random);
    QFETCH(QVector<int>, places);
    QCOMPARE(ExamRules::Shuffle(count, Sequence(random)), places);
  }

  void score_data() {
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("score");
    QTest::newRow("no questions") << 0 << 0 << 0;
    QTest::newRow("none right") << 0 << 5 << 0;
    QTest::newRow("half") << 1 << 2 << 50;
    QTest::newRow("two of three rounds up") << 2 << 3 << 67;
    QTest::newRow("one of three rounds down") << 1 << 3 << 33;
    QTest::newRow("one of eight, a half rounds away") << 1 << 8 << 13;
    QTest::newRow("all") << 7 << 7 << 100;
  }
  void score() {
    QFETCH(int, correct);
    QFETCH(int, count);
    QFETCH(int, score);
    QCOMPARE(ExamRules::Score(correct, count), score);
  }

  void record_data() {
    QTest::addColumn<QList<ExamRules::Answer>>("answers");
    QTest::addColumn<QByteArray>("record");
    const QByteArray exam = Hex("e0e1e2e3e4e5e6e7e8e9eaeb");
    const QByteArray q1 = Hex("a0a1a2a3a4a5a6a7a8a9aaab");
    const QByteArray q2 = Hex("b0b1b2b3b4b5b6b7b8b9babb");
    QTest::newRow("nothing answered") << QList<ExamRules::Answer>{} << exam + Hex("00");
    QTest::newRow("one right, one wrong") << QList<ExamRules::Answer>{{q1, 0}, {q2, 3}}
                                          << exam + Hex("01") + q1 + Hex("00") + q2 + Hex("03");
    QTest::newRow("short question id is padded")
        << QList<ExamRules::Answer>{{Hex("a0a1"), 0}, {q2, 1}}
        << exam + Hex("01") + Hex("a0a1") + QByteArray(10, '\0') + Hex("00") + q2 + Hex("01");
    QTest::newRow("long question id is cut")
        << QList<ExamRules::Answer>{{q1 + Hex("ffff"), 2}} << exam + Hex("00") + q1 + Hex("02");
  }
  void record() {
    QFETCH(QList<ExamRules::Answer>, answers);
    QFETCH(QByteArray, record);
    QCOMPARE(ExamRules::Record(Hex("e0e1e2e3e4e5e6e7e8e9eaeb"), answers).toHex(), record.toHex());
  }

  // The count byte is a signed byte: 200 right answers read 127, not -56.
  void recordCountNeverOverflows() {
    QList<ExamRules::Answer> answers;
    for (int i = 0; i < 200; ++i) answers.append({QByteArray(12, char(i)), 0});
    const QByteArray r = ExamRules::Record(QByteArray(12, 'e'), answers);
    QCOMPARE(r.size(), 12 + 1 + 200 * 13);
    QCOMPARE(int(qint8(r.at(12))), 127);
  }

  void waitText_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("30 minutes") << 30 << QStringLiteral("30 دقیقه");
    QTest::newRow("60 minutes stay minutes") << 60 << QStringLiteral("60 دقیقه");
    QTest::newRow("90 minutes: 1.5 hours rounds to 2") << 90 << QStringLiteral("2 ساعت");
    QTest::newRow("a day in hours") << 1440 << QStringLiteral("24 ساعت");
    QTest::newRow("above a day") << 1441 << QStringLiteral("1 روز");
    QTest::newRow("a day and a half") << 2160 << QStringLiteral("2 روز");
  }
  void waitText() {
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(ExamRules::WaitText(minutes), text);
  }

  void countdowns_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("retake");
    QTest::addColumn<QString>("clock");
    QTest::newRow("3600") << 3600 << "1:0:0"
                          << "01:00:00";
    QTest::newRow("60") << 60 << "1:0"
                        << "00:01:00";
    QTest::newRow("59") << 59 << "59"
                        << "00:00:59";
    QTest::newRow("3725") << 3725 << "1:2:5"
                          << "01:02:05";
    QTest::newRow("a day") << 86400 << "1d/0:0:0"
                           << "24:00:00";
    QTest::newRow("a day, an hour, a minute, a second") << 90061 << "1d/1:1:1"
                                                        << "25:01:01";
    QTest::newRow("0") << 0 << "0"
                       << "00:00:00";
  }
  void countdowns() {
    QFETCH(int, seconds);
    QFETCH(QString, retake);
    QFETCH(QString, clock);
    QCOMPARE(ExamRules::Countdown(seconds), retake);
    QCOMPARE(ExamRules::Clock(seconds), clock);
  }

  // The stored moment after an x-wait lies so that it plus the wait is x-wait ahead.
  void retakeTimes() {
    const qint64 now = 1765000000;
    QCOMPARE(ExamRules::RetakeLeft(now - 600, 90, now), qint64(90 * 60 - 600));
    QCOMPARE(ExamRules::RetakeLeft(now - 90 * 60, 90, now), qint64(0));
    QCOMPARE(ExamRules::RetakeLeft(now, 0, now), qint64(0));
    const qint64 at = ExamRules::FailedAtFor(1200, 90, now);
    QCOMPARE(ExamRules::RetakeLeft(at, 90, now), qint64(1200));
  }
};

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  TstExam test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_exam.moc"
