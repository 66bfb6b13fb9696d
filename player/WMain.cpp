/*
 * Builds the player view's widgets, lays them out and switches the view between idle, loading and
 * a running item. The constructor makes just the logo and the head bar; Init makes the overlays,
 * content views and footer, so Loading, Started and Image need it to have run, while Place and
 * Controls check for it. HideAll returns the view to idle and clears shown; Started sets it again,
 * which lets Controls bring up the footer. One event filter serves two purposes: it hides the logo
 * when content appears and records whether focus reached a control from the keyboard.
 */
#include "player/WMain.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "courses/WContent.h"
#include "player/CaptionTracks.h"
#include "player/MCaption.h"
#include "player/MVideo.h"
#include "player/WFoot.h"
#include "ui/BButton.h"
#include "ui/MError.h"
#include "ui/MLoad.h"
#include "ui/WHead.h"
#include "views/MExam.h"
#include "views/MImage.h"
#include "views/MText.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

constexpr int LogoSide = 150;   // pixels
constexpr int SideCorner = 48;  // the side toggle's distance from the bottom-right corner

}  // namespace

WLogo::WLogo(QWidget* parent) : QWidget(parent) {
  setStyleSheet(QStringLiteral("background: #000"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addStretch();
  auto* image = new QLabel(this);
  image->setPixmap(QIcon(QStringLiteral(":/skin/logo")).pixmap(LogoSide, LogoSide));
  image->setFixedSize(LogoSide, LogoSide);
  box->addWidget(image, 0, Qt::AlignCenter);
  box->addSpacing(10);
  auto* version = new QLabel(tr("Version %1").arg(QApplication::applicationVersion()), this);
  version->setStyleSheet(QStringLiteral("font-size: 15px"));
  version->setAlignment(Qt::AlignCenter);
  box->addWidget(version);
  box->addStretch();
}

WMain::WMain(QWidget* parent) : QWidget(parent) {
  logo = new WLogo(this);
  head = new WHead(this);
  sideIcons[0] = QIcon(QStringLiteral(":/img/side.svg"));
  sideIcons[1] = QIcon(QStringLiteral(":/img/side_on.svg"));
  sideIcons[2] = QIcon(QStringLiteral(":/img/side_on_v.svg"));
}

// Siblings made later lie on top, so the order of creation here is the stacking order. The two
// raise calls then put the logo above all of these and the head bar above the logo.
void WMain::Init() {
  image = new MImage(this);
  Watch(image);
  caption = new MCaption(this);  // over the picture and the image, under everything else
  load = new MLoad(this);
  Watch(load);
  exam = new MExam(this);
  Watch(exam);
  text = new MText(this);
  Watch(text);
  side = new BButton(QStringLiteral("side_on"), tr("Toggle Sidebar"), 22, 34, 0, 0, this);
  side->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.4); border-radius: 3px"));
  side->hide();
  error = new MError(this);
  Watch(error);
  foot = new WFoot(this);
  caption->Lift(foot);
  captions = new CaptionTracks(caption, foot->cc, this);
  logo->raise();
  head->raise();
  // How the focus comes to the controls tells whether the keyboard is on them.
  QList<QWidget*> controls = foot->findChildren<QWidget*>() + head->findChildren<QWidget*>();
  controls << side;
  for (QWidget* w : controls)
    if (w->focusPolicy() & Qt::TabFocus) w->installEventFilter(this);
  // Set before the calls below, because Place and KeyboardOnControls stop early without it.
  initialised = true;
  HideAll();
  // Chosen here as well as in SideIcons, which leaves the icons alone until an item has started.
  const QIcon& icon = sideIcons[!sideOpen ? 0 : narrow ? 2 : 1];
  side->setIcon(icon);
  foot->side->setIcon(icon);
  side->Toggle(sideOpen);  // on: the side panel shows
  foot->side->Toggle(sideOpen);
  Place();
}

void WMain::Watch(QWidget* content) { content->installEventFilter(this); }

bool WMain::Control(const QWidget* w) const {
  return w && (w == side || (foot && foot->isAncestorOf(w)) || head->isAncestorOf(w));
}

// Returns false on each path, so the watched widget still gets its event.
bool WMain::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn) {
    switch (static_cast<QFocusEvent*>(e)->reason()) {
      case Qt::TabFocusReason:
      case Qt::BacktabFocusReason:
      case Qt::ShortcutFocusReason:
      case Qt::OtherFocusReason:
        keyed = true;
        break;
      case Qt::MouseFocusReason:
        keyed = false;
        break;
      default:  // the window's activation, a closed menu: the focus returns as it was
        break;
    }
    return false;
  }
  // The controls share this filter for their focus events; their appearing must not count as
  // content and take the logo away.
  if (e->type() == QEvent::Show &&
      !(watched->isWidgetType() && Control(static_cast<QWidget*>(watched))))
    logo->hide();
  return false;
}

void WMain::HideAll() {
  // The keyboard on a control that goes stays in the view instead of moving on to the side
  // panel: an overlay's button or the next item's footer takes it back.
  QWidget* focus = QApplication::focusWidget();
  // The error overlay is not among the controls Control knows, so focus inside it is tested
  // separately, whatever keyed says.
  const bool onError = error && focus && error->isAncestorOf(focus);
  if (focus && (onError || KeyboardOnControls()))
    for (QWidget* w :
         {static_cast<QWidget*>(foot), static_cast<QWidget*>(error), static_cast<QWidget*>(side)})
      if (w && (w == focus || w->isAncestorOf(focus)) && w->isVisible()) {
        // Focus has to move before the hiding below, since Qt passes the focus of a widget being
        // hidden on to another one. The head bar stays visible and is therefore not in the list.
        parked = focus;
        setFocus(Qt::OtherFocusReason);
        break;
      }
  shown = false;
  if (load) load->Hide();
  for (QWidget* w :
       {static_cast<QWidget*>(error), static_cast<QWidget*>(image), static_cast<QWidget*>(exam),
        static_cast<QWidget*>(text), static_cast<QWidget*>(foot), static_cast<QWidget*>(side)})
    if (w) w->hide();
  if (video) video->Show(0, 0);
  if (caption) caption->Track(nullptr);
  logo->show();  // idle until something shows
}

