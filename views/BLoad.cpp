/*
 * Lays out a centred spinner and caption that act as one button. A mouse release, an unmodified
 * Return, Enter or Space, and the press action of assistive technology all end in the Clicked
 * signal. Each of these paths tests busy first, so nothing is emitted while a request runs. The
 * code here only reads busy: the button's user has to set and clear it.
 */
#include "views/BLoad.h"

#include <QColor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "ui/WLoad.h"

BLoad::BLoad(const QString& text, QWidget* parent) : QFrame(parent) {
  static QColor white(QStringLiteral("#FFF"));  // kept for the spinners' life
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(4, 4, 4, 7);
  box->setSpacing(6);
  spinner = new WLoad(this, 12, 2, 0, &white);
  caption = new QLabel(text, this);
  box->addStretch();
  box->addWidget(spinner);
  box->addWidget(caption);
  box->addStretch();
  Access::Name(this, text);
}

QString BLoad::AccessText(QAccessible::Text t) const {
  if (t == QAccessible::Name) return accessibleName();
  if (t == QAccessible::Description) return accessibleDescription();
  return QString();
}

QAccessible::State BLoad::AccessState() const {
  QAccessible::State s;
  s.busy = busy;
  return s;
}

QStringList BLoad::AccessActions() const { return {QAccessibleActionInterface::pressAction()}; }

void BLoad::AccessDo(const QString&) {
  if (!busy) emit Clicked();
}

void BLoad::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (!busy) emit Clicked();
}

void BLoad::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Enter on the numeric keypad arrives with KeypadModifier, so it counts as unmodified; with
  // Shift, Ctrl or Alt held, the key goes on to QFrame.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      if (!busy) emit Clicked();
      return;  // pressed, or refused while busy; never the window's play key
    }
  }
  QFrame::keyPressEvent(event);
}
