#include "courses/SCourses.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QVariant>

#include "courses/WCourse.h"
#include "ui/BButton.h"
#include "ui/Win.h"

SCourses::SCourses(Win* w, QWidget* parent) : WSPane(parent), win(w) {
  title->setText(tr("Courses List"));
  back->hide();
  add = new BButton(QStringLiteral("add"), tr("Add Course"), 18, 30, 0, 0, head);
  download = new BButton(QStringLiteral("download"), tr("Scheduled Downloads"), 18, 30, 0, 0, head);
  setting = new BButton(QStringLiteral("setting"), tr("Settings"), 18, 30, 0, 0, head);
  row->addWidget(add);
  row->addWidget(download);
  row->addWidget(setting);
}

int SCourses::Fill() {
  if (QWidget* old = scroll->takeWidget()) old->deleteLater();
  content = new QWidget;
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(15, 15, 15, 15);
  box->setSpacing(15);
  scroll->setWidget(content);

  QSqlQuery q;
  q.setForwardOnly(true);
  q.exec(QStringLiteral(
      "SELECT c.lid, c.cid, c.path, c.info, l.access FROM courses AS c JOIN licenses AS l "
      "ON c.lid = l.lid ORDER BY c.last DESC"));
  if (win->DbError(q.lastError())) return 0;
  int rows = 0;
  while (q.next()) {
    const QJsonObject info = QJsonDocument::fromJson(q.value(3).toByteArray()).object();
    box->addWidget(new WCourse(win, q.value(0).toByteArray(), q.value(1).toByteArray(),
                               q.value(2).toString(), q.value(4).toByteArray(), info, content));
    ++rows;
  }
  if (rows) box->addStretch();
  return rows;
}

void SCourses::Search(const QString& query) {
  for (QObject* o : content->children())
    if (auto* row = qobject_cast<WCourse*>(o))
      row->setVisible(query.isEmpty() || row->searchName.contains(query) ||
                      row->searchDesc.contains(query));
}
