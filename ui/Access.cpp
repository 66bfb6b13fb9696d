#include "ui/Access.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QWidget>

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
  void doAction(const QString& action) override {
    if (item->AccessActions().contains(action))
      item->AccessDo(action);
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  AItem* item;  // the widget itself
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (auto* item = dynamic_cast<AItem*>(widget)) return new AItemInterface(widget, item);
  return nullptr;
}

// Return presses a button; arrow keys of a button marked "arrows" go on to its parents.
class Presser : public QObject {
 public:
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

QPointer<QLabel> live;
QString said;

bool IsRow(QWidget* w) {
  auto* item = dynamic_cast<AItem*>(w);
  if (!item || !(w->focusPolicy() & Qt::TabFocus)) return false;
  const auto role = item->AccessRole();
  return role == QAccessible::ListItem || role == QAccessible::TreeItem;
}

void Collect(QLayout* layout, QList<QWidget*>& rows);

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
}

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

void Announce(const QString& text) {
  said = Plain(text);
  if (!live) return;
  live->setText(said);
  live->setAccessibleName(said);
  Changed(live, QAccessible::NameChanged);
  Changed(live, QAccessible::Alert);
}

QString Said() { return said; }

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

bool Step(QWidget* container, QWidget* row, int step) {
  const QList<QWidget*> rows = Rows(container);
  const int i = rows.indexOf(row);
  const int j = i < 0 ? (step > 0 ? 0 : rows.size() - 1) : i + step;
  if (j < 0 || j >= rows.size()) return false;
  rows[j]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

}  // namespace Access
