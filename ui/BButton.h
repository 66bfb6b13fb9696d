// Flat icon-only push button showing ":/img/<name>.svg", with a tool tip, no keyboard
// focus and a pointing-hand cursor. Main thread.
#pragma once

#include <QPushButton>

class BButton : public QPushButton {
  Q_OBJECT

 public:
  // Fixed size width x height (width x width when height is 0); paddingBottom in pixels,
  // 0 for none.
  BButton(const QString& name, const QString& tooltip, int iconSize, int width, int height = 0,
          int paddingBottom = 0, QWidget* parent = nullptr);
};
