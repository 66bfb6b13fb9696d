#include "ui/BButton.h"

#include <QIcon>
#include <QKeyEvent>

BButton::BButton(const QString& name, const QString& tooltip, int iconSize, int width, int height,
                 int paddingBottom, QWidget* parent)
    : QPushButton(parent) {
  setIcon(QIcon(QStringLiteral(":/img/") % name % QStringLiteral(".svg")));
  setIconSize(QSize(iconSize, iconSize));
  Tip(tooltip);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
  setFixedSize(width, height ? height : width);
  if (paddingBottom)
    setStyleSheet(QStringLiteral("QPushButton {padding-bottom: ") % QString::number(paddingBottom) %
                  QStringLiteral("}"));
  Access::Own(this);  // an interface asked for while it was being built goes
}

void BButton::Toggle(bool on) {
  const bool changed = toggled != int(on);
  toggled = on;
  if (changed) {
    QAccessible::State s;
    s.checked = true;
    QAccessibleStateChangeEvent e(this, s);
    if (QAccessible::isActive()) QAccessible::updateAccessibility(&e);
  }
}

void BButton::Tip(const QString& tooltip) {
  setToolTip(tooltip);
  Access::Name(this, tooltip);
}

QString BButton::AccessText(QAccessible::Text t) const {
  if (t == QAccessible::Name) return accessibleName().isEmpty() ? toolTip() : accessibleName();
  if (t == QAccessible::Description) return accessibleDescription();
  return QString();
}

QAccessible::State BButton::AccessState() const {
  QAccessible::State s;
  if (toggled >= 0) {
    s.checkable = true;
    s.checked = toggled == 1;
  }
  return s;
}

QStringList BButton::AccessActions() const {
  QStringList actions{QAccessibleActionInterface::pressAction()};
  if (toggled >= 0) actions << QAccessibleActionInterface::toggleAction();
  return actions;
}

void BButton::AccessDo(const QString&) { click(); }

void BButton::keyPressEvent(QKeyEvent* event) {
  // Return presses the focused button as Space does (outside dialogs a push button leaves
  // Return to its window, which would switch full screen).
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (isEnabled()) animateClick();
    return;
  }
  // The arrows stay the window's playback keys (seek, volume) rather than moving the focus.
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      event->ignore();
      return;
    default:
      QPushButton::keyPressEvent(event);
  }
}
