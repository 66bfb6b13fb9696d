#include "player/WSlider.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/SClickable.h"

namespace {

const QColor Track(QStringLiteral("#555"));
const QColor Downloaded(QStringLiteral("#CCC"));
const QColor Played(QStringLiteral("#ddaa00"));

}  // namespace

WSlider::WSlider(int minimum, int maximum, int value, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), clickable(std::make_unique<SClickable>()) {
  setRange(minimum, maximum);
  setValue(value);
  setFocusPolicy(Qt::NoFocus);
  setStyle(clickable.get());
}

WSlider::~WSlider() { setStyle(nullptr); }

void WSlider::Marks(const QList<Mark>& m) {
  marks = m;
  update();
}

void WSlider::Available(double fraction) {
  available = fraction;
  update();
}

int WSlider::X(int second, int w) const {
  const int top = std::max(maximum(), 1);
  return int(std::lround(double(std::clamp(second, 0, top)) * w / top));
}

bool WSlider::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip || marks.isEmpty()) return QSlider::event(e);
  auto* help = static_cast<QHelpEvent*>(e);
  const QString* name = nullptr;
  for (const Mark& m : marks)
    if (X(m.time, width() - 2) <= help->pos().x()) name = &m.name;
  if (name)
    QToolTip::showText(help->globalPos(), *name, this);
  else
    QToolTip::hideText();
  return true;
}

void WSlider::mousePressEvent(QMouseEvent* e) {
  if (e->pos().x() >= available * width()) return;  // not on disk yet
  QSlider::mousePressEvent(e);
}

void WSlider::mouseMoveEvent(QMouseEvent* e) {
  const double edge = available * width();
  if (e->pos().x() <= edge) {
    QSlider::mouseMoveEvent(e);
    return;
  }
  QMouseEvent clamped(e->type(), QPointF(edge, e->localPos().y()), e->windowPos(), e->screenPos(),
                      e->button(), e->buttons(), e->modifiers());
  QSlider::mouseMoveEvent(&clamped);
}

void WSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width();
  const int y = height() / 2 - 1;  // the two middle rows
  const int availableX = int(std::lround(available * w));
  const int playedX = int(std::lround(double(value()) * w / std::max(maximum(), 1)));
  // Columns from..to-1 in three layers: track, what is on disk, what was played.
  auto layers = [&](int from, int to) {
    if (to > from) p.fillRect(from, y, to - from, 2, Track);
    const int a = std::min(availableX, to);
    if (a > from) p.fillRect(from, y, a - from, 2, Downloaded);
    const int b = std::min(playedX, to);
    if (b > from) p.fillRect(from, y, b - from, 2, Played);
  };
  int u = 0;
  for (const Mark& m : marks) {
    const int x = X(m.time, w);
    layers(u, x - 1);  // columns x - 1 and x stay a gap
    u = x + 1;
  }
  layers(u, w);

  QStyleOptionSlider option;
  initStyleOption(&option);
  option.subControls = QStyle::SC_SliderHandle;
  style()->drawComplexControl(QStyle::CC_Slider, &option, &p, this);
}
