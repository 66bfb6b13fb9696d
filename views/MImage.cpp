/*
 * Turns a named picture into two pixmaps of equal size, one sharp and one blurred, and paints them
 * as foreground and backdrop. Show does the costly decoding and blurring once and leaves both in
 * members; paintEvent only scales them into rectangles that the static geometry functions work out
 * from the current size, so a resize needs no new decode.
 */
#include "views/MImage.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "ui/Access.h"
#include "ui/PlainName.h"
#include "views/ImageFile.h"

// Declared by hand, so the signature must match the one the linked QtWidgets exports, or linking
// fails.
QT_BEGIN_NAMESPACE
// Qt's own blur (QtWidgets, used by its graphics effects).
extern Q_WIDGETS_EXPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius,
                                          bool quality, bool alphaOnly, int transposed = 0);
QT_END_NAMESPACE

namespace {

constexpr qreal BlurRadius = 60;
constexpr qreal BackdropOpacity = 0.8;
constexpr int MinDecodeSide = 256;  // pixels, before the view has its size

}  // namespace

MImage::MImage(QWidget* parent) : QFrame(parent) {
  Access::Name(this, tr("Picture"));
  hide();
}

void MImage::Show(const QString& name) {
  if (name.isEmpty() || !PlainName(name)) {
    hide();
    return;
  }
  // The picture is shown at most at the view's size (its parent's while it has none yet).
  QSize area = size();
  if (parentWidget()) area = area.expandedTo(parentWidget()->size());
  // Caps the decode at twice the primary screen's device pixels, however large the parent is.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    area = area.boundedTo(screen->size() * screen->devicePixelRatio() * 2);
  const int side = std::max({area.width(), area.height(), MinDecodeSide});
  const QImage image = ImageFile::Read(ImageFile::Checked(folder, name), QSize(side, side));
  if (image.width() == 0) {
    hide();
    return;
  }
  picture = QPixmap::fromImage(image);
  QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  blurred = QPixmap(picture.size());
  // A new QPixmap has undefined content, and the blur is blended over it.
  blurred.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixmap is used elsewhere.
    QPainter p(&blurred);
    qt_blurImage(&p, source, BlurRadius, false, false);
  }
  show();
  update();
}

// For 600 x 300, s is 600 and c is 10, giving a 610 x 620 rectangle at (-10, -150).
QRectF MImage::Backdrop(int w, int h) {
  const int s = std::max(w, h);
  const int c = s / 60;
  return QRectF((w - s) / 2 - c, (h - s) / 2, s + c, s + 2 * c);
}

// For 600 x 300, a 200 x 200 square at (200, 50).
QRectF MImage::Frame(int w, int h) {
  const int l = std::min(w, h);
  const int m = l / 3;
  return QRectF((w - l + m) / 2, (h - l + m) / 2, l - m, l - m);
}

QRectF MImage::Fit(const QRectF& square, QSize picture) {
  const int side = int(square.width());
  if (picture.isEmpty() || picture.width() == picture.height()) return square;
  // The longer side fills the square; the shorter is rounded to whole pixels.
  int w = side, h = side;
  // In a square of 200, a 400 x 300 picture gets h = 60200 / 400 = 150 and sits 25 lower; qint64
  // keeps the product from overflowing.
  if (picture.width() > picture.height())
    h = int((qint64(side) * picture.height() + picture.width() / 2) / picture.width());
  else
    w = int((qint64(side) * picture.width() + picture.height() / 2) / picture.height());
  return QRectF(square.left() + (side - w) / 2, square.top() + (side - h) / 2, w, h);
}

void MImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.setOpacity(BackdropOpacity);
  p.drawPixmap(Backdrop(width(), height()), blurred, QRectF(blurred.rect()));
  p.setOpacity(1);
  p.drawPixmap(Fit(Frame(width(), height()), picture.size()), picture, QRectF(picture.rect()));
}
