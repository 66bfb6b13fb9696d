// What the course server answers: a course synchronisation answer ("sec", "crs", "lcn") read
// as the course opening reads it and built into the course model, and the activation answer
// (a licence file holds the same JSON) checked as a whole.
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include "app/Activation.h"
#include "courses/CourseModel.h"
#include "courses/SyncAnswer.h"
#include "fuzz/Fuzz.h"

using Fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::App();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), int(size));

  const SyncAnswer sync = SyncAnswer::Read(body);
  Check(sync.object || (!sync.course && !sync.licence), "parts of an answer that is no object");
  Check(sync.stamp >= 0, "a negative sync stamp");
  if (sync.course) {
    CourseModel model;
    model.Build(sync.data, sync.licence ? sync.user : QJsonObject());
    for (const CourseModel::Place& p : qAsConst(model.places))
      CourseModel::TimeText(CourseModel::Seconds(p.entry, p.kind));
  }

  Activation::Answer answer;
  if (Activation::Parse(body, &answer)) {
    Check(!answer.lid.isEmpty() && answer.lid.size() <= Activation::MaxIdDigits / 2,
          "a licence id of no or too many bytes");
    Check(answer.access.size() == Activation::AccessDigits / 2, "an access segment not 16 bytes");
    Check(!answer.courses.isEmpty(), "a licence without a course");
    const QString root = QDir::cleanPath(Activation::Root()) + QLatin1Char('/');
    for (const Activation::Course& c : qAsConst(answer.courses)) {
      const QString path = Activation::CoursePath(c.cid);
      Check(QDir::cleanPath(path) == path && path.startsWith(root) &&
                !path.mid(root.size()).contains(QLatin1Char('/')),
            "a course folder outside the storage root");
    }
  }
  return 0;
}
