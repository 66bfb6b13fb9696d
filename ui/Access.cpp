/*
 * Presents AItem widgets to Qt's accessibility layer, moves the focus through lists of rows by key
 * and works out a window's tab stops. Install registers the factory and the filter that Keyboard
 * reads, so it runs once the QApplication exists. A list here is the content widget of a
 * QScrollArea: Container finds it from a row, Rows collects its rows in layout order, and Step and
 * RowKey move among them. Reveal records a list's latest row in lastRows, which Stops reads so
 * that tabbing returns to that row. This state is shared without locks and belongs to the GUI
 * thread.
 */
#include "ui/Access.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace {

// The interface of an AItem widget: a leaf whose texts, state and actions the widget gives.
class AItemInterface : public QAccessibleWidget {
 public:
  AItemInterface(QWidget* w, AItem* item) : QAccessibleWidget(w, item->AccessRole()), item(item) {}

  QString text(QAccessible::Text t) const override {
    const QString own = item->AccessText(t);
    return own.isEmpty() ? Access::Plain(QAccessibleWidget::text(t)) : Access::Plain(own);
  }
  QAccessible::Role role() const override { return item->AccessRole(); }
  // Flags are only added: a state Qt already reports, such as disabled, stays set even when the
  // item does not give it.
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const QAccessible::State add = item->AccessState();
    s.checkable |= add.checkable;
    s.checked |= add.checked;
    s.selectable |= add.selectable;
    s.selected |= add.selected;
    s.expandable |= add.expandable;
    s.expanded |= add.expanded;
    s.collapsed |= add.collapsed;
    s.disabled |= add.disabled;
    s.pressed |= add.pressed;
    s.busy |= add.busy;
    s.hasPopup |= add.hasPopup;
    return s;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QStringList actionNames() const override {
    return item->AccessActions() + QAccessibleWidget::actionNames();
  }
  // The item's own action wins when Qt's widget actions include one of the same name.
  void doAction(const QString& action) override {
    if (item->AccessActions().contains(action))
      item->AccessDo(action);
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  AItem* item;  // the widget itself
};

// Returning null lets Qt go on to its other factories. The cast fails while the base constructors
// of an AItem widget still run, so an interface asked for that early is a plain one; Own replaces
// it.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (auto* item = dynamic_cast<AItem*>(widget)) return new AItemInterface(widget, item);
  return nullptr;
}

// Return presses a button; arrow keys of a button marked "arrows" go on to its parents.
class Presser : public QObject {
 public:
  // The cast to a button holds because Press is what installs this filter. Return is consumed on a
  // disabled button too, so it does not travel on to the parents.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* button = static_cast<QAbstractButton*>(watched);
    switch (static_cast<QKeyEvent*>(e)->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (button->isEnabled()) button->animateClick();
        return true;
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
        if (!button->property(ArrowsOn).toBool()) return false;
        e->ignore();  // filtered but not accepted: the parents see it
        return true;
      default:
        return false;
    }
  }
  static constexpr const char* ArrowsOn = "pressArrows";
};

// Becomes null by itself when the label is destroyed, which Announce checks.
QPointer<QLabel> live;
QString said;
// The row of each list that had the focus last.
QHash<QWidget*, QPointer<QWidget>> lastRows;

constexpr int PageRows = 8;  // rows Page Up and Page Down move

// Remembers whether the last input came from the keyboard or the mouse.
class InputMode : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress)
      keyboard = true;
    else if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::TouchBegin)
      keyboard = false;
    return false;
  }
  bool keyboard = false;
};

InputMode* mode = nullptr;

// A row must take focus by Tab as well as have a list or tree role; one that takes clicks only is
// left out.
bool IsRow(QWidget* w) {
  auto* item = dynamic_cast<AItem*>(w);
  if (!item || !(w->focusPolicy() & Qt::TabFocus)) return false;
  const auto role = item->AccessRole();
  return role == QAccessible::ListItem || role == QAccessible::TreeItem;
}

void Collect(QLayout* layout, QList<QWidget*>& rows);

