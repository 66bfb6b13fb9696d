/*
 * Paints a progress bar and a check mark directly, without child widgets. The bar keeps its
 * progress as a fraction and turns it into pixels at each paint, so a new width needs no further
 * step.
 */
#include "courses/WProgress.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr int BarHeight = 3;  // pixels
constexpr int TickSize = 14;
const QColor Track(0x55, 0x55, 0x55);
const QColor Filled(0xdd, 0xaa, 0x00);  // the position slider's played colour
const QColor TickColour(0x6c, 0xc0, 0x4a);

}  // namespace

WProgress::WProgress(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("progress"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WProgress::Set(double p) {
  // Values outside the range are pulled in: 1.2 fills the bar and no more.
  part = std::clamp(p, 0.0, 1.0);
  update();
}

// The default gap of 4 makes 7 pixels, a gap of 0 makes 3. Set the gap before the bar is laid out,
// as changing it does not tell the layout.
QSize WProgress::sizeHint() const { return QSize(20, BarHeight + gap); }

void WProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int top = height() - BarHeight;
  painter.fillRect(QRect(0, top, width(), BarHeight), Track);
  // Rounded to whole pixels: 0.25 of 50 is 12.5 and fills 13.
  const int filled = int(std::lround(part * width()));
  if (filled <= 0) return;
  // Filled from where reading starts: the right edge in a right-to-left layout.
  const int x = layoutDirection() == Qt::RightToLeft ? width() - filled : 0;
  painter.fillRect(QRect(x, top, filled, BarHeight), Filled);
}

WTick::WTick(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("done"));
  setFixedSize(TickSize, TickSize);
}

QSize WTick::sizeHint() const { return QSize(TickSize, TickSize); }

void WTick::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(TickColour);
  // The half-pixel inset keeps the smoothed edge inside the widget.
  painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  // A check reads the same both ways: its place turns with the layout, not its shape.
  QPainterPath tick;
  const double t = TickSize;
  tick.moveTo(t * 0.27, t * 0.52);
  tick.lineTo(t * 0.44, t * 0.69);
  tick.lineTo(t * 0.74, t * 0.35);
  painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(tick);
}