bool WMain::KeyboardOnControls() const {
  return initialised && keyed && Control(QApplication::focusWidget());
}

void WMain::Controls(bool show) {
  if (!initialised) return;
  bool target = true;
  if (show || KeyboardOnControls()) {  // they stay while the keyboard is on them
    // Any input restarts the count. Idle calls find idle at 0, 1 and 2: the first two return, the
    // third hides the controls and leaves 3, and further ones return until a reset.
    idle = 0;
  } else if (idle++ != 2) {
    return;
  } else {
    target = false;
  }
  // The footer also needs a media item to be shown, whereas the head bar follows target alone.
  foot->setVisible(target && shown);
  if (head->isVisible() == target) return;
  head->setVisible(target);
  setCursor(!target && window()->isFullScreen() ? Qt::BlankCursor : Qt::ArrowCursor);
}

void WMain::Paint(AVFrame* frame) {
  if (!live) {
    av_frame_free(&frame);
    return;
  }
  // The timestamp is read first because the frame belongs to the surface once it is handed over.
  // Without a surface it is freed here.
  if (caption && frame && frame->pts != AV_NOPTS_VALUE) caption->Frame(frame->pts);
  if (video)
    video->Paint(frame);
  else
    av_frame_free(&frame);
  if (load) load->Hide();
}

void WMain::Loading(double progress, const QString& text) {
  logo->hide();
  error->hide();
  load->Loading(progress, text);
}

void WMain::Started(const WMedia* media, int width, int height) {
  // Must precede Controls(true) below, which keeps the footer hidden while shown is false.
  shown = true;
  started = true;
  if (width > 0 && height > 0) {  // an audio item keeps the previous size
    videoWidth = width;
    videoHeight = height;
  }
  QList<WSlider::Mark> marks;
  for (const WMedia::Chapter& c : media->chapters) marks.append({c.name, c.time});
  foot->Item(media->name, media->time, marks);
  load->Hide();
  image->hide();
  // Place reads this to choose the caption area, so it is set before that call.
  audio = media->audio;
  if (media->audio)
    Image(media->img.isEmpty() ? courseImage : media->img);
  else if (video)
    video->Show(videoWidth, videoHeight);
  Controls(true);
  Place();
  // Focus is given back only if it still rests on the view; if the user has moved it elsewhere, it
  // stays there. A parked control that is still hidden, such as the error overlay's button, is
  // replaced by the play button.
  if (QApplication::focusWidget() == this && parked) {  // the keyboard waited in the view
    QWidget* back = parked->isVisible() ? parked.data() : foot->play;
    parked = nullptr;
    back->setFocus(Qt::OtherFocusReason);
  }
}

void WMain::Surface() {
  if (video && !video->Stale()) return;
  delete video;
  video = MVideo::Make(this);
  // A new surface has a new widget, so the filter that hides the logo must be installed again.
  Watch(video->widget);
  video->Show(0, 0);
  Place();
}

void WMain::Image(const QString& name) {
  image->folder = imageDir;
  image->Show(name);
}

void WMain::Side(bool visible) {
  sideOpen = visible;
  SideIcons();
}

void WMain::Narrow(bool on) {
  narrow = on;
  SideIcons();
}

void WMain::SideIcons() {
  if (!side) return;
  side->Toggle(sideOpen);
  foot->side->Toggle(sideOpen);
  if (!started) return;
  const QIcon& icon = sideIcons[!sideOpen ? 0 : narrow ? 2 : 1];
  side->setIcon(icon);
  foot->side->setIcon(icon);
}

void WMain::resizeEvent(QResizeEvent*) { Place(); }

void WMain::Place() {
  const int w = width(), h = height();
  logo->setGeometry(0, 0, w, h);
  head->setGeometry(0, 0, w, head->height());
  if (!initialised) return;
  if (video && videoWidth > 0 && videoHeight > 0) {
    // a is the width at full height, b the height at full width; the picture takes the one that
    // fits. For 1280x720 in a 1000x800 view, b is 563, so it becomes 1000x563 at y 118. In
    // 2000x600, b is 1125 and too tall, so a gives 1067x600 at x 466.
    const int a = qRound(double(h) * videoWidth / videoHeight);
    const int b = qRound(double(videoHeight) * w / videoWidth);
    if (h < b)
      video->Size(QPoint((w - a) / 2, 0), QSize(a, h));
    else
      video->Size(QPoint(0, (h - b) / 2), QSize(w, b));
  }
  for (QWidget* o :
       {static_cast<QWidget*>(load), static_cast<QWidget*>(image), static_cast<QWidget*>(exam),
        static_cast<QWidget*>(text), static_cast<QWidget*>(error)})
    o->setGeometry(0, 0, w, h);
  side->move(w - SideCorner, h - SideCorner);
  foot->setGeometry(0, h - foot->height(), w, foot->height());
  // Captions stand on the picture: the video's, or the whole view's for an audio item.
  caption->Area(video && !audio ? video->widget->geometry() : rect());
}
