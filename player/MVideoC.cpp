#include "player/MVideoC.h"

#include <QPainter>
#include <QRegion>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int Slack = 2;  // pixels by which frame and surface may differ and still draw 1:1

}  // namespace

MVideoC::MVideoC(QWidget* parent) : QWidget(parent) {
  widget = this;
  setAutoFillBackground(false);
  // paintEvent covers every pixel: no background is painted under the picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  lower();
}

MVideoC::~MVideoC() { sws_freeContext(convert); }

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
  update();
}

QImage MVideoC::Image(const QSize& size) {
  if (frame->format == AV_PIX_FMT_RGB32)
    // Wraps the frame's memory (no copy); linesize may exceed width * 4.
    return QImage(frame->data[0], frame->width, frame->height, frame->linesize[0],
                  QImage::Format_RGB32);
  convert = sws_getCachedContext(convert, frame->width, frame->height, AVPixelFormat(frame->format),
                                 size.width(), size.height(), AV_PIX_FMT_RGB32, SWS_BICUBIC,
                                 nullptr, nullptr, nullptr);
  if (!convert) return QImage();
  if (converted.size() != size) converted = QImage(size, QImage::Format_RGB32);
  uint8_t* planes[4] = {converted.bits(), nullptr, nullptr, nullptr};
  const int lines[4] = {int(converted.bytesPerLine()), 0, 0, 0};
  sws_scale(convert, frame->data, frame->linesize, 0, frame->height, planes, lines);
  return converted;
}

void MVideoC::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = area.isNull() ? rect() : area;
  const QImage image = frame ? Image(r.size()) : QImage();
  if (image.isNull()) {
    p.fillRect(r, Qt::black);
    return;
  }
  const QSize size = image.size();
  if (qAbs(size.width() - r.width()) <= Slack && qAbs(size.height() - r.height()) <= Slack) {
    // The graph made the frame for this surface: 1:1, centred, the odd pixel black.
    const QRect at(r.x() + (r.width() - size.width()) / 2, r.y() + (r.height() - size.height()) / 2,
                   size.width(), size.height());
    p.drawImage(at.topLeft(), image);
    for (const QRect& rest : QRegion(r).subtracted(QRegion(at))) p.fillRect(rest, Qt::black);
    return;
  }
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  p.drawImage(r, image);
}
