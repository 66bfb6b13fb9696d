#include "ui/BButton.h"

#include <QIcon>

BButton::BButton(const QString& name, const QString& tooltip, int iconSize, int width, int height,
                 int paddingBottom, QWidget* parent)
    : QPushButton(parent) {
  setIcon(QIcon(QStringLiteral(":/img/") % name % QStringLiteral(".svg")));
  setIconSize(QSize(iconSize, iconSize));
  setToolTip(tooltip);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
  setFixedSize(width, height ? height : width);
  if (paddingBottom)
    setStyleSheet(QStringLiteral("QPushButton {padding-bottom: ") % QString::number(paddingBottom) %
                  QStringLiteral("}"));
}
