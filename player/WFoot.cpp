#include "player/WFoot.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/BButton.h"
#include "ui/SVGIconEngine.h"

namespace {

constexpr int Height = 125;  // pixels; the gradient darkens towards the bottom
constexpr int OpenWidth = 170;
constexpr int GainWidth = 42;
constexpr int RateWidth = 36;
constexpr int CcWidth = 28;
constexpr int NameWidth = 300;  // pixels, title and chapter are elided to it
const QChar Rlm(0x200F);

// A right-to-left mark and text elided at the right to NameWidth, in label's font.
QString Elided(const QLabel* label, const QString& text) {
  return Rlm + label->fontMetrics().elidedText(text, Qt::ElideRight, NameWidth);
}

}  // namespace

LTime::LTime(QWidget* parent) : QLabel(QStringLiteral("00:00:00"), parent) {}

void LTime::Duration(int seconds) {
  duration = seconds;
  format = seconds < 60     ? QStringLiteral("ss")
           : seconds < 600  ? QStringLiteral("m:ss")
           : seconds < 3600 ? QStringLiteral("mm:ss")
                            : QStringLiteral("h:mm:ss");
}

void LTime::Playing(int s) {
  second = s;
  // A late report may lie beyond the duration: the remaining time stops at 0.
  const int shown = remaining ? std::max(duration - s, 0) : s;
  auto clock = [this](int t) { return QTime::fromMSecsSinceStartOfDay(t * 1000).toString(format); };
  setText((remaining ? QStringLiteral("-") : QString()) + clock(shown) + QLatin1Char('/') +
          clock(duration));
}

void LTime::mouseReleaseEvent(QMouseEvent*) {
  remaining = !remaining;
  Playing(second);
}

WGain::WGain(QWidget* parent) : QWidget(parent) {
  QFile file(QStringLiteral(":/img/volume.svg"));
  if (file.open(QIODevice::ReadOnly)) svg = file.readAll();
  setFixedSize(GainWidth, GainWidth);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  mute = new BButton(QStringLiteral("volume"), tr("Mute/Unmute"), 24, 42, 0, 14, this);
  row->addWidget(mute);
  slider = new WSlider(0, 100, 50, this);
  slider->setFixedHeight(28);
  slider->hide();
  row->addWidget(slider, 0, Qt::AlignTop);
  connect(mute, &QPushButton::clicked, this, &WGain::Toggle);
  connect(slider, &QSlider::valueChanged, this, &WGain::Change);
}

void WGain::Toggle() { slider->setValue(slider->value() <= 0 ? 50 : 0); }

void WGain::Change(int v) {
  QByteArray icon = svg;
  icon.replace("opacity: 1;", QStringLiteral("opacity: %1;").arg(v * 0.02, 0, 'g').toLatin1());
  icon.replace("opacity: 0;",
               QStringLiteral("opacity: %1;").arg((v - 50) * 0.02, 0, 'g').toLatin1());
  mute->setIcon(QIcon(new SVGIconEngine(icon)));
}

void WGain::enterEvent(QEvent*) {
  setFixedWidth(OpenWidth);
  slider->show();
}

void WGain::leaveEvent(QEvent*) {
  slider->hide();
  setFixedWidth(GainWidth);
  QApplication::processEvents();
}

WRate::WRate(QWidget* parent) : QWidget(parent) {
  setFixedSize(RateWidth, 40);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 14);
  row->setSpacing(0);
  slider = new WSlider(0, 35, 5, this);
  slider->hide();
  row->addWidget(slider);
  label = new QLabel(QStringLiteral("1.0x"), this);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setFixedSize(RateWidth, 16);
  label->setStyleSheet(QStringLiteral(
      "background: #DDD; color: #111; border-radius: 3px; font-size: 12px; padding: 2px 3px; "
      "font-weight: bold"));
  row->addWidget(label);
}

void WRate::enterEvent(QEvent*) {
  setFixedWidth(OpenWidth);
  slider->show();
}

void WRate::leaveEvent(QEvent*) {
  slider->hide();
  setFixedWidth(RateWidth);
  QApplication::processEvents();
}

