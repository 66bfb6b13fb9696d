/*
 * Builds the playback footer and keeps its slider, time label and chapter name in step with the
 * reported position. Item comes first for a new item, since it sets the slider's range, the
 * chapter marks and the time format that Playing relies on. Both set the position slider with its
 * signals blocked, so that they are not taken for seeks. The volume and rate widgets share a
 * folding base that opens on pointer or keyboard and closes once neither remains.
 */
#include "player/WFoot.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/SVGIconEngine.h"

namespace {

constexpr int Height = 125;  // pixels; the gradient darkens towards the bottom
constexpr int OpenWidth = 170;
constexpr int GainWidth = 42;
constexpr int RateWidth = 36;
constexpr int CcWidth = 28;
constexpr int NameWidth = 300;  // pixels, title and chapter are elided to it
constexpr int SeekStep = 10;    // seconds, an arrow key on the position slider
constexpr int SeekPage = 60;    // seconds, Page Up and Page Down on it
const QChar Rlm(0x200F);

// A right-to-left mark and text elided at the right to NameWidth, in label's font.
QString Elided(const QLabel* label, const QString& text) {
  return Rlm + label->fontMetrics().elidedText(text, Qt::ElideRight, NameWidth);
}

}  // namespace

LTime::LTime(QWidget* parent) : QLabel(QStringLiteral("00:00:00"), parent) {}

// Does not redraw the label, so Playing has to follow, as it does in Item. A duration of 59 s
// gives "ss", 75 s "m:ss" and 600 s "mm:ss".
void LTime::Duration(int seconds) {
  duration = seconds;
  format = seconds < 60     ? QStringLiteral("ss")
           : seconds < 600  ? QStringLiteral("m:ss")
           : seconds < 3600 ? QStringLiteral("mm:ss")
                            : QStringLiteral("h:mm:ss");
}

// Keeps s so that a click can redraw in the other mode. With duration 300 and s 41 the text is
// 0:41/5:00, or -4:19/5:00 when remaining is set.
void LTime::Playing(int s) {
  second = s;
  // A late report may lie beyond the duration: the remaining time stops at 0.
  const int shown = remaining ? std::max(duration - s, 0) : s;
  setText((remaining ? QStringLiteral("-") : QString()) + Clock(shown) + QLatin1Char('/') +
          Clock(duration));
}

QString LTime::Clock(int t) const {
  return QTime::fromMSecsSinceStartOfDay(t * 1000).toString(format);
}

QString LTime::Spoken(int s) const {
  if (remaining) return tr("%1 left of %2").arg(Clock(std::max(duration - s, 0)), Clock(duration));
  // The inner max keeps the upper bound of std::clamp from falling below the lower one, which
  // would be undefined, should duration be negative.
  return tr("%1 of %2").arg(Clock(std::clamp(s, 0, std::max(duration, 0))), Clock(duration));
}

void LTime::mouseReleaseEvent(QMouseEvent*) {
  remaining = !remaining;
  Playing(second);
}

WFold::WFold(int closedWidth, QWidget* parent) : QWidget(parent), closed(closedWidth) {}

bool WFold::Focused() const {
  const QWidget* f = QApplication::focusWidget();
  return f && isAncestorOf(f);
}

void WFold::Follow(QWidget* control) { control->installEventFilter(this); }

// Qt has already switched the focus widget when it sends FocusOut, so Focused looks at the new
// one: moving from the button to the slider beside it does not fold the widget. Returning false
// lets the control handle the event as well.
bool WFold::eventFilter(QObject*, QEvent* e) {
  if (e->type() == QEvent::FocusIn)
    Open();
  else if (e->type() == QEvent::FocusOut && !Focused() && !underMouse())
    Close(false);  // the focus moves on: nothing else to wait for
  return false;
}

void WFold::Open() {
  setFixedWidth(OpenWidth);
  slider->show();
}

// The slider is hidden first, so the layout need not fit it into the closed width. With settle,
// other handlers may run before this returns.
void WFold::Close(bool settle) {
  slider->hide();
  setFixedWidth(closed);
  if (settle) QApplication::processEvents();
}

void WFold::enterEvent(QEvent*) { Open(); }

void WFold::leaveEvent(QEvent*) {
  if (!Focused()) Close(true);
}

WGain::WGain(QWidget* parent) : WFold(GainWidth, parent) {
  QFile file(QStringLiteral(":/img/volume.svg"));
  if (file.open(QIODevice::ReadOnly)) svg = file.readAll();
  setFixedSize(GainWidth, GainWidth);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  mute = new BButton(QStringLiteral("volume"), tr("Mute/Unmute"), 24, 42, 0, 14, this);
  row->addWidget(mute);
  mute->Toggle(false);  // on: muted
  slider = new WSlider(0, 100, 50, this);
  slider->setFixedHeight(28);
  slider->hide();
  Access::Name(slider, tr("Volume"));
  slider->spoken = [](int v) { return tr("%1%").arg(v); };
  row->addWidget(slider, 0, Qt::AlignTop);
  Follow(mute);
  Follow(slider);
  connect(mute, &QPushButton::clicked, this, &WGain::Toggle);
  connect(slider, &QSlider::valueChanged, this, &WGain::Change);
}

