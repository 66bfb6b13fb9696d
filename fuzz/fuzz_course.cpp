// A course description as the library stores it (course info, course data, user data,
// separated by Fuzz::Separator) through the course model: which entries get a place, the
// numbering, the segments, the prerequisite binding, search and the media neighbours, and
// the durations shown beside the items.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "courses/CourseModel.h"
#include "courses/WContent.h"
#include "fuzz/Fuzz.h"

using Fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QList<QByteArray> parts = Fuzz::Parts(data, size, 3);
  // The course pane reads the stored columns this way (courses/WinCourse.cpp).
  const QJsonObject info = QJsonDocument::fromJson(parts[0]).object();
  const QJsonArray entries = QJsonDocument::fromJson(parts[1]).array();
  const QJsonObject user = QJsonDocument::fromJson(parts[2]).object();

  CourseModel model;
  model.Build(entries, user);
  const bool all = user.value(QStringLiteral("confs")).toInt() & 1;
  int shown = 0;
  for (const QJsonValue& v : entries) shown += CourseModel::Shown(v.toObject(), all);
  Check(model.places.size() <= shown, "more places than shown entries");

  const QString query = info.value(QStringLiteral("name")).toString().toLower();
  int number = 0;
  for (int i = 0; i < model.places.size(); ++i) {
    const CourseModel::Place& p = model.places[i];
    Check(CourseModel::Shown(p.entry, all), "a place for an entry that is not shown");
    if (p.kind == CourseModel::Segment) {
      Check(p.end > i && p.end <= model.places.size(), "a segment's end out of order");
      for (int j = i + 1; j < p.end; ++j)
        Check(model.places[j].segment == i, "an item of a segment that names another");
    } else {
      Check(p.kind == WContent::MEDIA || p.kind == WContent::TEXT || p.kind == WContent::EXAM,
            "an item of no kind");
      Check(p.number > number, "item numbers not rising");
      number = p.number;
      Check(
          p.segment < i && (p.segment < 0 || model.places[p.segment].kind == CourseModel::Segment),
          "an item's segment is not a segment before it");
      Check(p.exam < i && (p.exam < 0 || model.places[p.exam].kind == WContent::EXAM),
            "a prerequisite that is not an exam before the item");
      const int seconds = CourseModel::Seconds(p.entry, p.kind);
      const QString text = CourseModel::TimeText(seconds);
      Check(text.isEmpty() == (seconds <= 0 || seconds >= 86400), "a duration text out of range");
      Check(text.size() <= 8, "a duration text longer than h:mm:ss");
    }
    model.Matches(i, query);
    for (const int step : {1, -1}) {
      const int m = model.Media(i, step);
      Check(m == -1 || (m >= 0 && m < model.places.size() &&
                        model.places[m].kind == WContent::MEDIA && (m - i) * step > 0),
            "a media neighbour that is not a media item on that side");
    }
  }
  return 0;
}
