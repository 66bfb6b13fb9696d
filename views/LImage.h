// A picture label that keeps the picture's proportions: its height follows its width.
// Main thread.
#pragma once

#include <QLabel>

class LImage : public QLabel {
  Q_OBJECT

 public:
  explicit LImage(QWidget* parent = nullptr);

  // Shows picture, or nothing for a null one.
  void Picture(const QImage& picture);

  int pw = 0, ph = 0;  // the picture's size, 0 without one

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