// Tests isHidden, not isVisible, so rows still count while a parent is not shown. A row comes
// before rows nested in its own layout; widgets outside any layout are not found.
void Collect(QWidget* w, QList<QWidget*>& rows) {
  if (w->isHidden()) return;
  if (IsRow(w)) rows.append(w);
  if (w->layout()) Collect(w->layout(), rows);
}

void Collect(QLayout* layout, QList<QWidget*>& rows) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* it = layout->itemAt(i);
    if (QWidget* w = it->widget())
      Collect(w, rows);
    else if (QLayout* l = it->layout())
      Collect(l, rows);
  }
}

}  // namespace

namespace Access {

void Install() {
  static bool done = false;
  if (done) return;
  done = true;
  QAccessible::installFactory(Factory);
  mode = new InputMode;
  mode->setParent(qApp);
  qApp->installEventFilter(mode);
}

bool Keyboard() { return mode && mode->keyboard; }

// Qt caches one interface per widget, so the cached one has to be deleted before the second query
// can reach Factory again.
void Own(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  if (iface && !dynamic_cast<AItemInterface*>(iface)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    QAccessible::queryAccessibleInterface(widget);
  }
}

// Drops the invisible marks that steer text direction: a name of three letters between U+2068 and
// U+2069 goes from five characters to three.
QString Plain(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if (u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
        (u >= 0x2066 && u <= 0x2069))
      continue;
    out.append(c);
  }
  return out;
}

// An empty description leaves an earlier one in place.
void Name(QWidget* widget, const QString& name, const QString& description) {
  widget->setAccessibleName(Plain(name));
  if (!description.isEmpty()) widget->setAccessibleDescription(Plain(description));
}

void Changed(QWidget* widget, QAccessible::Event event) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent e(widget, event);
  QAccessible::updateAccessibility(&e);
}

void Live(QLabel* label) { live = label; }

// The text is kept for Said even without a live label. The label is updated before the events go
// out, so a reader that asks on the event gets the new text; repeating a text sends the events
// again.
void Announce(const QString& text) {
  said = Plain(text);
  if (!live) return;
  live->setText(said);
  live->setAccessibleName(said);
  Changed(live, QAccessible::NameChanged);
  Changed(live, QAccessible::Alert);
}

QString Said() { return said; }

// One filter serves all buttons. Calling this again for a button only changes its arrow setting,
// as Qt does not install the same filter twice.
void Press(QAbstractButton* button, bool arrows) {
  static Presser presser;
  button->setProperty(Presser::ArrowsOn, arrows);
  button->installEventFilter(&presser);
}

QList<QWidget*> Rows(QWidget* container) {
  QList<QWidget*> rows;
  if (container) Collect(container, rows);
  return rows;
}

// A scroll area's content sits in the viewport, so the area is its grandparent. The nearest one
// wins; null means the row is in no scroll area.
QWidget* Container(QWidget* row) {
  for (QWidget* w = row ? row->parentWidget() : nullptr; w; w = w->parentWidget()) {
    QWidget* p = w->parentWidget();  // the viewport
    if (p && qobject_cast<QScrollArea*>(p->parentWidget()) &&
        static_cast<QScrollArea*>(p->parentWidget())->widget() == w)
      return w;
  }
  return nullptr;
}

bool Step(QWidget* row, int step) {
  const QList<QWidget*> rows = Rows(Container(row));
  if (rows.isEmpty()) return false;
  const int i = rows.indexOf(row);
  // A row not found in the list enters it at the near end: the first row going down, the last
  // going up.
  int j = i < 0 ? (step > 0 ? 0 : rows.size() - 1) : i + step;
  // With 5 rows, from index 3 a step of 8 gives 11 and is cut to 4, while a step of 1 from index 4
  // fails and leaves the focus alone.
  if (i >= 0 && (j < 0 || j >= rows.size())) {
    if (std::abs(step) == 1) return false;
    j = std::clamp(j, 0, int(rows.size()) - 1);  // a page or an end: as far as there are rows
  }
  if (j < 0 || j >= rows.size() || j == i) return false;
  rows[j]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

// True means the key was used up, even when Step could not move, so at the end of a list it does
// not pass to the parents. Shift is not among the refused modifiers.
bool RowKey(QWidget* row, const QKeyEvent* e) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  // Larger than any expected row count, so Step cuts it to the first or last row; small enough
  // that adding an index cannot overflow.
  constexpr int Far = 1 << 20;
  switch (e->key()) {
    case Qt::Key_Up:
      Step(row, -1);
      return true;
    case Qt::Key_Down:
      Step(row, 1);
      return true;
    case Qt::Key_PageUp:
      Step(row, -PageRows);
      return true;
    case Qt::Key_PageDown:
      Step(row, PageRows);
      return true;
    case Qt::Key_Home:
      Step(row, -Far);
      return true;
    case Qt::Key_End:
      Step(row, Far);
      return true;
    default:
      return false;
  }
}

