#include "courses/SCourse.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "courses/RichText.h"
#include "courses/WContent.h"
#include "ui/WPane.h"

namespace {

constexpr int IdBytes = 12;  // item ids: 24 hexadecimal digits

}  // namespace

SCourse::SCourse(QWidget* parent) : WSPane(parent) {}

bool SCourse::Shown(const QJsonObject& e, bool all) {
  if (!all && e.value(QStringLiteral("stat")).toInt() == 0) return false;
  const QString type = e.value(QStringLiteral("type")).toString();
  if (type != QLatin1String("vid") && type != QLatin1String("aud")) return true;
  // Media files are named after the id: without a whole id every such item would share
  // one file.
  return !e.value(QStringLiteral("cdn")).toArray().isEmpty() &&
         QByteArray::fromHex(e.value(QStringLiteral("_id")).toString().toLatin1()).size() ==
             IdBytes;
}

void SCourse::Course(const QDir& dir, const QJsonObject& info, const QJsonArray& data,
                     const QJsonObject& user) {
  title->setText(RichText::Elide(info.value(QStringLiteral("name")).toString()));
  if (QWidget* old = scroll->takeWidget()) old->deleteLater();
  content = new QWidget;
  auto* box = new QVBoxLayout(content);
  box->setSpacing(0);
  box->setContentsMargins(0, 0, 0, 10);
  scroll->setWidget(content);

  const bool all = user.value(QStringLiteral("confs")).toInt() & 1;
  const QJsonArray exams = user.value(QStringLiteral("exams")).toArray();
  const QString dataDir = dir.absoluteFilePath(QStringLiteral("data"));

  int n = 0;
  WSegment* segment = nullptr;
  WExam* preq = nullptr;
  for (const QJsonValue& v : data) {
    const QJsonObject e = v.toObject();
    if (!Shown(e, all)) continue;
    const QString type = e.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("seg")) {
      segment = new WSegment(e.value(QStringLiteral("name")).toString(),
                             e.value(QStringLiteral("desc")).toString(), dataDir, content);
      box->addWidget(segment);
      continue;
    }
    ++n;
    WContent* item = nullptr;
    if (type == QLatin1String("vid") || type == QLatin1String("aud")) {
      item = new WMedia(n, e, segment, preq, dir);
    } else if (type == QLatin1String("txt") || type == QLatin1String("dls")) {
      QString text = e.value(QStringLiteral("text")).toString();
      text.replace(QStringLiteral("/img"), dataDir);
      item = new WText(n, e, segment, preq, RichText::Safe(text, dataDir), dataDir);
    } else if (type == QLatin1String("exm")) {
      auto* exam =
          new WExam(n, e, segment, preq, exams.contains(e.value(QStringLiteral("_id"))), dataDir);
      if (exam->preq) preq = exam;
      item = exam;
    }
    if (!item) continue;
    if (segment)
      segment->bodyLayout->addWidget(item);
    else
      box->addWidget(item);
  }
  box->addStretch();
  show();
}

void SCourse::Search(const QString& query) {
  for (QObject* o : content->children())
    if (auto* s = qobject_cast<WSearch*>(o)) s->Search(query);
}
