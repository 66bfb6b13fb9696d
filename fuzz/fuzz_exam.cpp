// An exam entry of the course data ("_id", "exam" parameters, the questions in "items")
// through the page the exam view builds: the questions with their shuffled options, the
// rich text of names, questions and options, the question images, answers picked from the
// input, the score, the result record, the retake wait and the countdown texts.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <algorithm>

#include "courses/RichText.h"
#include "fuzz/Fuzz.h"
#include "fuzz/Opens.h"
#include "views/ExamRules.h"
#include "views/ImageFile.h"

using Fuzz::Check;

namespace {

QString trap, dataDir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::App();
  trap = Fuzz::Scratch();
  dataDir = trap + QStringLiteral("/course/data");
  QDir().mkpath(dataDir);
  // An image inside the data folder, and files beside it that no question may reach.
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  image.save(dataDir + QStringLiteral("/q.png"));
  image.save(trap + QStringLiteral("/course/secret.png"));
  image.save(trap + QStringLiteral("/outside.png"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QJsonObject entry =
      QJsonDocument::fromJson(
          QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)))
          .object();
  quint64 state = Fuzz::Seed(data, size);
  const std::function<quint32()> random = [&state] { return Fuzz::Next(&state); };
  const QJsonObject params = entry.value(QStringLiteral("exam")).toObject();
  const int mark = params.value(QStringLiteral("mark")).toInt();
  const int wait = params.value(QStringLiteral("wait")).toInt();
  const int minutes = params.value(QStringLiteral("time")).toInt();

  Opens::Watch(dataDir, trap);
  const QDir folder(dataDir);
  // The page's direction is read from the raw name and questions, as the exam view does.
  const QString name = entry.value(QStringLiteral("name")).toString();
  RichText::Direction(name, Qt::LeftToRight);
  RichText::Safe(name, dataDir);
  const QList<ExamRules::Question> page =
      ExamRules::Page(entry.value(QStringLiteral("items")).toArray(), random);
  QList<ExamRules::Answer> answers;
  int correct = 0;
  for (const ExamRules::Question& q : page) {
    const int n = q.opts.size();
    Check(q.places.size() == std::max(n, ExamRules::Cells), "a shuffle of the wrong size");
    QVector<int> sorted = q.places;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < sorted.size(); ++i)
      Check(sorted[i] == i, "a shuffle that is no permutation");
    RichText::Direction(q.desc, Qt::RightToLeft);
    const QString desc = RichText::Safe(q.desc, dataDir);
    RichText::Direction(desc, Qt::LeftToRight);
    if (!q.img.isEmpty()) ImageFile::Read(ImageFile::Checked(folder, q.img), QSize(1024, 16384));
    for (const QString& o : q.opts)
      RichText::Direction(RichText::Safe(o, dataDir), Qt::RightToLeft);
    // Some questions are left unanswered, as a user may.
    const quint32 pick = random();
    if (n == 0 || pick % 5 == 0) continue;
    const int option = int(pick % quint32(n));
    correct += option == 0;
    answers.append({q.id, option});
  }
  Opens::Unwatch();

  const int score = ExamRules::Score(correct, page.size());
  Check(score >= 0 && score <= 100, "a score outside 0..100");
  Check(
      (score >= mark) == (page.isEmpty() ? 0 >= mark : correct * 100.0 / page.size() >= mark - 0.5),
      "a pass that the mark does not give");
  const QByteArray id =
      QByteArray::fromHex(entry.value(QStringLiteral("_id")).toString().toLatin1());
  const QByteArray record = ExamRules::Record(id, answers);
  Check(record.size() == (ExamRules::IdBytes + 1) * (answers.size() + 1),
        "a result record of the wrong size");

  const qint64 now = 1'700'000'000;
  const qint64 left = ExamRules::RetakeLeft(now, wait, now);
  Check(left >= 0, "a negative retake wait");
  ExamRules::Countdown(left);
  ExamRules::WaitText(wait);
  ExamRules::Clock(qint64(minutes) * 60);
  ExamRules::FailedAtFor(left, wait, now);
  return 0;
}
