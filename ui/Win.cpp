#include "ui/Win.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QSizeGrip>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "app/Build.h"
#include "app/Configs.h"
#include "player/Decoder.h"
#include "player/Player.h"
#include "ui/BButton.h"
#include "ui/Icon.h"
#include "ui/WDialog.h"
#include "ui/WHead.h"
#include "ui/WSide.h"

extern "C" {
#include <libavutil/frame.h>
}

QFontMetrics* Win::fmetrics = nullptr;

namespace {

constexpr int NarrowBelow = 651;     // pixels; narrower windows put the side panel below
constexpr int SideWidth = 350;       // pixels, the side panel beside the player view
constexpr int GripSize = 16;         // pixels, the size grip in the bottom-right corner
constexpr int TickMs = 1000;         // idle-control timer
constexpr int TimeoutMs = 60000;     // transfer time-out of every server request
constexpr int NameFontSize = 100;    // points, at which the average width is measured
constexpr int NameCharWidth = 7800;  // 78 units per average character, times 100

}  // namespace

Win::Win() : QFrame(nullptr) {
  hide();
  setAttribute(Qt::WA_DontCreateNativeAncestors);
  setWindowModality(Qt::NonModal);
  setWindowFlag(Qt::FramelessWindowHint);
  setFocusPolicy(Qt::ClickFocus);
  setLayoutDirection(Qt::LeftToRight);
  setMinimumSize(352, 198);
  resize(900, 600);

  if (!fmetrics) {
    const int w = QFontMetrics(QFont(QStringLiteral("qvfont"), NameFontSize)).averageCharWidth();
    QFont font(QStringLiteral("qvfont"));
    font.setPointSize(std::max(1, NameCharWidth / std::max(1, w)));
    fmetrics = new QFontMetrics(font);
  }

  grid = new QGridLayout(this);
  grid->setSpacing(1);
  grid->setContentsMargins(0, 0, 0, 0);

  BuildView();
  grid->addWidget(view, 0, 0);

  side = new WSide(this);
  side->Home();

  Layout();
  grip = new QSizeGrip(this);
  grip->setFixedSize(GripSize, GripSize);

  show();
  setCursor(Qt::WaitCursor);
  QApplication::processEvents();

  Icon::Init();
  side->Init();
  HideAll();
  SideIcons();

  // The playback threads: the decoder (time-critical, own event loop) makes its audio
  // output thread and its progressive downloader thread, and quiets the media library.
  decoder = new Decoder;
  connect(decoder, &Decoder::Paint, this, [](AVFrame* frame) {
    // The video surface takes the frame once the player view paints; until then it is
    // only released here (the receiver owns it).
    av_frame_free(&frame);
  });
  connect(decoder, &Decoder::Loading, this, &Win::Loading);
  connect(decoder, &Decoder::Error, this, &Win::Error);
  connect(decoder, &Decoder::Started, this, &Win::Started);
  connect(decoder, &Decoder::Downloading, this, &Win::Downloading);
  connect(decoder, &Decoder::Playing, this, &Win::Playing);
  Rescale();

  // The player view got its first size when the window was shown, before the filter saw
  // it: place its parts for that size now.
  view->installEventFilter(this);
  PlaceView();

  connect(head->app, &QAbstractButton::clicked, this, [] {
    // The publisher's home page: the help host without its first label.
    const QString host = Build::HelpHost();
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + host.mid(host.indexOf('.') + 1)));
  });
  connect(head->pin, &QAbstractButton::clicked, this, [this] {
    pinned = !pinned;
    setWindowFlag(Qt::WindowStaysOnTopHint, pinned);
    show();
    head->Pinned(pinned);
  });
  connect(head->min, &QAbstractButton::clicked, this, [this] {
#ifdef Q_OS_MACOS
    // A frameless window cannot be miniaturised there: lend it a frame for the moment.
    setWindowFlag(Qt::FramelessWindowHint, false);
    show();
    showMinimized();
    setWindowFlag(Qt::FramelessWindowHint, true);
    show();
#else
    showMinimized();
#endif
  });
  connect(head->max, &QAbstractButton::clicked, this, &Win::showMaximized);
  connect(head->norm, &QAbstractButton::clicked, this, &Win::showNormal);
  connect(head->full, &QAbstractButton::clicked, this, &Win::showFullScreen);
  connect(head->close, &QAbstractButton::clicked, this, &Win::close);

  connect(playButton, &QAbstractButton::clicked, this, &Win::TogglePause);
  connect(seekSlider, &QSlider::valueChanged, this, &Win::Jump);
  connect(gainSlider, &QSlider::valueChanged, this, &Win::Gain);
  connect(rateSlider, &QSlider::valueChanged, this, &Win::Rate);
  const int gain = CONFS ? CONFS->pgain : 50;
  const int rate = CONFS ? CONFS->prate : 5;
  gainSlider->setValue(gain);
  rateSlider->setValue(rate);
  Gain(gainSlider->value());  // also when the value did not change
  Rate(rateSlider->value());
  connect(viewSide, &QAbstractButton::clicked, this, &Win::SideTog);
  connect(footSide, &QAbstractButton::clicked, this, &Win::SideTog);

  net = new QNetworkAccessManager(this);
  net->setTransferTimeout(TimeoutMs);
  net->setAutoDeleteReplies(true);
  // Certificate errors are never ignored: such a reply ends with an error like any other.

  Resend();
  UpdateCheck();

  startTimer(TickMs, Qt::CoarseTimer);
  setCursor(Qt::ArrowCursor);
}

