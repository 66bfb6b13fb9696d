/*
 * Keeps a row's widgets, its running flag and its accessible name in step. The pane drives it
 * through Progress, Pause, Fail and Clear; each of these ends in Named, which rebuilds the spoken
 * text from what the row holds at that moment. The error field is only read here, so it has to be
 * set before the call whose spoken text should reflect it.
 */
#include "downloads/WDownload.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

#include "courses/RichText.h"
#include "downloads/SDownloads.h"
#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/WLoad.h"

namespace {

constexpr int NameWidth = 200;  // pixels to which the title is elided
constexpr int ErrorIconSize = 16;

}  // namespace

WDownload::WDownload(SDownloads* p, qint64 i, const QByteArray& l, const QByteArray& c,
                     const QByteArray& m, bool lo, qint64 s, const QString& title)
    : QWidget(p), id(i), lid(l), cid(c), mid(m), low(lo), size(s), pane(p), title(title) {
  // The row takes focus from Tab and is read as its title, progress and state; its delete
  // button follows it.
  setFocusPolicy(Qt::TabFocus);
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  remove = new BButton(QStringLiteral("close"), tr("Delete"), 10, 14, 14, 0, this);
  box->addWidget(remove);
  name = new QLabel(this);
  name->setTextFormat(Qt::PlainText);
  name->setText(name->fontMetrics().elidedText(title, Qt::ElideRight, NameWidth));
  name->setToolTip(RichText::Tip(title));
  box->addWidget(name);
  box->addStretch();
  status = new QLabel(this);
  box->addWidget(status);
  Access::Name(remove, tr("Delete"), title);
  connect(remove, &QPushButton::clicked, this, [this] { pane->Delete(this); });
  Named();
}

void WDownload::Progress(int percent) {
  status->setText(QString::number(percent) + QLatin1Char('%'));
  Named();
}

// A failure is tested first, so it is spoken even when the row has a spinner; error 3 after
// Fail(3, 5) on the title "Intro" at 40% gives "Intro, 40%, Failed, File Write 5.". An error of 0
// or below goes on to the spinner, whose absence means that Pause has not been called yet.
QString WDownload::Spoken() const {
  QStringList parts{title};
  if (!status->text().isEmpty()) parts << status->text();
  if (error > 0) {
    parts << tr("Failed");
    if (errorIcon && !errorIcon->toolTip().isEmpty()) parts << errorIcon->toolTip();
  } else if (!spinner) {
    parts << tr("Waiting");
  } else {
    parts << (running ? tr("Downloading") : tr("Paused"));
  }
  return parts.join(QStringLiteral(", "));
}

void WDownload::Named() { Access::Name(this, Spoken()); }

QString WDownload::FileName() const {
  // The bytes 0A FF of a low variant give "0affL.qorv".
  return QString::fromLatin1(mid.toHex()) + (low ? QStringLiteral("L") : QString()) +
         QStringLiteral(".qorv");
}

void WDownload::Pause(bool paused) {
  if (errorIcon) errorIcon->hide();
  if (!spinner) {
    static QColor white(QStringLiteral("#FFF"));  // kept for the spinners' life
    spinner = new WLoad(this, 14, 3, 0, &white);
    layout()->addWidget(spinner);
  }
  spinner->Show(paused ? 1 : 0);
  running = !paused;
  Named();
}

void WDownload::Fail(int code, int sub) {
  if (!errorIcon) {
    errorIcon = new QLabel(this);
    errorIcon->setPixmap(
        QIcon(QStringLiteral(":/img/error.svg")).pixmap(ErrorIconSize, ErrorIconSize));
    errorIcon->setContentsMargins(0, 0, 0, 2);
    // The error icon sits before the spinner when the spinner exists already.
    auto* box = static_cast<QHBoxLayout*>(layout());
    // Delete button, title, stretch and status hold places 0 to 3, so both cases give 4; a spinner
    // made later is appended behind the icon.
    const int at = spinner ? box->indexOf(spinner) : box->count();
    box->insertWidget(at, errorIcon);
  }
  if (code == 1)
    errorIcon->setToolTip(tr("File Space."));
  else if (code == 2)
    errorIcon->setToolTip(tr("File Open %1.").arg(sub));
  else if (code == 3)
    errorIcon->setToolTip(tr("File Write %1.").arg(sub));
  errorIcon->show();
  Named();
}

// Leaves error as it is: unless the caller has set it to 0 before, Named still says "Failed".
void WDownload::Clear() {
  if (errorIcon) errorIcon->hide();
  Named();
}
