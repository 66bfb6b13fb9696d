// How far the learner has come, drawn small: a thin bar filled to a part (from the right in
// a right-to-left layout) and a check mark. Used by the course pane's items and head and by
// the course list's rows. Main thread.
#pragma once

#include <QWidget>

class WProgress : public QWidget {
  Q_OBJECT

 public:
  explicit WProgress(QWidget* parent = nullptr);

  // part: 0 to 1.
  void Set(double part);
  double part = 0;
  int gap = 4;  // pixels above the bar

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class WTick : public QWidget {
  Q_OBJECT

 public:
  explicit WTick(QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
