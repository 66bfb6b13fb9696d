/*
 * Fills a scroll pane with one row per course and filters the rows by a search text. Fill reads
 * the whole list into entries, then hands Make to the batch runner, which turns one entry at a
 * time into a row; Finish has the rest made at once. Search stores its text so that rows made
 * afterwards start out filtered the same way.
 */
#include "courses/SCourses.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QSqlError>
#include <QVBoxLayout>
#include <QVariant>

#include "app/CourseRows.h"
#include "courses/Batches.h"
#include "courses/CourseHost.h"
#include "courses/SyncAnswer.h"
#include "courses/WCourse.h"
#include "ui/BButton.h"

SCourses::SCourses(CourseHost* w, QWidget* parent)
    : WSPane(parent), win(w), batches(new Batches(this)) {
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
  // Pending batches go first: their callback indexes entries and adds to content, and both are
  // replaced below.
  batches->Stop();
  if (QWidget* old = scroll->takeWidget()) old->deleteLater();
  content = new QWidget;
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(15, 15, 15, 15);
  box->setSpacing(15);
  scroll->setWidget(content);
  entries.clear();
  query.clear();

  QVector<CourseRows::Listed> listed;
  if (win->DbError(CourseRows::List(SyncAnswer::MaxInfoBytes, &listed))) return 0;
  for (const CourseRows::Listed& c : listed)
    entries.append({c.lid, c.cid, c.access, c.path, c.info});
  if (entries.isEmpty()) return 0;
  summaries = Progress::Summaries();
  // The stretch must be there before the first Make, which inserts at count() - 1: with two rows
  // and the stretch, count is 3 and the new row goes to index 2.
  box->addStretch();
  batches->Start(entries.size(), [this](int row) { return Make(row); });
  return entries.size();
}

int SCourses::Make(int row) {
  const Entry& e = entries.at(row);
  auto* course = new WCourse(win, e.lid, e.cid, e.path, e.access,
                             QJsonDocument::fromJson(e.info).object(), content);
  course->ShowProgress(summaries.value(Progress::CourseId(e.lid, e.cid)));
  auto* box = static_cast<QVBoxLayout*>(content->layout());
  box->insertWidget(box->count() - 1, course);  // before the closing stretch
  if (!query.isEmpty()) course->setVisible(Matches(course->searchName, course->searchDesc));
  // Its text laid out now, in the batch's time rather than in the next frame's; the layout
  // keeps what the row measured.
  const int width = box->contentsRect().width();
  // Without a width yet, the size hint stands in for the wrapped height. The spacing counts too: a
  // row 60 high reports 75.
  return (width > 0 ? course->heightForWidth(width) : course->sizeHint().height()) + box->spacing();
}

void SCourses::Finish() { batches->Finish(); }

bool SCourses::Matches(const QString& name, const QString& desc) const {
  return query.isEmpty() || name.contains(query) || desc.contains(query);
}

void SCourses::Search(const QString& q) {
  query = q;
  for (QObject* o : content->children())
    if (auto* row = qobject_cast<WCourse*>(o))
      row->setVisible(Matches(row->searchName, row->searchDesc));
}
