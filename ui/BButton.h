// Flat icon-only push button showing ":/img/<name>.svg", with a tool tip that is also its
// accessible name, a pointing-hand cursor, and keyboard focus from Tab only (a click leaves
// the focus where it was, so the playback keys keep working). A button that switches
// something on and off (Toggle) is a toggle button for assistive technology. Main thread.
#pragma once

#include <QPushButton>

#include "ui/Access.h"

class BButton : public QPushButton, public AItem {
  Q_OBJECT

 public:
  // Fixed size width x height (width x width when height is 0); paddingBottom in pixels,
  // 0 for none.
  BButton(const QString& name, const QString& tooltip, int iconSize, int width, int height = 0,
          int paddingBottom = 0, QWidget* parent = nullptr);

  // Makes the button a toggle and sets its state (the icon is the caller's).
  void Toggle(bool on);
  // The tool tip and the accessible name together.
  void Tip(const QString& tooltip);

  int toggled = -1;  // -1: not a toggle; else 0 off, 1 on

  QAccessible::Role AccessRole() const override { return QAccessible::Button; }
  QString AccessText(QAccessible::Text t) const override;
  QAccessible::State AccessState() const override;
  QStringList AccessActions() const override;
  void AccessDo(const QString& action) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
