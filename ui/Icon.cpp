/*
 * Fills the shared icon table from the SVG resources; the four arrows come from two drawings, each
 * kept as drawn and once more upside down.
 */
#include "ui/Icon.h"

#include <QIcon>
#include <QTransform>

// Starts empty, because a pixmap needs the application object; a lookup before Init gives an empty
// pixmap.
QHash<QString, QPixmap> Icon::Icons;

namespace {

QPixmap Render(const char* file, int side) {
  return QIcon(QString::fromLatin1(file)).pixmap(QSize(side, side), QIcon::Normal, QIcon::Off);
}

}  // namespace

void Icon::Init() {
  constexpr int Item = 13;   // item-kind icons
  constexpr int Arrow = 15;  // segment arrows
  Icons.insert(QStringLiteral("vid"), Render(":/img/vid.svg", Item));
  Icons.insert(QStringLiteral("aud"), Render(":/img/aud.svg", Item));
  Icons.insert(QStringLiteral("exm"), Render(":/img/exm.svg", Item));
  Icons.insert(QStringLiteral("txt"), Render(":/img/txt.svg", Item));
  Icons.insert(QStringLiteral("dls"), Render(":/img/dls.svg", Item));
  // A half turn maps the square pixel grid onto itself, so the fast transformation loses no
  // quality.
  const QTransform turn = QTransform().rotate(180);
  const QPixmap light = Render(":/img/arrow.svg", Arrow);
  const QPixmap dark = Render(":/img/arrow_b.svg", Arrow);
  Icons.insert(QStringLiteral("uw"), light);
  Icons.insert(QStringLiteral("dw"), light.transformed(turn, Qt::FastTransformation));
  Icons.insert(QStringLiteral("ub"), dark);
  Icons.insert(QStringLiteral("db"), dark.transformed(turn, Qt::FastTransformation));
}
