#include "courses/CourseModel.h"

#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <limits>

#include "courses/ItemKind.h"

namespace {

constexpr int IdBytes = 12;        // item ids: 24 hexadecimal digits
constexpr int DaySeconds = 86400;  // durations from here on are not a time of day

}  // namespace

bool CourseModel::Shown(const QJsonObject& e, bool all) {
  if (!all && e.value(QStringLiteral("stat")).toInt() == 0) return false;
  const QString type = e.value(QStringLiteral("type")).toString();
  if (type != QLatin1String("vid") && type != QLatin1String("aud")) return true;
  // Media files are named after the id: without a whole id every such item would share
  // one file.
  return !e.value(QStringLiteral("cdn")).toArray().isEmpty() &&
         QByteArray::fromHex(e.value(QStringLiteral("_id")).toString().toLatin1()).size() ==
             IdBytes;
}

int CourseModel::Seconds(const QJsonObject& e, int kind) {
  if (kind == ItemKind::MEDIA) return e.value(QStringLiteral("time")).toInt() / 1000;
  const QJsonValue minutes =
      kind == ItemKind::EXAM
          ? e.value(QStringLiteral("exam")).toObject().value(QStringLiteral("time"))
          : e.value(QStringLiteral("time"));
  // Minutes of a hostile description may not fit an int once made seconds: the longest
  // durations stay the longest.
  return int(std::clamp<qint64>(qint64(minutes.toInt()) * 60, std::numeric_limits<int>::min(),
                                std::numeric_limits<int>::max()));
}

QString CourseModel::TimeText(int seconds) {
  static const QRegularExpression dropz(QStringLiteral("^0:0?"));
  if (seconds <= 0 || seconds >= DaySeconds) return QString();
  return QTime::fromMSecsSinceStartOfDay(seconds * 1000)
      .toString(QStringLiteral("h:mm:ss"))
      .remove(dropz);
}

void CourseModel::Build(const QJsonArray& data, const QJsonObject& user) {
  places.clear();
  places.reserve(data.size());
  const bool all = user.value(QStringLiteral("confs")).toInt() & 1;
  const QJsonArray exams = user.value(QStringLiteral("exams")).toArray();
  int n = 0;
  int segment = -1;
  int preq = -1;
  for (const QJsonValue& v : data) {
    const QJsonObject e = v.toObject();
    if (!Shown(e, all)) continue;
    const QString type = e.value(QStringLiteral("type")).toString();
    Place p;
    p.entry = e;
    if (type == QLatin1String("seg")) {
      if (segment >= 0) places[segment].end = places.size();
      segment = places.size();
      p.searchName = e.value(QStringLiteral("name")).toString();
      p.searchDesc = e.value(QStringLiteral("desc")).toString();
      places.append(p);
      continue;
    }
    ++n;  // also for a type that shows nothing: the numbers then have a gap
    if (type == QLatin1String("vid") || type == QLatin1String("aud"))
      p.kind = ItemKind::MEDIA;
    else if (type == QLatin1String("txt") || type == QLatin1String("dls"))
      p.kind = ItemKind::TEXT;
    else if (type == QLatin1String("exm"))
      p.kind = ItemKind::EXAM;
    else
      continue;
    p.number = n;
    p.segment = segment;
    p.exam = preq;
    p.searchName = e.value(QStringLiteral("name")).toString().toLower();
    p.searchDesc = e.value(QStringLiteral("desc")).toString().toLower();
    if (p.kind == ItemKind::EXAM) {
      p.passed = exams.contains(e.value(QStringLiteral("_id")));
      // A prerequisite of every later item, across segments.
      if (e.value(QStringLiteral("exam")).toObject().value(QStringLiteral("preq")).toInt() != 0)
        preq = places.size();
    }
    places.append(p);
  }
  if (segment >= 0) places[segment].end = places.size();
}

bool CourseModel::Matches(int place, const QString& query) const {
  const Place& p = places.at(place);
  return query.isEmpty() || p.searchName.contains(query) || p.searchDesc.contains(query);
}

int CourseModel::Media(int place, int step) const {
  for (int i = place + step; i >= 0 && i < places.size(); i += step)
    if (places.at(i).kind == ItemKind::MEDIA) return i;
  return -1;
}
