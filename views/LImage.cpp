/*
 * Stretches the pixmap over the label and fixes the height again on each resize: 800 x 600 at
 * width 400 gives 300.
 */
#include "views/LImage.h"

#include <QPixmap>

LImage::LImage(QWidget* parent) : QLabel(parent) {
  setScaledContents(true);
  setMinimumSize(1, 1);
}

void LImage::Picture(const QImage& picture) {
  const QPixmap pixmap = QPixmap::fromImage(picture);
  pw = pixmap.width();
  ph = pixmap.height();
  setPixmap(pixmap);
}

void LImage::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (pw != 0) setFixedHeight(width() * ph / pw);
}
