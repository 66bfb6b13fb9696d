/*
 * Shows the open course as a column of rows that are made only when needed. Course rebuilds the
 * model, loads the progress into it and gives Batches a callback that makes the top-level rows;
 * all other requests go through Widget, which returns the existing row or calls Make. The widgets
 * vector runs parallel to model.places, with null for a row not made yet, so both must be replaced
 * together. Searches and progress changes reach only existing rows; Make brings a new row up to
 * date from the stored query and the model.
 */
#include "courses/SCourse.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "courses/Batches.h"
#include "courses/Progress.h"
#include "courses/RichText.h"
#include "courses/WContent.h"
#include "ui/Access.h"
#include "ui/WPane.h"

namespace {

// Where a widget of a place goes in a column of places in order: before the first widget of
// a later place, else after the last one (before a closing stretch).
int Position(QBoxLayout* box, int place) {
  int end = box->count();
  // The closing stretch is not counted, so that new rows stay above it.
  if (end > 0 && box->itemAt(end - 1)->spacerItem()) --end;
  // Made in order most of the time: then it goes last.
  if (end > 0)
    if (auto* last = qobject_cast<WSearch*>(box->itemAt(end - 1)->widget()))
      if (last->place < place) return end;
  // With rows for places 0 and 4 present, place 2 stops at the row of 4 and takes its index, 1.
  for (int i = 0; i < end; ++i)
    if (auto* w = qobject_cast<WSearch*>(box->itemAt(i)->widget()))
      if (w->place > place) return i;
  return end;
}

}  // namespace

SCourse::SCourse(QWidget* parent) : WSPane(parent), batches(new Batches(this)) {
  percent = new QLabel(head);
  percent->setObjectName(QStringLiteral("percent"));
  percent->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: normal;"));
  const int at = row->indexOf(title) + 1;
  row->insertSpacing(at, 10);
  row->insertWidget(at + 1, percent);
}

void SCourse::Course(const QDir& folder, const QJsonObject& info, const QJsonArray& data,
                     const QJsonObject& user) {
  title->setText(RichText::Elide(info.value(QStringLiteral("name")).toString()));
  // Stopped before anything is replaced: the callback looks up rows through top, widgets and the
  // model.
  batches->Stop();
  // takeWidget hands over ownership, so the old column must be deleted here; deleteLater lets a
  // handler of one of its rows that is still running return first.
  if (QWidget* old = scroll->takeWidget()) old->deleteLater();
  content = new QWidget;
  auto* box = new QVBoxLayout(content);
  box->setSpacing(0);
  box->setContentsMargins(0, 0, 0, 10);
  box->addStretch();
  scroll->setWidget(content);

  dir = folder;
  dataDir = dir.absoluteFilePath(QStringLiteral("data"));
  query.clear();
  searched = false;
  model.Build(data, user);
  // Must follow Build, whose places it fills in, and precede Percent, which counts them.
  Progress::Load(model);
  Percent();
  widgets = QVector<WSearch*>(model.places.size(), nullptr);
  top.clear();
  // Takes the segments, whose own segment stays -1, and the items above the first one. For item,
  // segment, item, item, segment, top is 0, 1, 4.
  for (int i = 0; i < model.places.size(); ++i)
    if (model.places[i].segment < 0) top.append(i);
  batches->Start(top.size(), [this](int row) { return Widget(top[row])->sizeHint().height(); });
  show();
}

// A place of -1 gives null, so Make can pass p.exam and p.segment without checking them.
WSearch* SCourse::Widget(int place) {
  if (place < 0 || place >= widgets.size()) return nullptr;
  return widgets[place] ? widgets[place] : Make(place);
}

WContent* SCourse::Item(int place) { return qobject_cast<WContent*>(Widget(place)); }

WSearch* SCourse::Make(int place) {
  const CourseModel::Place& p = model.places[place];
  const QJsonObject& e = p.entry;
  WSearch* made = nullptr;
  QBoxLayout* box = static_cast<QBoxLayout*>(content->layout());
  if (p.kind == CourseModel::Segment) {
    auto* segment = new WSegment(e.value(QStringLiteral("name")).toString(),
                                 e.value(QStringLiteral("desc")).toString(), dataDir, content);
    segment->pane = this;
    made = segment;
  } else {
    // The prerequisite exam first: it refers to the one before it in turn.
    auto* exam = static_cast<WExam*>(Widget(p.exam));
    // The segment's row has to exist before the item, which goes into its bodyLayout. Build sets
    // segment only to a segment's place, so the static cast holds.
    auto* segment = static_cast<WSegment*>(Widget(p.segment));
    WContent* item = nullptr;
    if (p.kind == WContent::MEDIA) {
      item = new WMedia(p.number, e, segment, exam, dir);
    } else if (p.kind == WContent::TEXT) {
      item =
          new WText(p.number, e, segment, exam,
                    RichText::Body(e.value(QStringLiteral("text")).toString(), dataDir), dataDir);
    } else {
      item = new WExam(p.number, e, segment, exam, p.passed, dataDir);
    }
    if (segment) box = segment->bodyLayout;
    if (p.done || p.part > 0) item->ShowProgress(p.part, p.done);
    made = item;
  }
  // Place recognises a row by both its number and its entry in widgets, so both are set before
  // Search runs on it.
  made->place = place;
  widgets[place] = made;
  box->insertWidget(Position(box, place), made);
  // A search made earlier could not reach this row, so it is applied now.
  if (searched) made->Search(query);
  return made;
}

