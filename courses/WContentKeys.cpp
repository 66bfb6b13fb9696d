// The course pane's rows from the keyboard and for assistive technology: segment heads and
// items move the focus among the visible rows, open, start and show their menus, and
// describe themselves (number, name, kind, duration, state).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTextDocumentFragment>

#include "courses/ItemHost.h"
#include "courses/WContent.h"

namespace {

// Looks the key up when it is called, so each literal is also wrapped in QT_TRANSLATE_NOOP, which
// lets the translation tools find it.
QString Text(const char* key) { return QCoreApplication::translate("Access", key); }

// A duration as it is spoken: "1 h 5 min", "4 min 5 s", "40 s".
QString Spoken(int seconds) {
  // Parts that are zero are left out: 3900 gives "1 h 5 min" and 3605 gives "1 h 5 s".
  QStringList parts;
  if (seconds >= 3600) parts << Text(QT_TRANSLATE_NOOP("Access", "%1 h")).arg(seconds / 3600);
  if (seconds % 3600 >= 60)
    parts << Text(QT_TRANSLATE_NOOP("Access", "%1 min")).arg(seconds % 3600 / 60);
  // A duration of 0 would otherwise leave the list empty, so it is spoken as "0 s".
  if (seconds % 60 || seconds == 0)
    parts << Text(QT_TRANSLATE_NOOP("Access", "%1 s")).arg(seconds % 60);
  return parts.join(QLatin1Char(' '));
}

// Goes by the entry's "type" string because the item's TYPE is coarser: video and audio are both
// MEDIA. A missing or unknown type reads as text.
QString Kind(const WContent* item) {
  const QString type = item->entry.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("vid")) return Text(QT_TRANSLATE_NOOP("Access", "video"));
  if (type == QLatin1String("aud")) return Text(QT_TRANSLATE_NOOP("Access", "audio"));
  if (type == QLatin1String("exm")) return Text(QT_TRANSLATE_NOOP("Access", "exam"));
  if (type == QLatin1String("dls")) return Text(QT_TRANSLATE_NOOP("Access", "file"));
  return Text(QT_TRANSLATE_NOOP("Access", "text"));
}

}  // namespace

// Segment heads.

QString WSegHead::AccessText(QAccessible::Text t) const {
  return t == QAccessible::Name ? name : QString();
}

QAccessible::State WSegHead::AccessState() const {
  QAccessible::State s;
  // Both flags are derived from the segment at each query, so there is no copy that could fall out
  // of step with it.
  s.expandable = true;
  s.expanded = segment->expanded;
  s.collapsed = !segment->expanded;
  return s;
}

QStringList WSegHead::AccessActions() const { return {QAccessibleActionInterface::pressAction()}; }

// Press is the one action offered, so the action's name is not looked at.
void WSegHead::AccessDo(const QString&) {
  if (clickable) segment->SetExpanded(!segment->expanded);
}

void WSegHead::keyPressEvent(QKeyEvent* e) {
  if (Access::RowKey(this, e)) return;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int key = e->key();
  // From here on Right means open and Left means close. In a right-to-left layout the Left key on
  // a closed head is turned into Right and opens it.
  if (rtl && key == Qt::Key_Left)
    key = Qt::Key_Right;
  else if (rtl && key == Qt::Key_Right)
    key = Qt::Key_Left;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      AccessDo(QString());
      Access::Changed(this, QAccessible::StateChanged);
      return;
    case Qt::Key_Right:
      // Opening with the arrow does not depend on clickable, unlike the toggle in AccessDo.
      if (!segment->expanded) {
        segment->SetExpanded(true);
        Access::Changed(this, QAccessible::StateChanged);
      } else {
        Access::Step(this, 1);  // its first item
      }
      return;
    case Qt::Key_Left:
      // A head that is not clickable stays open, but the key still counts as handled.
      if (segment->expanded && clickable) {
        segment->SetExpanded(false);
        Access::Changed(this, QAccessible::StateChanged);
      }
      return;
    default:
      QWidget::keyPressEvent(e);
  }
}

