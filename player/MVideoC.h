// The software video surface: draws frames already scaled by the video graph to the
// surface's size in device pixels, with QPainter. RGB32 frames are drawn from their own
// memory; 4:2:0 frames (the graph's output for 4:2:0 video, or a graph made for the OpenGL
// surface) are converted to RGB32 once per frame. A frame whose size is within two pixels
// of the surface's is drawn 1:1. Main thread only.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include "player/MVideo.h"

struct SwsContext;

class MVideoC : public MVideo, public QWidget {
 public:
  explicit MVideoC(QWidget* parent);
  ~MVideoC() override;

  void Size(const QPoint& point, const QSize& size) override;
  void Show(int width, int height) override;
  // Takes the frame and schedules a repaint: frames that arrive while the main thread is
  // behind replace each other, and only the newest is drawn.
  void Paint(AVFrame* frame) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The current frame as an RGB32 image: its own memory wrapped, or a converted copy
  // (made once per frame, at the frame's size when that is near the surface's).
  QImage Image(const QSize& size);

  QRect area;                     // the widget's own rectangle; null until the first Size
  SwsContext* convert = nullptr;  // for frames that are not RGB32
  QImage converted;               // over convertedBytes
  QByteArray convertedBytes;      // lines 64-byte aligned, and one line spare past the last
  quint64 serial = 0;             // frames taken so far
  quint64 convertedSerial = 0;    // the frame converted holds (0: none)
};