Win::~Win() {
  screen.Release();
  delete decoder;  // ends its threads
}

void Win::BuildView() {
  view = new QWidget(this);
  view->setObjectName(QStringLiteral("main"));
  view->setMinimumSize(250, 197);
  view->setAttribute(Qt::WA_Hover);

  logo = new QWidget(view);
  logo->setStyleSheet(QStringLiteral("background: #000"));
  auto* box = new QVBoxLayout(logo);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addStretch();
  auto* image = new QLabel(logo);
  image->setPixmap(QIcon(QStringLiteral(":/skin/logo")).pixmap(150, 150));
  image->setFixedSize(150, 150);
  box->addWidget(image, 0, Qt::AlignCenter);
  box->addSpacing(10);
  auto* version = new QLabel(QStringLiteral("Version ") + QApplication::applicationVersion(), logo);
  version->setStyleSheet(QStringLiteral("font-size: 15px"));
  version->setAlignment(Qt::AlignCenter);
  box->addWidget(version);
  box->addStretch();

  // Stand-ins for the footer's controls and the side toggle; hidden like the real ones
  // are while nothing plays.
  playButton = new BButton(QStringLiteral("play"), tr("Play/Pause"), 20, 42, 0, 14, view);
  viewSide = new BButton(QStringLiteral("side_on"), tr("Toggle Sidebar"), 22, 34, 0, 0, view);
  footSide = new BButton(QStringLiteral("side_on"), tr("Open Sidebar"), 22, 42, 0, 14, view);
  seekSlider = new QSlider(Qt::Horizontal, view);
  seekSlider->setRange(0, 0);
  seekSlider->setTracking(false);
  gainSlider = new QSlider(Qt::Horizontal, view);
  gainSlider->setRange(0, 100);
  gainSlider->setValue(50);
  rateSlider = new QSlider(Qt::Horizontal, view);
  rateSlider->setRange(0, 35);
  rateSlider->setValue(5);
  for (QWidget* w : {static_cast<QWidget*>(playButton), static_cast<QWidget*>(viewSide),
                     static_cast<QWidget*>(footSide), static_cast<QWidget*>(seekSlider),
                     static_cast<QWidget*>(gainSlider), static_cast<QWidget*>(rateSlider)})
    w->hide();

  error = new QLabel(view);
  error->setObjectName(QStringLiteral("error-overlay"));
  error->setStyleSheet(QStringLiteral(
      "background: rgba(0, 0, 0, 80%); color: #FFF; font-size: 14px; padding: 40px"));
  error->setAlignment(Qt::AlignCenter);
  error->setWordWrap(true);
  error->hide();

  head = new WHead(view);
  logo->raise();
  head->raise();
}

void Win::Layout() {
  const int n = width() < NarrowBelow ? 1 : 0;
  if (n != narrow) {
    narrow = n;
    SideIcons();
    grid->removeWidget(side);
    if (narrow) {
      side->setMinimumWidth(0);
      side->setMaximumWidth(QWIDGETSIZE_MAX);
      grid->addWidget(side, 1, 0);
    } else {
      side->setFixedWidth(SideWidth);
      grid->addWidget(side, 0, 1);
    }
  }
}

