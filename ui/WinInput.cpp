// The main window's input: window events, the player view's events, pause and seeking,
// and the display-sleep assertion.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSizeGrip>
#include <QSlider>
#include <QTextEdit>
#include <QWheelEvent>

#include "app/Configs.h"
#include "core/Session.h"
#include "player/CaptionTracks.h"
#include "player/Decoder.h"
#include "player/MNext.h"
#include "player/WFoot.h"
#include "player/WMain.h"
#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/WHead.h"
#include "ui/Win.h"

namespace {

constexpr int SeekStep = 10;  // seconds, arrow keys and the mouse's back/forward buttons
constexpr const char* SleepReason = "Playing Video";

// Whether the keyboard focus is in a text field of the window: the keys typed there belong
// to the field, also the ones it does not use itself (Return, Up, Down, Escape...).
bool TextFocus(const QWidget* window) {
  const QWidget* f = window->focusWidget();
  if (!f || f == window || !f->isVisible()) return false;
  if (qobject_cast<const QLineEdit*>(f) || qobject_cast<const QAbstractSpinBox*>(f)) return true;
  if (const auto* t = qobject_cast<const QTextEdit*>(f)) return !t->isReadOnly();
  if (const auto* t = qobject_cast<const QPlainTextEdit*>(f)) return !t->isReadOnly();
  if (const auto* c = qobject_cast<const QComboBox*>(f)) return c->isEditable();
  return false;
}

}  // namespace

bool Win::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Timer:
      setAttribute(Qt::WA_Mapped);
      if (session->playing()) Controls(false);
      return true;
    case QEvent::MouseButtonRelease: {
      const auto button = static_cast<QMouseEvent*>(e)->button();
      if (button == Qt::BackButton) {
        Seek(false);
        return true;
      }
      if (button == Qt::ForwardButton) {
        Seek(true);
        return true;
      }
      break;
    }
    case QEvent::KeyPress: {
      if (TextFocus(this)) break;
      Controls(true);
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A focused button that leaves Return to its window is pressed by it.
        if (auto* b = qobject_cast<QAbstractButton*>(focusWidget())) {
          if (b->isVisible() && b->isEnabled()) b->animateClick();
          return true;
        }
      }
      switch (key) {
        case Qt::Key_Escape:
          if (isFullScreen()) setWindowState(windowState() & ~Qt::WindowFullScreen);
          return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          setWindowState(windowState() ^ Qt::WindowFullScreen);
          return true;
        case Qt::Key_Left:
          Seek(false);
          return true;
        case Qt::Key_Right:
          Seek(true);
          return true;
        case Qt::Key_Up:
          Step(gainSlider, 1);
          return true;
        case Qt::Key_Down:
          Step(gainSlider, -1);
          return true;
        case Qt::Key_BracketLeft:
          Step(rateSlider, -1);
          return true;
        case Qt::Key_BracketRight:
          Step(rateSlider, 1);
          return true;
        case Qt::Key_N:  // the next item of the course; with Shift the one before
          Next(static_cast<QKeyEvent*>(e)->modifiers() & Qt::ShiftModifier ? -1 : 1);
          return true;
        case Qt::Key_Space:
        case Qt::Key_MediaPlay:
        case Qt::Key_MediaTogglePlayPause:
          TogglePause();
          return true;
        case Qt::Key_C:  // captions off, or back to the track chosen last
          if (static_cast<QKeyEvent*>(e)->modifiers() &
              (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            break;
          view->captions->Toggle();
          return true;
        default:
          break;
      }
      break;
    }
    case QEvent::Resize:
      Layout();
      grip->move(width() - grip->width(), height() - grip->height());
      grip->raise();
      return true;
    case QEvent::Close:
      CloseWindow(e);
      return true;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      if (CONFS && CONFS->ppause && decoder) {
        Focus(e->type() == QEvent::WindowActivate);
        return true;
      }
      break;
    case QEvent::WindowStateChange:
      head->State(windowState());
      Controls(true);
      return true;
    default:
      break;
  }
  return QFrame::event(e);
}

