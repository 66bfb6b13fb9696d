#include "ui/Win.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSizeGrip>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "app/Build.h"
#include "app/Configs.h"
#include "core/Session.h"
#include "player/CaptionTracks.h"
#include "player/Decoder.h"
#include "player/Player.h"
#include "player/WFoot.h"
#include "player/WMain.h"
#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/Icon.h"
#include "ui/MError.h"
#include "ui/NameMetrics.h"
#include "ui/WDialog.h"
#include "ui/WHead.h"
#include "ui/WSide.h"

QFontMetrics*& Win::fmetrics = NameMetrics::font;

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
  Access::Install();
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

  session = new Session(this);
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
  view->Init();
  playButton = view->foot->play;
  seekSlider = view->foot->slider;
  gainSlider = view->foot->gain->slider;
  rateSlider = view->foot->rate->slider;

  // The playback threads: the decoder (time-critical, own event loop) makes its audio
  // output thread and its progressive downloader thread, and quiets the media library.
  decoder = new Decoder;
  connect(decoder, &Decoder::Paint, view, &WMain::Paint);
  connect(decoder, &Decoder::Loading, view, &WMain::Loading);
  connect(decoder, &Decoder::Error, this, &Win::Failed);
  connect(decoder, &Decoder::Started, this, &Win::Started);
  connect(decoder, &Decoder::Downloading, this, &Win::Downloading);
  connect(decoder, &Decoder::Playing, this, &Win::Playing);
  connect(decoder, &Decoder::Released, this, &Win::ListReleased);
  // The media file's text streams come before its Started; their cues after it.
  connect(decoder, &Decoder::Texts, this,
          [this](WMedia* m, const QStringList& langs, const QStringList& titles) {
            if (!Live() && session->itemOpen() && m && m == media)
              view->captions->Texts(langs, titles);
          });
  connect(decoder, &Decoder::Cue, this,
          [this](int track, qint64 start, qint64 end, const QString& text) {
            if (Live()) view->captions->Cue(track, start, end, text);
          });
  Rescale();

  view->installEventFilter(this);
  Accessibility();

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
  const int gainBefore = gainSlider->value();
  const int rateBefore = rateSlider->value();
  gainSlider->setValue(gain);
  rateSlider->setValue(rate);
  // Each runs once: through its slider when the value changed (the rate's warning would
  // show twice otherwise), here when it did not.
  if (gainSlider->value() == gainBefore) Gain(gainBefore);
  if (rateSlider->value() == rateBefore) Rate(rateBefore);
  connect(view->side, &QAbstractButton::clicked, this, &Win::SideTog);
  connect(view->foot->side, &QAbstractButton::clicked, this, &Win::SideTog);
  MError* e = view->error;
  connect(e->retry, &QAbstractButton::clicked, this, [this] { Start(media); });
  connect(e->redownload, &QAbstractButton::clicked, this, [this] {
    if (!media) return;  // gone with a course rebuild
    WMedia* m = media;
    Remove(m);
    Start(m);
  });
  connect(e->exam, &QAbstractButton::clicked, this, [this] { Start(exam); });
  connect(e->course, &QAbstractButton::clicked, this,
          [this] { Course(session->lid(), session->cid(), false); });
  connect(e->support, &QAbstractButton::clicked, this, &Win::Support);

  net = new QNetworkAccessManager(this);
  net->setTransferTimeout(TimeoutMs);
  net->setAutoDeleteReplies(true);
  // Certificate errors are never ignored: such a reply ends with an error like any other.

  Resend();
  UpdateCheck();

  ExportMedia();
  startTimer(TickMs, Qt::CoarseTimer);
  setCursor(Qt::ArrowCursor);
}

Win::~Win() {
  screen.Release();
  delete decoder;  // ends its threads
  // Frames the audio thread handed over that are still posted to the view are freed, not
  // dropped with the view's queue.
  view->live = false;
  QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
}

void Win::BuildView() {
  view = new WMain(this);
  view->setObjectName(QStringLiteral("main"));
  view->setMinimumSize(250, 197);
  view->setAttribute(Qt::WA_Hover);
  head = view->head;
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
  visible = visible && !upgradeRequired;  // a build that may no longer be used keeps it hidden
  side->setVisible(visible);
  view->Side(visible);
}

void Win::SideIcons() { view->Narrow(narrow == 1); }

void Win::HideAll() { view->HideAll(); }

void Win::Controls(bool show) { view->Controls(show); }

void Win::HomeSoon() {
  QTimer::singleShot(1, this, [this] { side->Home(); });
}

QByteArray Win::ExamLicence() const { return session->lid(); }

void Win::ExamPassed(const QString& examId) { DbError(session->Passed(examId)); }

bool Win::Plays() const { return session->playing(); }

bool Win::Live() const { return session->itemOpen() && session->begun(); }

bool Win::DbError(const QSqlError& e) { return WDialog::DbError(this, e); }
