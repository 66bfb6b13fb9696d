// The exam view's start and end buttons: a caption with a small spinner shown while busy.
// Main thread.
#pragma once

#include <QFrame>

class QLabel;
class WLoad;

class BLoad : public QFrame {
  Q_OBJECT

 public:
  BLoad(const QString& caption, QWidget* parent = nullptr);

  bool busy = false;  // set while a request runs; clicks are then ignored
  WLoad* spinner;
  QLabel* caption;

 signals:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};