void WSegHead::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  Access::Reveal(this);
}

// Items.

QString WContent::AccessText(QAccessible::Text t) const {
  if (t == QAccessible::Description) {
    if (!descLabel) return QString();
    // The description is rich text: the tags are dropped, and line breaks and runs of spaces
    // become single spaces.
    return QTextDocumentFragment::fromHtml(entry.value(QStringLiteral("desc")).toString())
        .toPlainText()
        .simplified();
  }
  if (t != QAccessible::Name) return QString();
  QStringList parts{QString::number(number) + QStringLiteral(". ") +
                        entry.value(QStringLiteral("name")).toString(),
                    Kind(this)};
  // Exams hold minutes while Spoken takes seconds: 90 becomes 5400 and is spoken as "1 h 30 min".
  // A time of 0 is not mentioned.
  if (time > 0) parts << Spoken(type == EXAM ? time * 60 : time);
  const ItemHost* host = Host();
  if (marked && host && host->IsOpen(this))
    parts << (type != MEDIA   ? Text(QT_TRANSLATE_NOOP("Access", "open"))
              : host->Plays() ? Text(QT_TRANSLATE_NOOP("Access", "playing"))
                              : Text(QT_TRANSLATE_NOOP("Access", "paused")));
  // The cast relies on the type EXAM being given to WExam objects only. A passed exam reads
  // "passed" and not "done" as well.
  if (type == EXAM && static_cast<const WExam*>(this)->passed)
    parts << Text(QT_TRANSLATE_NOOP("Access", "passed"));
  else if (done)
    parts << Text(QT_TRANSLATE_NOOP("Access", "done"));
  // This exam is the prerequisite, not the item itself; null means that the item waits for none.
  if (exam && !exam->passed)
    parts << Text(QT_TRANSLATE_NOOP("Access", "locked until exam %1 is passed")).arg(exam->number);
  return parts.join(QStringLiteral(", "));
}

QAccessible::State WContent::AccessState() const {
  QAccessible::State s;
  s.selectable = true;
  s.selected = marked;
  // Must agree with AccessActions, which offers the menu action under the same condition.
  s.hasPopup = type != EXAM;
  return s;
}

QStringList WContent::AccessActions() const {
  QStringList actions{QAccessibleActionInterface::pressAction()};
  if (type != EXAM) actions << QAccessibleActionInterface::showMenuAction();
  return actions;
}

// Whatever is not the menu action starts the item. Outside a main window Host() is null and
// nothing happens.
void WContent::AccessDo(const QString& action) {
  if (action == QAccessibleActionInterface::showMenuAction()) {
    ContextMenu(mapToGlobal(rect().center()));
    return;
  }
  if (ItemHost* host = Host()) host->Start(this);
}

void WContent::ContextMenu(const QPoint& globalPos) {
  QMenu menu(this);
  ProgressEntries(&menu);
  // A menu without entries is not opened, as for an exam, which gets none from ProgressEntries.
  if (!menu.actions().isEmpty()) menu.exec(globalPos);
}

void WContent::keyPressEvent(QKeyEvent* e) {
  if (Access::RowKey(this, e)) return;
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    AccessDo(QAccessibleActionInterface::pressAction());
    return;
  }
  if (Access::MenuKey(e)) {
    ContextMenu(mapToGlobal(rect().center()));
    return;
  }
  if ((e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) && !e->modifiers()) {
    // Towards the start of the line: the segment's head; the other way there is nothing.
    const int back = layoutDirection() == Qt::RightToLeft ? Qt::Key_Right : Qt::Key_Left;
    if (e->key() == back && segment) segment->head->setFocus(Qt::OtherFocusReason);
    // A plain arrow ends here even when the focus did not move, so it is not passed on to the
    // parent widget.
    return;
  }
  WSearch::keyPressEvent(e);
}

void WContent::focusInEvent(QFocusEvent* e) {
  WSearch::focusInEvent(e);
  Access::Reveal(this);
}
