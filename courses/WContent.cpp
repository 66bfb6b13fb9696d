#include "courses/WContent.h"

#include <QLabel>

namespace {

constexpr const char* MarkedStyle =
    "WContent {background: #223333} #name {font-weight: bold} #desc, #time, #name {color: #FFF}";

}  // namespace

WContent::WContent(int number, const QJsonObject& entry, WSegment* segment, WExam* exam, TYPE type)
    : type(type),
      id(QByteArray::fromHex(entry.value(QStringLiteral("_id")).toString().toLatin1())),
      exam(exam),
      segment(segment),
      entry(entry) {
  searchName = entry.value(QStringLiteral("name")).toString().toLower();
  searchDesc = entry.value(QStringLiteral("desc")).toString().toLower();
}

bool WContent::Search(const QString& query) {
  const bool visible = query.isEmpty() || searchName.contains(query) || searchDesc.contains(query);
  setVisible(visible);
  return visible;
}

void WContent::Mark(bool on) {
  setStyleSheet(on ? QString::fromLatin1(MarkedStyle) : QString());
  if (descLabel) descLabel->setVisible(on);
}

WMedia::WMedia(int number, const QJsonObject& entry, WSegment* segment, WExam* exam)
    : WContent(number, entry, segment, exam, MEDIA) {
  audio = entry.value(QStringLiteral("type")).toString() == QLatin1String("aud");
  name = entry.value(QStringLiteral("name")).toString();
  img = entry.value(QStringLiteral("img")).toString();
  time = entry.value(QStringLiteral("time")).toInt() / 1000;
  const QJsonArray sizes = entry.value(QStringLiteral("size")).toArray();
  const QJsonArray cdns = entry.value(QStringLiteral("cdn")).toArray();
  for (int i = 0; i < 2; ++i) {
    size[i] = qint64(sizes.at(i).toDouble());
    cdn[i] = cdns.at(i).toInt();
  }
  for (const QJsonValue& c : entry.value(QStringLiteral("items")).toArray())
    chapters.append(Chapter{c.toObject().value(QStringLiteral("name")).toString(),
                            c.toObject().value(QStringLiteral("time")).toInt()});
}

WExam::WExam(int number, const QJsonObject& entry, WSegment* segment, WExam* exam, bool p,
             const QString&)
    : WContent(number, entry, segment, exam, EXAM), passed(p) {
  const QJsonObject e = entry.value(QStringLiteral("exam")).toObject();
  time = e.value(QStringLiteral("time")).toInt();
  mark = e.value(QStringLiteral("mark")).toInt();
  wait = e.value(QStringLiteral("wait")).toInt();
  preq = e.value(QStringLiteral("preq")).toInt() != 0;
  online = e.value(QStringLiteral("online")).toInt() != 0;
  questions = entry.value(QStringLiteral("items")).toArray();
  count = questions.size();
}

WText::WText(int number, const QJsonObject& entry, WSegment* segment, WExam* exam)
    : WContent(number, entry, segment, exam, TEXT) {}