WFoot::WFoot(QWidget* parent)
    : QFrame(parent),
      playIcon(QStringLiteral(":/img/play.svg")),
      pauseIcon(QStringLiteral(":/img/pause.svg")) {
  setFixedHeight(Height);
  setStyleSheet(QStringLiteral(
      "WFoot {background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 rgba(0, 0, 0, 0), "
      "stop: 1 rgba(0, 0, 0, 0.8));}"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 0, 10, 0);
  column->setSpacing(0);
  column->addStretch();

  auto* info = new QHBoxLayout;
  info->setContentsMargins(10, 0, 10, 5);
  time = new LTime(this);
  time->setFixedSize(110, 18);
  time->setContentsMargins(0, 0, 0, 0);
  time->setStyleSheet(QStringLiteral("font-size: 14px"));
  info->addWidget(time, 0, Qt::AlignBottom);
  auto* names = new QVBoxLayout;
  // The item's and chapter's names as the server and the media file give them: plain text.
  title = new QLabel(this);
  title->setTextFormat(Qt::PlainText);
  title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold"));
  chapter = new QLabel(this);
  chapter->setTextFormat(Qt::PlainText);
  chapter->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: bold"));
  chapter->hide();
  names->addWidget(title);
  names->addWidget(chapter);
  info->addLayout(names);
  column->addLayout(info);

  slider = new WSlider(0, 0, 0, this);
  slider->setTracking(false);
  column->addWidget(slider);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(0);
  controls->setContentsMargins(0, 0, 0, 0);
  play = new BButton(QStringLiteral("play"), tr("Play/Pause"), 20, 42, 0, 14, this);
  controls->addWidget(play);
  gain = new WGain(this);
  controls->addWidget(gain);
  controls->addStretch();
  // The CC button stands level with the rate label: the same height and bottom margin.
  auto* captions = new QWidget(this);
  captions->setFixedSize(CcWidth, 40);
  auto* ccRow = new QHBoxLayout(captions);
  ccRow->setContentsMargins(0, 0, 0, 14);
  cc = new QPushButton(QStringLiteral("CC"), captions);
  cc->setObjectName(QStringLiteral("cc"));
  cc->setToolTip(tr("Captions"));
  cc->setCheckable(true);
  cc->setFocusPolicy(Qt::NoFocus);
  cc->setFixedSize(CcWidth, 16);
  cc->setStyleSheet(QStringLiteral(
      "QPushButton {background: rgba(0, 0, 0, 0.4); color: #DDD; border: 1px solid #DDD; "
      "border-radius: 3px; font-size: 11px; font-weight: bold; padding: 0} "
      "QPushButton:checked {background: #DDD; color: #111}"));
  cc->hide();
  ccRow->addWidget(cc);
  controls->addWidget(captions);
  controls->addSpacing(8);
  rate = new WRate(this);
  controls->addWidget(rate);
  controls->addSpacing(5);
  side = new BButton(QStringLiteral("side_on"), tr("Open Sidebar"), 22, 42, 0, 14, this);
  controls->addWidget(side);
  column->addLayout(controls);

  connect(slider, &QSlider::sliderPressed, this, [this] { held = true; });
  connect(slider, &QSlider::sliderReleased, this, [this] { held = false; });
}

void WFoot::Item(const QString& name, int duration, const QList<WSlider::Mark>& marks) {
  {
    const QSignalBlocker block(slider);  // not a seek
    slider->setMaximum(duration);
    slider->setValue(0);
  }
  slider->Available(0);
  QList<WSlider::Mark> kept = marks;  // a mark outside the item stands at its edge
  for (WSlider::Mark& m : kept) m.time = std::clamp(m.time, 0, std::max(duration, 0));
  slider->Marks(kept);
  title->ensurePolished();  // elided in the font of its style
  title->setText(Elided(title, name));
  chapter->hide();
  shownChapter = -1;
  time->Duration(duration);
  time->Playing(0);
}

void WFoot::Playing(int second) {
  if (!held) {
    const QSignalBlocker block(slider);
    slider->setValue(second);
  }
  time->Playing(second);
  int found = -1;
  for (int i = 0; i < slider->marks.size(); ++i)
    if (slider->marks[i].time <= second) found = i;
  if (found < 0) {
    chapter->hide();
    shownChapter = -1;
    return;
  }
  if (found == shownChapter) return;
  shownChapter = found;
  chapter->ensurePolished();
  chapter->setText(Elided(chapter, slider->marks[found].name));
  chapter->show();
}