// Rows already made are left as they are, so repeated calls are harmless.
void SCourse::Fill(WSegment* segment) {
  const int at = Place(segment);
  if (at < 0) return;
  for (int i = at + 1; i < model.places[at].end; ++i) Widget(i);
}

// Tells from the model's texts alone whether a search would find a row not made yet. An empty
// query matches every such row.
bool SCourse::Unmade(const WSegment* segment, const QString& q) const {
  const int at = Place(segment);
  if (at < 0) return false;
  for (int i = at + 1; i < model.places[at].end; ++i)
    if (!widgets[i] && model.Matches(i, q)) return true;
  return false;
}

// Passes over media rows that exist but are disabled; the first other one is made if need be.
// Media returns only media places, which makes the cast valid.
WMedia* SCourse::Neighbour(const WContent* item, int step) {
  const int at = Place(item);
  if (at < 0 || !isEnabled()) return nullptr;
  for (int i = model.Media(at, step); i >= 0; i = model.Media(i, step))
    if (!widgets[i] || widgets[i]->isEnabled()) return static_cast<WMedia*>(Widget(i));
  return nullptr;
}

// The identity check matters after Course: an old row awaiting deletion may still carry a number
// that is valid in the new course.
int SCourse::Place(const WSearch* w) const {
  return w && w->place >= 0 && w->place < widgets.size() && widgets[w->place] == w ? w->place : -1;
}

void SCourse::Search(const QString& q) {
  query = q;
  searched = true;
  for (QObject* o : content->children())
    if (auto* s = qobject_cast<WSearch*>(o)) s->Search(q);
}

// Walks the flat list of places, so it crosses from one segment into the next. Unlike Neighbour it
// does not look at whether the row is enabled.
WContent* SCourse::Step(const WContent* item, int step) {
  const int at = Place(item);
  if (at < 0 || !isEnabled()) return nullptr;
  for (int i = at + step; i >= 0 && i < model.places.size(); i += step)
    if (model.places[i].kind != CourseModel::Segment) return Item(i);
  return nullptr;
}

// toHex writes lower case while the description may use capitals, hence the comparison without
// case.
int SCourse::Find(const QByteArray& id) const {
  const QString hex = QString::fromLatin1(id.toHex());
  for (int i = 0; i < model.places.size(); ++i)
    if (model.places[i].kind != CourseModel::Segment &&
        model.places[i]
                .entry.value(QStringLiteral("_id"))
                .toString()
                .compare(hex, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

// The model must be updated before this call. A row not made yet is skipped, but the percentage
// changes all the same.
void SCourse::Progressed(int place) {
  if (place < 0 || place >= widgets.size()) return;
  const CourseModel::Place& p = model.places[place];
  if (auto* item = qobject_cast<WContent*>(widgets[place])) item->ShowProgress(p.part, p.done);
  Percent();
}

void SCourse::Progressed() {
  for (int i = 0; i < widgets.size(); ++i)
    if (auto* item = qobject_cast<WContent*>(widgets[i]))
      item->ShowProgress(model.places[i].part, model.places[i].done);
  Percent();
}

// Integer division rounds down: 199 of 200 shows 99%, and 100% appears only when everything is
// done.
void SCourse::Percent() {
  Progress::Summary s;
  Progress::Count(model, &s);
  percent->setText(s.of > 0 ? QStringLiteral("%1%").arg(s.done * 100 / s.of) : QString());
  percent->setToolTip(
      QCoreApplication::translate("Progress", "%1 of %2 done").arg(s.done).arg(s.of));
}

void SCourse::Reveal(WContent* item) {
  const int at = Place(item);
  if (at < 0) return;
  if (item->segment) item->segment->SetExpanded(true);
  // The rows above it made now: made later, they would push it down.
  const int row = item->segment ? Place(item->segment) : at;
  // top is in ascending order, so the first place beyond the row ends the loop.
  for (int t : top) {
    if (t > row) break;
    Widget(t);
  }
  // Once the layout has placed it.
  QPointer<WContent> shown(item);
  // The item may be deleted before the timer fires, for instance when another course opens; the
  // QPointer is then null. Activating the layout first gives the scroll area final positions.
  QTimer::singleShot(0, this, [this, shown] {
    if (!shown) return;
    content->layout()->activate();
    scroll->ensureWidgetVisible(shown, 0, scroll->viewport()->height() / 3);
  });
}

// The first marked item wins; without one the base pane decides.
QWidget* SCourse::Target() {
  for (QWidget* row : Access::Rows(scroll->widget()))
    if (auto* item = qobject_cast<WContent*>(row); item && item->marked) return item;
  return WPane::Target();
}