void Win::SideTog() { SideShow(side->isHidden()); }

void Win::SideShow(bool visible) {
  side->setVisible(visible);
  sideOpen = visible;
  SideIcons();
}

void Win::SideIcons() {
  if (!mediaShown) return;  // the toggles show their icons once an item has started
  const QString icon = !sideOpen     ? QStringLiteral(":/img/side.svg")
                       : narrow == 1 ? QStringLiteral(":/img/side_on_v.svg")
                                     : QStringLiteral(":/img/side_on.svg");
  viewSide->setIcon(QIcon(icon));
  footSide->setIcon(QIcon(icon));
}

void Win::HideAll() {
  // Stand-in for the player view: overlays hidden, idle logo shown.
  mediaShown = false;
  error->hide();
  errorCode = 0;
  viewSide->hide();
  logo->show();
}

void Win::Controls(bool show) {
  // Stand-in for the player view's auto-hide: the head bar hides on the third idle tick.
  bool target = true;
  if (show) {
    idle = 0;
  } else if (idle++ != 2) {
    return;
  } else {
    target = false;
  }
  if (head->isVisible() == target) return;
  head->setVisible(target);
  view->setCursor(!target && isFullScreen() ? Qt::BlankCursor : Qt::ArrowCursor);
}

void Win::ShowError(int code, int subCode, const QString& text) {
  // Stand-in for the error overlay: records the code and shows the message.
  errorCode = code;
  if (code == 0) {
    error->hide();
    return;
  }
  QString message;
  if (code == 1)
    message = tr("App UpNew.");
  else if (code == 550)
    message = tr("App UpReq.");
  else if (!text.isEmpty())
    message = text;
  else
    message = tr("Unknown Error %1-%2.").arg(code).arg(subCode);
  error->setText(message);
  error->setGeometry(view->rect());
  logo->hide();
  error->show();
  error->raise();
  head->raise();
}

void Win::Loading(double, const QString&) {
  // Stand-in for the player view's loading overlay, which shows the wait and its text.
}

bool Win::DbError(const QSqlError& e) { return WDialog::DbError(this, e); }

bool Win::ExamActive() { return examRunning; }

// Playback control. The decoder's part of each step runs once the pipeline is linked in.

void Win::Start(WContent* item) {
  if (!item || item == current || ExamActive()) return;
  Stop(false, false);
}

void Win::Stop(bool keepView, bool final) {
  if (decoder) {
    Controls(true);
    if (!decoder->stop && decoder->player->running) decoder->player->Play(false);
    playing = false;
    PlayIcon();
    Awake();
  }
  if (!keepView) HideAll();
  if (decoder) {
    decoder->Stop();
    if (final) decoder->Quit();
  }
  current = nullptr;
  exam = nullptr;
}

void Win::Remove(WMedia* item) {
  if (item && item == media) Stop(false, false);
}

void Win::Jump(int second) {
  if (decoder) decoder->Jump(second);
}

void Win::Gain(int value) {
  if (CONFS) CONFS->pgain = value;  // stored when the window closes
  if (decoder) decoder->Volume(value * 0.01);
}

void Win::Rate(int value) {
  if (CONFS) CONFS->prate = value;  // stored when the window closes
  if (decoder) decoder->Tempo(value * 0.1 + 0.5);
}

void Win::Started(WMedia* m, int width, int height) {
  mediaShown = true;
  SideIcons();
  Controls(true);
}

void Win::Downloading(int second) {}

void Win::Playing(int second, bool seeked) {
  if (second >= 0) {
    position = second;
    return;
  }
  // -1: an item starts playing; -2: it reached its end and waits paused.
  if (decoder) {
    Controls(true);
    if (!decoder->stop && (second == -1 || decoder->player->running))
      decoder->player->Play(second == -1);
    playing = !decoder->stop && decoder->player->playing;
    PlayIcon();
    Awake();
  }
  SideShow(true);
}

void Win::Error(int code, int subCode, const QString& text) {
  Stop(false, false);
  SideShow(true);
  HideAll();
  ShowError(code, subCode, text);
}

