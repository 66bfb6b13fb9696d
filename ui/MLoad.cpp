#include "ui/MLoad.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Build.h"
#include "ui/Access.h"
#include "ui/MError.h"
#include "ui/WLoad.h"

MLoad::MLoad(QWidget* parent) : QFrame(parent) {
  QVBoxLayout* column = MError::Box(this);
  QWidget* box = column->parentWidget();
  spinner = new WLoad(box, 80, 9, 14, &arc);
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  label = new QLabel(box);
  label->setStyleSheet(QStringLiteral("font-size: 14px"));
  label->setAlignment(Qt::AlignCenter);
  label->hide();
  column->addWidget(label, 0, Qt::AlignHCenter);
  help = new QPushButton(tr("Network Help"), box);
  help->setCursor(Qt::PointingHandCursor);
  help->setFocusPolicy(Qt::TabFocus);  // a click leaves the focus where it was
  Access::Press(help);
  help->hide();
  column->addWidget(help);
  column->addStretch();
  connect(help, &QPushButton::clicked, this, [] {
    QDesktopServices::openUrl(
        QUrl(QStringLiteral("https://") + domain + QStringLiteral("/player/")));
  });
}

void MLoad::Loading(double progress, const QString& text) {
  if (progress >= 1) {
    Hide();
    return;
  }
  // Read aloud once when a wait begins, and when its status text changes; not per tick.
  if (hidden || isHidden())
    Access::Announce(text.isEmpty() ? tr("Loading") : text);
  else if (!text.isEmpty() && text != label->text())
    Access::Announce(text);
  hidden = false;
  spinner->Show(progress);
  label->setText(text);
  label->setVisible(!text.isEmpty());
  help->setVisible(!text.isEmpty());
  show();
}

void MLoad::Hide() {
  if (hidden) return;
  hidden = true;
  spinner->Show(1);  // stops the animation and hides the spinner
  hide();
}
