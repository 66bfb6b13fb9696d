#include "player/MVideoC.h"

#include <QImage>
#include <QPainter>

extern "C" {
#include <libavutil/frame.h>
}

MVideoC::MVideoC(QWidget* parent) : QWidget(parent) {
  widget = this;
  setAutoFillBackground(false);
  lower();
}

void MVideoC::Size(const QPoint& point, const QSize& size) {
  move(point);
  setFixedSize(size);
  area = QRect(0, 0, size.width(), size.height());
}

void MVideoC::Show(int w, int h) {
  setVisible(w > 0);
  if (w == 0) return;
  Paint(nullptr);
  videoWidth = w;
  videoHeight = h;
}

void MVideoC::Paint(AVFrame* f) {
  Drop();
  frame = f;
  repaint();
}

void MVideoC::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);
  if (frame) {
    // Wraps the frame's memory (no copy); linesize may exceed width * 4.
    const QImage image(frame->data[0], frame->width, frame->height, frame->linesize[0],
                       QImage::Format_RGB32);
    p.drawImage(area, image);
  } else {
    p.fillRect(area, Qt::black);
  }
}
