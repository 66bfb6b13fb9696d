/*
 * Draws a turning arc from an endlessly looping animation, with a percentage in its middle once
 * there is progress. Show starts the animation below 1 and ends it from 1 on. Each animation step
 * passes through Animate, which stores the phase and asks for the repaint that reads it.
 */
#include "ui/WLoad.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr int CycleMs = 2000;  // one grow-and-shrink cycle of the arc

}  // namespace

WLoad::WLoad(QWidget* parent, int diameter, int penWidth, int textPixelSize, QColor* arcColor)
    : QWidget(parent), diameter(diameter), pen(penWidth), textSize(textPixelSize), color(arcColor) {
  setFixedSize(diameter + pen + 2, diameter + pen + 2);
  animation.setStartValue(0.0);
  animation.setEndValue(2.0);
  animation.setDuration(CycleMs);
  animation.setLoopCount(-1);
  connect(&animation, &QVariantAnimation::valueChanged, this, &WLoad::Animate);
  hide();
}

void WLoad::Show(double p) {
  progress = p;
  if (p >= 1) {
    animation.stop();
    hide();
    return;
  }
  if (animation.state() == QAbstractAnimation::Stopped) animation.start();
  show();
  update();
}

void WLoad::Animate(const QVariant& v) {
  value = v.toDouble();
  update();
}

void WLoad::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(*color, pen, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  // Degrees: both halves meet at value 1 (a = 225, s = 315), and value 2 gives a = 720, s = 45,
  // the same picture as value 0.
  const double a = value <= 1 ? 225 * value : 495 * value - 270;
  const double s = value <= 1 ? 45 + 270 * value : 585 - 270 * value;
  // drawArc takes sixteenths of a degree, negative for clockwise. currentTime runs on across
  // loops, adding 1000 sixteenths (62.5 degrees) each cycle without a jump.
  const int start = -(int(16 * a) + animation.currentTime() / 2);
  const int span = -int(16 * s);
  painter.drawArc((width() - diameter) / 2, (height() - diameter) / 2, diameter, diameter, start,
                  span);
  if (progress > 0) {
    painter.setPen(
        QPen(QColor(QStringLiteral("#FFF")), pen, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QFont font = painter.font();
    font.setPixelSize(textSize > 0 ? textSize : 1);
    font.setWeight(75);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter,
                     QStringLiteral("%1%").arg(std::lround(progress * 100)));
  }
}