bool MenuKey(const QKeyEvent* e) {
  return e->key() == Qt::Key_Menu ||
         (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier));
}

void Reveal(QWidget* widget) {
  if (widget && IsRow(widget))
    if (QWidget* list = Container(widget)) lastRows[list] = widget;
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      // Only the nearest scroll area is scrolled, and only for a widget inside its content, not
      // for one of the area's own parts.
      if (area->widget() && area->widget()->isAncestorOf(widget))
        area->ensureWidgetVisible(widget, 0, 10);
      return;
    }
}

namespace {

// A widget with a focus proxy is not a stop itself; the walk goes on into its children.
bool IsStop(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->focusProxy();
}

struct Walk {
  QSet<const QWidget*> skip;
  QWidget* focused;
  QWidget* focusedList;
  QSet<QWidget*> lists;
  QList<QWidget*> stops;

  void Widget(QWidget* w) {
    if (w->isHidden() || skip.contains(w)) return;
    if (IsStop(w)) {
      if (IsRow(w)) {
        QWidget* list = Access::Container(w);
        const QPointer<QWidget> last = lastRows.value(list);
        const bool lastShown =
            last && last != w && Access::Container(last) == list && last->isVisibleTo(list);
        // In the focused list only the focused row counts. Elsewhere the remembered row stands for
        // the list, or the first row met if none is usable. With row 3 remembered, visiting row 0
        // appends row 3 and marks the list, so rows 1 to 3 add nothing.
        if (list == focusedList ? w == focused : lastShown ? false : !lists.contains(list))
          stops.append(w);
        else if (list != focusedList && lastShown && !lists.contains(list))
          stops.append(last);
        lists.insert(list);
      } else {
        stops.append(w);
      }
      return;  // a control's own parts are not stops of the window
    }
    // Laid-out children come first, in layout order, then the rest, which is how a scroll area's
    // viewport is reached. An area that takes Tab focus itself ends the walk above, and its rows
    // are not visited.
    QSet<QWidget*> done;
    if (w->layout()) Layout(w->layout(), done);
    for (QObject* o : w->children())
      if (o->isWidgetType() && !done.contains(static_cast<QWidget*>(o)) &&
          !static_cast<QWidget*>(o)->isWindow())
        Widget(static_cast<QWidget*>(o));
  }
  void Layout(QLayout* layout, QSet<QWidget*>& done) {
    for (int i = 0; i < layout->count(); ++i) {
      QLayoutItem* it = layout->itemAt(i);
      if (QWidget* w = it->widget()) {
        done.insert(w);
        Widget(w);
      } else if (QLayout* l = it->layout()) {
        Layout(l, done);
      }
    }
  }
};

}  // namespace

QList<QWidget*> Stops(const QList<QWidget*>& groups, const QList<QWidget*>& skip,
                      QWidget* focused) {
  Walk walk;
  for (QWidget* w : skip)
    if (w) walk.skip.insert(w);
  walk.focused = focused;
  walk.focusedList = focused && IsRow(focused) ? Container(focused) : nullptr;
  for (QWidget* g : groups)
    if (g && g->isVisible()) {
      // A group listed in skip is still walked at its own turn. With groups A and B, B inside A
      // and also in skip, A's stops come without B's, and B's follow. Afterwards it is skipped
      // inside later groups.
      walk.skip.remove(g);
      walk.Widget(g);
      walk.skip.insert(g);
    }
  return walk.stops;
}

}  // namespace Access
