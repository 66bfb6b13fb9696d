/*
 * Builds the bar's controls once; later calls change only which size buttons are visible and how
 * the pin looks. State and Pinned take the state from the caller and keep no copy of it. Clicks
 * are not connected here: Win does that through the public button pointers.
 */
#include "ui/WHead.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>

#include "ui/BButton.h"

namespace {

constexpr int Height = 70;      // pixels; the gradient fades out below the buttons
constexpr int ButtonSize = 26;  // pixels, square
constexpr int IconSize = 16;

}  // namespace

WHead::WHead(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("HEAD"));
  // The "#HEAD" selector confines the gradient to the bar; a rule without it would also apply to
  // the child buttons.
  setStyleSheet(QStringLiteral(
      "#HEAD {background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 rgba(0, 0, 0, "
      "0.8), stop: 1 rgba(0, 0, 0, 0));}"));
  setFixedHeight(Height);
  auto* box = new QHBoxLayout(this);
  box->setSpacing(0);
  // 70 - 15 - 23 leaves 32 pixels, the height of the application icon.
  box->setContentsMargins(18, 15, 15, 23);

  app = new QPushButton(QApplication::applicationName(), this);
  app->setFlat(true);
  app->setIcon(QIcon(QStringLiteral(":/skin/icon")));
  app->setIconSize(QSize(32, 32));
  app->setFocusPolicy(Qt::TabFocus);
  app->setAccessibleName(tr("%1 Web Site").arg(QApplication::applicationName()));
  app->setAccessibleDescription(tr("Opens the publisher's web site in the browser"));
  app->setCursor(Qt::PointingHandCursor);
  app->setStyleSheet(
      QStringLiteral("color: #FFF; font-weight: bold; font-size: 16px; margin-right:5px;"));
  box->addWidget(app);
  box->addStretch();

  // Buttons go in after the stretch, so the order of the calls below is their order at the far
  // end.
  auto button = [this, box](const char* name, const QString& tip) {
    auto* b = new BButton(QString::fromLatin1(name), tip, IconSize, ButtonSize, 0, 0, this);
    box->addWidget(b);
    return b;
  };
  pin = button("pin", tr("Always on Top"));
  min = button("min", tr("Minimize"));
  max = button("max", tr("Maximize"));
  norm = button("norm", tr("Normalize"));
  full = button("full", tr("Full Screen"));
  close = button("close", tr("Exit"));
  norm->hide();
  pin->Toggle(false);
}

// Maximised shows norm and full, full screen alone shows norm and max, and both flags together
// leave only norm.
void WHead::State(Qt::WindowStates state) {
  const bool maximised = state & Qt::WindowMaximized;
  const bool fullScreen = state & Qt::WindowFullScreen;
  norm->setVisible(maximised || fullScreen);
  max->setVisible(!maximised);
  full->setVisible(!fullScreen);
}

void WHead::Pinned(bool on) {
  pin->Toggle(on);
  pin->setIcon(QIcon(on ? QStringLiteral(":/img/pin_on.svg") : QStringLiteral(":/img/pin.svg")));
}
