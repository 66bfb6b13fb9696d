#include "player/MVideoC.h"

#include <QPainter>
#include <QRegion>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int LineAlign = 64;  // bytes: converted lines start at this alignment
constexpr int Slack = 2;       // pixels by which frame and surface may differ and still draw 1:1

bool Near(const QSize& a, const QSize& b) {
  return qAbs(a.width() - b.width()) <= Slack && qAbs(a.height() - b.height()) <= Slack;
}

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
  ++serial;
  update();
}

QImage MVideoC::Image(const QSize& size) {
  if (frame->format == AV_PIX_FMT_RGB32)
    // Wraps the frame's memory (no copy); linesize may exceed width * 4.
    return QImage(frame->data[0], frame->width, frame->height, frame->linesize[0],
                  QImage::Format_RGB32);
  // A frame the graph made for this surface is converted at its own size (no scaling,
  // the converter's fast path); any other is scaled to the surface.
  const QSize own(frame->width, frame->height);
  const QSize to = Near(own, size) ? own : size;
  if (convertedSerial == serial && converted.size() == to) return converted;
  convert = sws_getCachedContext(convert, frame->width, frame->height, AVPixelFormat(frame->format),
                                 to.width(), to.height(), AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr,
                                 nullptr, nullptr);
  if (!convert) return QImage();
  // The frame's own matrix and range, as the video graph's scaler would take them.
  const int space = frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame->colorspace;
  sws_setColorspaceDetails(convert, sws_getCoefficients(space),
                           frame->color_range == AVCOL_RANGE_JPEG,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  if (converted.size() != to) {
    // swscale's vector code writes a line in whole blocks of pixels, past the line's last
    // pixel: each line starts 64-byte aligned and a spare line follows the last, or the
    // last line's blocks would run over the end of the buffer.
    const int stride = (to.width() * 4 + LineAlign - 1) / LineAlign * LineAlign;
    converted = QImage();
    convertedBytes = QByteArray(stride * (to.height() + 1) + LineAlign, Qt::Uninitialized);
    auto* bits = reinterpret_cast<uchar*>(convertedBytes.data());
    bits += (LineAlign - reinterpret_cast<quintptr>(bits) % LineAlign) % LineAlign;
    converted = QImage(bits, to.width(), to.height(), stride, QImage::Format_RGB32);
  }
  // Written in place: the image only wraps the buffer (bits() would copy it while shared).
  uint8_t* planes[4] = {const_cast<uint8_t*>(converted.constBits()), nullptr, nullptr, nullptr};
  const int lines[4] = {int(converted.bytesPerLine()), 0, 0, 0};
  sws_scale(convert, frame->data, frame->linesize, 0, frame->height, planes, lines);
  convertedSerial = serial;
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
  if (Near(size, r.size())) {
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
