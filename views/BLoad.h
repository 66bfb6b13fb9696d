// The exam view's start and end buttons: a caption with a small spinner shown while busy.
// They take focus from Tab (a click leaves the focus where it was) and are pressed by
// Return and Space as well; for assistive technology they are buttons named by their
// caption, busy while a request runs. Main thread.
#pragma once

#include <QFrame>

#include "ui/Access.h"

class QLabel;
class WLoad;

class BLoad : public QFrame, public AItem {
  Q_OBJECT

 public:
  BLoad(const QString& caption, QWidget* parent = nullptr);

  bool busy = false;  // set while a request runs; clicks are then ignored
  WLoad* spinner;
  QLabel* caption;

  QAccessible::Role AccessRole() const override { return QAccessible::Button; }
  QString AccessText(QAccessible::Text t) const override;
  QAccessible::State AccessState() const override;
  QStringList AccessActions() const override;
  void AccessDo(const QString& action) override;

 signals:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