// Works through the slider, whose valueChanged then runs Change. The earlier level is not
// remembered: from 80 one click gives 0 and the next 50.
void WGain::Toggle() { slider->setValue(slider->value() <= 0 ? 50 : 0); }

// Edits a copy of the SVG text and finds the two opacity declarations by their exact spelling, so
// the image must keep it. At 25 the inner wave gets 0.5 and the outer -0.5, at 75 they get 1.5 and
// 0.5; SVG treats values beyond 0 to 1 as the nearer end.
void WGain::Change(int v) {
  QByteArray icon = svg;
  icon.replace("opacity: 1;", QStringLiteral("opacity: %1;").arg(v * 0.02, 0, 'g').toLatin1());
  icon.replace("opacity: 0;",
               QStringLiteral("opacity: %1;").arg((v - 50) * 0.02, 0, 'g').toLatin1());
  mute->setIcon(QIcon(new SVGIconEngine(icon)));
  mute->Toggle(v <= 0);
}

WRate::WRate(QWidget* parent) : WFold(RateWidth, parent) {
  setFixedSize(RateWidth, 40);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 14);
  row->setSpacing(0);
  // Made first: the label comes before the slider in the focus chain and opens it.
  label = new QLabel(this);
  // Steps of 0.1 from 0.5x at 0 to 4.0x at 35; the start value 5 is 1.0x.
  slider = new WSlider(0, 35, 5, this);
  slider->hide();
  Access::Name(slider, tr("Playback Rate"));
  slider->spoken = &WRate::Text;
  row->addWidget(slider);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setFixedSize(RateWidth, 16);
  label->setStyleSheet(QStringLiteral(
      "background: #DDD; color: #111; border-radius: 3px; font-size: 12px; padding: 2px 3px; "
      "font-weight: bold"));
  // Tab only: a click does not focus the label, which would keep the slider open after the pointer
  // has left.
  label->setFocusPolicy(Qt::TabFocus);
  Access::Name(label, tr("Playback Rate"));
  Show(slider->value());
  row->addWidget(label);
  Follow(label);
  Follow(slider);
}

QString WRate::Text(int value) { return QString::asprintf("%01.1fx", value * 0.1 + 0.5); }

void WRate::Show(int value) {
  label->setText(Text(value));
  label->setAccessibleDescription(Text(value));
  Access::Changed(label, QAccessible::DescriptionChanged);
}

// The label holds the focus, so the slider would not see these keys; they are sent on to it
// directly, and true keeps the label from handling them too. Other keys and the focus events go to
// the base class, which opens and closes the slider.
bool WRate::eventFilter(QObject* watched, QEvent* e) {
  if (watched == label && e->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(e)->key()) {
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End:
        QApplication::sendEvent(slider, e);  // the rate label moves the rate
        return true;
      default:
        break;
    }
  }
  return WFold::eventFilter(watched, e);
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
  slider->seeking = true;
  slider->setSingleStep(SeekStep);
  slider->setPageStep(SeekPage);
  Access::Name(slider, tr("Position"));
  slider->spoken = [this](int second) { return time->Spoken(second); };
  column->addWidget(slider);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(0);
  controls->setContentsMargins(0, 0, 0, 0);
  play = new BButton(QStringLiteral("play"), tr("Play/Pause"), 20, 42, 0, 14, this);
  play->Toggle(false);  // on: playing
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
  cc->setFocusPolicy(Qt::TabFocus);
  Access::Name(cc, tr("Captions"));
  Access::Press(cc, true);
  cc->setFixedSize(CcWidth, 16);
  cc->setStyleSheet(QStringLiteral(
      "QPushButton {background: rgba(0, 0, 0, 0.4); color: #DDD; border: 1px solid #DDD; "
      "border-radius: 3px; font-size: 11px; font-weight: bold; padding: 0} "
      "QPushButton:checked {background: #DDD; color: #111}"));
  // Only the button is hidden: its holder keeps its fixed width, so the other controls do not
  // shift when captions appear.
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

  // While held is set, Playing leaves the slider alone; otherwise each position report would pull
  // the handle away from the user.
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
  Access::Name(title, name);  // whole, without the direction mark
  chapter->hide();
  // Otherwise a new item's chapter with the same index would count as shown already and its name
  // would not appear.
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
  // Every mark is checked and the last one at or before second wins, so marks are expected in time
  // order: with marks at 0, 60 and 120, second 75 finds index 1. Of two marks at the same time the
  // later in the list counts.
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
  Access::Name(chapter, slider->marks[found].name);
  chapter->show();
}
