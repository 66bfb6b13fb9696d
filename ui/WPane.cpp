/*
 * Builds the common frame of a pane and handles its keyboard behaviour. A pane starts hidden; when
 * it is shown during keyboard use, showEvent calls Enter, which asks the virtual Target for a
 * widget and focuses it. Back keys become a click on the back button, so whoever connected that
 * button decides where they lead.
 */
#include "ui/WPane.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Configs.h"
#include "ui/Access.h"
#include "ui/BButton.h"

WPane::WPane(QWidget* parent) : QWidget(parent) {
  hide();
  layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  headFrame = new QFrame(this);
  headFrame->setObjectName(QStringLiteral("SHead"));
  headLayout = new QVBoxLayout(headFrame);
  headLayout->setContentsMargins(10, 14, 10, 16);

  head = new QWidget(headFrame);
  row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Without a configuration the pane counts as right to left, and the arrow is chosen to match.
  const bool ltr = CONFS && CONFS->ltr;
  back = new BButton(ltr ? QStringLiteral("a1l") : QStringLiteral("a1r"), tr("Back to Courses"), 18,
                     30, 0, 0, head);
  title = new QLabel(head);
  // By default QLabel guesses the format and would render a name that looks like markup as rich
  // text.
  title->setTextFormat(Qt::PlainText);  // a course's name, as the server gives it
  title->setContentsMargins(0, 0, 0, 0);
  row->addWidget(back);
  row->addSpacing(3);
  row->addWidget(title);
  row->addStretch();
  headLayout->addWidget(head);
  layout->addWidget(headFrame);

  content = new QWidget;
  scroll = new QScrollArea(this);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  layout->addWidget(scroll);

  // Kinetic scrolling with the left mouse button, without overshoot at the ends.
  QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
  QScroller* scroller = QScroller::scroller(scroll->viewport());
  // The properties are read, changed and set back as a whole, so the other scroll metrics keep
  // their values.
  QScrollerProperties props = scroller->scrollerProperties();
  props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                        QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
  props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                        QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
  scroller->setScrollerProperties(props);
}

QWidget* WPane::Target() {
  // Asks the scroll area for its widget instead of using content, which may no longer be the one
  // installed. Rows come before other controls; null means there is nothing to focus.
  const QList<QWidget*> rows = Access::Rows(scroll->widget());
  if (!rows.isEmpty()) return rows.first();
  const QList<QWidget*> stops = Access::Stops({scroll->widget()}, {}, nullptr);
  if (!stops.isEmpty()) return stops.first();
  return back->isVisible() ? back : nullptr;
}

void WPane::Enter() {
  auto go = [this] {
    if (!isVisible()) return;
    QWidget* f = window()->focusWidget();
    // Focus already on a visible widget inside the pane stays there, so the second, queued run
    // does not undo a move made since the first. A focused widget that has been hidden does not
    // count.
    if (f && f != window() && isAncestorOf(f) && f->isVisible()) return;  // already inside
    if (QWidget* t = Target()) t->setFocus(Qt::OtherFocusReason);
  };
  go();
  // Passing this as the context drops the queued call if the pane is destroyed first.
  QTimer::singleShot(0, this, go);
}

void WPane::keyPressEvent(QKeyEvent* e) {
  const bool backKey = e->key() == Qt::Key_Escape ||
                       (e->key() == Qt::Key_Left && (e->modifiers() & Qt::AltModifier)) ||
                       e->key() == Qt::Key_Back;
  // With the back button hidden or disabled, the key goes to the base class and can travel on to
  // the parent.
  if (backKey && back->isVisible() && back->isEnabled()) {
    back->click();
    return;
  }
  QWidget::keyPressEvent(e);
}

void WPane::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (Access::Keyboard()) Enter();
}
