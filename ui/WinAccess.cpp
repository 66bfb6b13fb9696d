// The main window for the keyboard and assistive technology: the tab order over the head
// bar, the side panel, the player view and the footer; the focus ring; the live region
// that announces what happens; the window's name after what is open.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <memory>

#include "core/Session.h"
#include "player/WFoot.h"
#include "player/WMain.h"
#include "ui/Access.h"
#include "ui/WHead.h"
#include "ui/WSide.h"
#include "ui/Win.h"

namespace {

const QColor Accent(0xdd, 0xaa, 0x00);  // the theme's accent, as on focused text fields

// The ring around the control that has the keyboard focus, drawn over the control's edge
// (a row as wide as its list would lose the sides of a ring outside it), above it and its
// siblings. It follows the control among its siblings. Text fields draw their own.
class WRing : public QWidget {
 public:
  explicit WRing(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoChildEventsForParent);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

  void Follow(QWidget* w) {
    if (target) target->removeEventFilter(this);
    target = w;
    if (!w) {
      hide();
      return;
    }
    w->installEventFilter(this);
    Place();
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == target) switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
          Place();
          break;
        default:
          break;
      }
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Accent, 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    // A dark line inside: the ring shows on the accent-coloured pane heads too.
    p.setPen(QPen(QColor(0x11, 0x00, 0x22), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 2, 2);
  }

 private:
  void Place() {
    if (!target || !target->isVisible() || !target->parentWidget()) {
      hide();
      return;
    }
    if (parentWidget() != target->parentWidget()) {
      setParent(target->parentWidget());
      setAttribute(Qt::WA_NoChildEventsForParent);
    }
    // Around the control where its parent has room, else on its edge.
    setGeometry(target->geometry().adjusted(-3, -3, 3, 3) & parentWidget()->rect());
    setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(4, 4, -4, -4))));
    raise();
    show();
  }

  QPointer<QWidget> target;
};

bool DrawsOwnFocus(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w);
}

// The live region: an alert that shows again with every announcement.
class LLive : public QLabel, public AItem {
  Q_OBJECT

 public:
  explicit LLive(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("live"));
    setFixedSize(1, 1);
    setStyleSheet(QStringLiteral("color: transparent; background: transparent"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    Access::Own(this);
  }
  QAccessible::Role AccessRole() const override { return QAccessible::Notification; }
  QString AccessText(QAccessible::Text t) const override {
    return t == QAccessible::Name ? text() : QString();
  }
};

}  // namespace

void Win::Accessibility() {
  // The ring lives among the focused control's siblings, so it goes when they go (a list
  // rebuilt): a new one is made then.
  auto ring = std::make_shared<QPointer<WRing>>();
  connect(qApp, &QApplication::focusChanged, this, [this, ring](QWidget*, QWidget* now) {
    const bool ours = now && now != this && isAncestorOf(now) && !DrawsOwnFocus(now);
    if (!*ring) {
      if (!ours) return;
      *ring = new WRing(this);
    }
    (*ring)->Follow(ours ? now : nullptr);
    if (ours) Access::Reveal(now);
  });
  auto* live = new LLive(this);
  live->move(0, 0);
  live->lower();
  Access::Live(live);
  Named();
  // The window holds the focus until the user moves it: activating the window must not
  // hand it to the first button of the tab order (Space would press it).
  if (!focusWidget()) setFocus(Qt::OtherFocusReason);
}

void Win::Named() {
  QStringList parts;
  if (current) parts << current->entry.value(QStringLiteral("name")).toString();
  if (session->courseOpen() && !session->courseName().isEmpty()) parts << session->courseName();
  parts << QApplication::applicationName();
  Access::Name(this, parts.join(QStringLiteral(" - ")));
}

bool Win::focusNextPrevChild(bool next) {
  QWidget* f = focusWidget();
  if (f && f != this && (!f->isVisible() || !f->isEnabled())) {
    // The focused control is going away (its pane hides or is disabled): the window keeps
    // the focus, so the playback keys work; a pane that opens takes it from there.
    setFocus(Qt::OtherFocusReason);
    return true;
  }
  Controls(true);  // the head bar and the footer show, so that the focus can reach them
  QList<QWidget*> groups{head, side, view};
  QList<QWidget*> skip{head};
  if (view->foot) {
    groups << view->foot;
    skip << view->foot;
  }
  const QList<QWidget*> stops = Access::Stops(groups, skip, f);
  if (stops.isEmpty()) return QFrame::focusNextPrevChild(next);
  int i = -1;
  for (QWidget* w = f; w && w != this && i < 0; w = w->parentWidget()) i = stops.indexOf(w);
  const int n = stops.size();
  const int j = i < 0 ? (next ? 0 : n - 1) : (i + (next ? 1 : -1) + n) % n;
  stops[j]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

#include "WinAccess.moc"
