// The software video surface: draws RGB32 frames, already scaled by the video graph to
// the surface's size in device pixels, with QPainter. Main thread only.
#pragma once

#include <QRect>
#include <QWidget>

#include "player/MVideo.h"

class MVideoC : public MVideo, public QWidget {
 public:
  explicit MVideoC(QWidget* parent);

  void Size(const QPoint& point, const QSize& size) override;
  void Show(int width, int height) override;
  void Paint(AVFrame* frame) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect area;  // the widget's own rectangle; null until the first Size
};
