/*
 * Paints a slider's bar and holds user input within what is on disk. Keys of a seeking slider and
 * values from assistive technology meet in Set, which clamps them in the slider's unit; the mouse
 * handlers apply the same fraction in pixels and leave the rest to QSlider. Marks split the bar
 * and choose the tooltip's text through one mapping, X.
 */
#include "player/WSlider.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/Access.h"
#include "ui/SClickable.h"

namespace {

const QColor Track(QStringLiteral("#555"));
const QColor Downloaded(QStringLiteral("#CCC"));
const QColor Played(QStringLiteral("#ddaa00"));

// A slider for assistive technology: its name, its value in its own unit (seconds, percent,
// rate steps) with the value as read aloud, and a value set from outside going through the
// same limits as the keys.
class SliderInterface : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit SliderInterface(WSlider* s) : QAccessibleWidget(s, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    // The explicit cast matters with two base classes: the value interface lies at another address
    // than the object, and the caller receives only a void pointer.
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Access::Plain(Slider()->Spoken());
    return Access::Plain(QAccessibleWidget::text(t));
  }
  QVariant currentValue() const override { return Slider()->value(); }
  void setCurrentValue(const QVariant& value) override { Slider()->Set(value.toInt()); }
  QVariant maximumValue() const override { return Slider()->maximum(); }
  QVariant minimumValue() const override { return Slider()->minimum(); }
  QVariant minimumStepSize() const override { return Slider()->singleStep(); }

 private:
  WSlider* Slider() const { return static_cast<WSlider*>(widget()); }
};

// A null result lets Qt ask its other factories, so other widgets keep their usual interface.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* slider = qobject_cast<WSlider*>(object)) return new SliderInterface(slider);
  return nullptr;
}

}  // namespace

WSlider::WSlider(int minimum, int maximum, int value, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), clickable(std::make_unique<SClickable>()) {
  setRange(minimum, maximum);
  setValue(value);
  setFocusPolicy(Qt::TabFocus);
  setStyle(clickable.get());
  // The static is initialised once, so the factory is installed with the first slider and not
  // again for later ones.
  static const bool installed = (QAccessible::installFactory(Factory), true);
  Q_UNUSED(installed)
}

// The style is a member and is destroyed before the QSlider base, so the widget must let go of it
// first.
WSlider::~WSlider() { setStyle(nullptr); }

void WSlider::Marks(const QList<Mark>& m) {
  marks = m;
  update();
}

QString WSlider::Spoken() const { return spoken ? spoken(value()) : QString::number(value()); }

void WSlider::Set(int target) {
  if (seeking) {
    const int last = int(std::floor(available * maximum()));  // the last second on disk
    // With a maximum of 300 and 0.5 on disk, a target of 200 becomes 150. The inner max keeps the
    // upper bound from falling below the lower, as std::clamp requires.
    target = std::clamp(target, minimum(), std::max(minimum(), last));
  }
  setValue(target);  // the window's connection applies it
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
  // Marks are in order, so the last one at or left of the pointer wins; left of the first, name
  // stays null and the tooltip is hidden.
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
  // A drag past the edge is passed on with x at the edge, so a fast move still reaches it instead
  // of stopping short.
  QMouseEvent clamped(e->type(), QPointF(edge, e->localPos().y()), e->windowPos(), e->screenPos(),
                      e->button(), e->buttons(), e->modifiers());
  QSlider::mouseMoveEvent(&clamped);
}

void WSlider::keyPressEvent(QKeyEvent* e) {
  if (!seeking) {
    QSlider::keyPressEvent(e);
    return;
  }
  // Left and Right follow the slider's direction on screen, as a plain slider's do.
  const int forward = isRightToLeft() != invertedControls() ? -1 : 1;
  int target;
  switch (e->key()) {
    case Qt::Key_Left:
      target = value() - forward * singleStep();
      break;
    case Qt::Key_Right:
      target = value() + forward * singleStep();
      break;
    case Qt::Key_PageUp:
      target = value() + pageStep();
      break;
    case Qt::Key_PageDown:
      target = value() - pageStep();
      break;
    case Qt::Key_Home:
      target = minimum();
      break;
    case Qt::Key_End:
      target = maximum();
      break;
    default:
      e->ignore();  // Up, Down and the rest are the window's
      return;
  }
  Set(target);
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
    // With w 200, a maximum of 300 and a mark at 75, x is 50: columns 0 to 48 are painted, and the
    // next stretch begins at 51.
    const int x = X(m.time, w);
    layers(u, x - 1);  // columns x - 1 and x stay a gap
    u = x + 1;
  }
  layers(u, w);

  QStyleOptionSlider option;
  initStyleOption(&option);
  // The style is asked for the handle alone, after the layers, so that it lies over the bar
  // painted above.
  option.subControls = QStyle::SC_SliderHandle;
  style()->drawComplexControl(QStyle::CC_Slider, &option, &p, this);
}
