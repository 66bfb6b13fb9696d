/*
 * Counts down in a small notice and emits Due at the end. Show fills the labels, starts timer and
 * may move the keyboard focus to the button, remembering its old place in back. Tick lowers left
 * once a second until it closes the notice through Cancel and emits Due; a click on the button
 * runs the same Cancel without Due. Place keeps the notice in its corner when the parent resizes.
 */
#include "player/MNext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "courses/RichText.h"
#include "player/WMain.h"
#include "ui/Access.h"

namespace {

constexpr int TickMs = 1000;
constexpr int Edge = 20;          // pixels from the view's side
constexpr int AboveFooter = 135;  // pixels from the view's bottom: the footer stays usable
constexpr int Width = 320;

// The context must match the one given to QT_TRANSLATE_NOOP, or the lookup finds no translation.
QString Text(const char* key) { return QCoreApplication::translate("Progress", key); }

}  // namespace

MNext::MNext(QWidget* parent) : QFrame(parent), timer(new QTimer(this)) {
  setObjectName(QStringLiteral("next"));
  setStyleSheet(QStringLiteral(
      "MNext {background: rgba(0, 0, 0, 0.75); border-radius: 4px;} QLabel {color: #FFF;} "
      "#count {color: #CCC; font-size: 13px;} #head {font-size: 13px; color: #ddaa00;} "
      "#name {font-size: 16px; font-weight: bold;} "
      "#cancel {background: rgba(255, 255, 255, 0.18); color: #FFF; border: none; "
      "border-radius: 3px; padding: 4px 12px; font-size: 13px;}"));
  setFixedWidth(Width);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(14, 10, 14, 10);
  box->setSpacing(4);
  auto* head = new QLabel(Text(QT_TRANSLATE_NOOP("Progress", "Up Next")), this);
  head->setObjectName(QStringLiteral("head"));
  name = new QLabel(this);
  name->setObjectName(QStringLiteral("name"));
  auto* row = new QHBoxLayout;
  count = new QLabel(this);
  count->setObjectName(QStringLiteral("count"));
  cancel = new QPushButton(Text(QT_TRANSLATE_NOOP("Progress", "Cancel")), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setCursor(Qt::PointingHandCursor);
  cancel->setFocusPolicy(Qt::TabFocus);  // a click leaves the focus where it was
  Access::Press(cancel);
  row->addWidget(count);
  row->addStretch();
  row->addWidget(cancel);
  box->addWidget(head);
  box->addWidget(name);
  box->addLayout(row);
  timer->setInterval(TickMs);
  connect(timer, &QTimer::timeout, this, &MNext::Tick);
  connect(cancel, &QPushButton::clicked, this, &MNext::Cancel);
  // parent must not be null; its resize events drive Place.
  parent->installEventFilter(this);
  hide();
}

void MNext::Show(const QString& text) {
  name->setText(RichText::Mark() + RichText::Elide(text));
  Access::Name(name, text);
  name->setToolTip(text);
  spoken = text;
  // The label shows 5, 4, 3, 2, 1, and the fifth tick emits Due.
  left = Seconds;
  count->setText(Text(QT_TRANSLATE_NOOP("Progress", "Starts in %1 s")).arg(left));
  // Place uses the height, which has to fit the text just set.
  adjustSize();
  Place();
  show();
  raise();
  timer->start();
  // The keyboard on the player's controls goes to Cancel; a focus elsewhere stays.
  const auto* view = qobject_cast<const WMain*>(parentWidget());
  if (view && view->KeyboardOnControls()) {
    back = QApplication::focusWidget();
    cancel->setFocus(Qt::OtherFocusReason);
  }
}

void MNext::Cancel() {
  timer->stop();
  // Focus moves only if the button still holds it, and before hide(), since Qt itself passes on
  // the focus of a widget being hidden. back is null if that widget was destroyed.
  if (cancel->hasFocus()) {
    if (back && back->isVisible())
      back->setFocus(Qt::OtherFocusReason);
    else
      parentWidget()->setFocus(Qt::OtherFocusReason);
  }
  back = nullptr;
  hide();
}

QString MNext::Spoken() const {
  return Text(QT_TRANSLATE_NOOP("Progress", "Up next: %1. Starts in %2 s.")).arg(spoken).arg(left);
}

void MNext::Tick() {
  if (--left > 0) {
    count->setText(Text(QT_TRANSLATE_NOOP("Progress", "Starts in %1 s")).arg(left));
    return;
  }
  // Closing first stops the timer and returns the focus, so slots of Due find the notice gone and
  // can call Show again.
  Cancel();
  emit Due();
}

void MNext::Place() {
  const QWidget* view = parentWidget();
  // In a 1280 x 720 view a notice 90 high goes to x 940, y 495; mirrored, to x 20.
  const QRect at(view->width() - width() - Edge, view->height() - height() - AboveFooter, width(),
                 height());
  // On the reading end's far side: the left in a right-to-left layout.
  move(QStyle::visualRect(layoutDirection(), view->rect(), at).topLeft());
}

bool MNext::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) Place();
  return false;
}