bool Win::eventFilter(QObject* watched, QEvent* e) {
  if (watched != view) return QFrame::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::LeftButton) {
        if (!isFullScreen()) {
          dragging = true;
          origin = m->globalPos();
        }
      } else {
        dragging = false;
      }
      return true;
    }
    case QEvent::MouseMove: {
      if (dragging) {
        const QPoint now = static_cast<QMouseEvent*>(e)->globalPos();
        move(pos() + now - origin);
        origin = now;
      }
      return true;
    }
    case QEvent::MouseButtonRelease:
      dragging = false;
      if (static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton)
        setWindowState(windowState() ^ Qt::WindowFullScreen);
      return true;
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) TogglePause();
      return true;
    case QEvent::Wheel:
      Step(gainSlider, static_cast<QWheelEvent*>(e)->angleDelta().y() >= 1 ? 1 : -1);
      return true;
    case QEvent::HoverMove:
      Controls(true);
      return true;
    case QEvent::Resize:
      Rescale();
      return false;
    default:
      return false;
  }
}

bool Win::nativeEvent(const QByteArray& type, void* message, long* result) {
  return QFrame::nativeEvent(type, message, result);
}

void Win::Step(QSlider* slider, int steps) {
  slider->triggerAction(steps > 0 ? QAbstractSlider::SliderSingleStepAdd
                                  : QAbstractSlider::SliderSingleStepSub);
}

void Win::CloseWindow(QEvent* e) {
  e->ignore();
  if (ExamActive()) return;
  hide();
  QApplication::processEvents();
  Stop(true, true);
  if (CONFS) {
    CONFS->Update(QStringLiteral("prate"), CONFS->prate);
    CONFS->Update(QStringLiteral("pgain"), CONFS->pgain);
  }
  QApplication::quit();
}

void Win::PlayIcon() {
  playButton->setIcon(session->playing() ? view->foot->pauseIcon : view->foot->playIcon);
  view->foot->play->Toggle(session->playing());
  MediaChanged();
}

void Win::Awake() {
  if (session->playing() && video)
    screen.Inhibit(QString::fromLatin1(SleepReason));
  else
    screen.Release();
}

void Win::TogglePause() {
  if (!decoder) return;
  Controls(true);
  if (!decoder->State().active) {
    session->SetPlaying(false);  // no item open
  } else {
    session->SetPlaying(!decoder->State().playing);
    decoder->Play(session->playing());  // also wakes the audio thread when it plays
  }
  if (session->playing() && upNext) upNext->Cancel();  // the ended item is played again
  PlayIcon();
  Awake();
  // The play button reads its own state when it has the keyboard; any other way of
  // pausing (Space, a click, a double click) is said.
  if (decoder->State().active && !view->foot->play->hasFocus())
    Access::Announce(session->playing() ? tr("Playing") : tr("Paused"));
}

void Win::Seek(bool forward) {
  if (!decoder || !decoder->State().opened || decoder->State().seeking) return;
  const int target = decoder->State().second + (forward ? SeekStep : -SeekStep);
  // Back: the keyframe at or before the target; forward: at or after it. Jump refuses a
  // target beyond what is on disk.
  decoder->Jump(target, forward ? 16 : 1);
}

void Win::Focus(bool active) {
  Controls(true);
  if (active) {
    session->SetPlaying(decoder->State().active);
    if (session->playing()) decoder->Play(true);  // also after a pause of the user's
  } else {
    if (decoder->State().active && decoder->State().audio) decoder->Play(false);
    session->SetPlaying(false);
  }
  PlayIcon();
  Awake();
}

void Win::Rescale() {
  if (!decoder) return;
  const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
  decoder->Resize(qRound(view->width() * ratio), qRound(view->height() * ratio));
}
