#include "views/BLoad.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/WLoad.h"

BLoad::BLoad(const QString& text, QWidget* parent) : QFrame(parent) {
  static QColor white(QStringLiteral("#FFF"));  // kept for the spinners' life
  setCursor(Qt::PointingHandCursor);
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(4, 4, 4, 7);
  box->setSpacing(6);
  spinner = new WLoad(this, 12, 2, 0, &white);
  caption = new QLabel(text, this);
  box->addStretch();
  box->addWidget(spinner);
  box->addWidget(caption);
  box->addStretch();
}

void BLoad::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (!busy) emit Clicked();
}
