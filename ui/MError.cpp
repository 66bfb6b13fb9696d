/*
 * Turns an error code into a message overlay with fitting buttons. The code-taking Show picks
 * icon, text, button mask and help anchor, then passes on to the text-taking Show, directly or
 * through ShowUp, or to Plain, which leaves the help link out. Both set the buttons, show the
 * overlay and end in Told, which announces the message and may move the focus. The link opens the
 * anchor stored by the last message that had one.
 */
#include "ui/MError.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Build.h"
#include "ui/Access.h"

namespace {

constexpr int IconSide = 80;  // pixels
constexpr int BoxWidth = 350, BoxHeight = 210;
constexpr int UpdatePage = 2;  // page number of the program's download page

QString Number(qint64 n) { return QString::number(n); }

}  // namespace

MError::MError(QWidget* parent) : QFrame(parent) {
  red = QIcon(QStringLiteral(":/img/error.svg")).pixmap(IconSide, IconSide);
  amber = QIcon(QStringLiteral(":/img/errory.svg")).pixmap(IconSide, IconSide);

  QVBoxLayout* column = Box(this);
  // Box returns only the column; the labels and the bar need the widget it lies in as their
  // parent.
  QWidget* box = column->parentWidget();
  icon = new QLabel(box);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  message = new QLabel(box);
  message->setWordWrap(true);
  message->setStyleSheet(QStringLiteral("font-size: 14px"));
  message->setAlignment(Qt::AlignCenter);
  column->addWidget(message);

  bar = new QWidget(box);
  bar->setObjectName(QStringLiteral("Foot"));
  auto* barBox = new QHBoxLayout(bar);
  barBox->setContentsMargins(5, 0, 5, 0);
  auto* btns = new QWidget(bar);
  btns->setObjectName(QStringLiteral("Btns"));
  btns->setCursor(Qt::PointingHandCursor);
  barBox->addWidget(btns);
  auto* row = new QHBoxLayout(btns);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  redownload = new QPushButton(tr("Redownload"), btns);
  retry = new QPushButton(tr("Retry"), btns);
  course = new QPushButton(tr("Retry"), btns);
  exam = new QPushButton(tr("Go to Exam"), btns);
  support = new QPushButton(tr("Support"), btns);
  link = new QPushButton(btns);
  // Two captions read "Retry": the description tells what each retries.
  Access::Name(retry, retry->text(), tr("Play the item again"));
  Access::Name(course, course->text(), tr("Load the course again"));
  // The order here is the order in the bar. Told goes through the same list to find the first
  // button, so a new button belongs in both.
  for (QPushButton* b : {redownload, retry, course, exam, support, link}) {
    b->setFocusPolicy(Qt::TabFocus);  // a click leaves the focus where it was
    Access::Press(b);
    row->addWidget(b);
  }
  column->addWidget(bar);
  // Together with the stretch that Box put first, this keeps the content in the middle of the
  // column.
  column->addStretch();

  connect(link, &QPushButton::clicked, this, &MError::Link);
  hide();
}

QVBoxLayout* MError::Box(QWidget* overlay) {
  auto* outer = new QHBoxLayout(overlay);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* box = new QWidget(overlay);
  box->setMaximumSize(BoxWidth, BoxHeight);
  // Ignored lets the box disregard its content's size hint and take the room there is, up to the
  // maximum, so a long message wraps instead of widening it.
  box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  outer->addWidget(box);
  auto* column = new QVBoxLayout(box);
  column->setSpacing(15);
  column->setContentsMargins(8, 8, 8, 8);
  column->addStretch();
  return column;
}

void MError::Show(int c, int sub, const QString& text) {
  icon->setPixmap(c == 1 || c == 18 ? amber : red);
  // Set before the switch, so that code 0, which only hides, resets it too.
  code = c;
  const QString help = tr("Err Help");
  switch (c) {
    case 0:
      hide();
      return;
    case 1:
      ShowUp(tr("App UpNew."));
      return;
    case 4:
      Show(tr("App Aduio %1.").arg(sub), QStringLiteral("settings#aud-err"), 0, help);
      return;
    case 5:
      Plain(tr("App Exam."), EXAM);
      return;
    case 11:
      Show(tr("File Open %1.").arg(sub), QStringLiteral("errors#fopen"), RETRY, help);
      return;
    case 12:
      Show(tr("File Read %1.").arg(sub), QStringLiteral("errors#fread"), RETRY, help);
      return;
    case 13:
      Show(tr("File Write %1.").arg(sub), QStringLiteral("errors#fwrite"), RETRY, help);
      return;
    case 14:
      // The two marks are filled in one pass, which takes strings only: text "20" and sub 300 give
      // 20 for %1 and 300 for %2.
      Show(tr("File Space %1 < %2.").arg(text, Number(sub)), QStringLiteral("errors#fspace"), RETRY,
           help);
      return;
    case 18:
      // The sub-code also chooses the place on the help page: 3 leads to "errors#net3".
      Show(tr("Lcn Offline %1.").arg(sub), QStringLiteral("errors#net%1").arg(sub), COURSE,
           tr("Net Help"));
      return;
    case 550:
      ShowUp(tr("App UpReq."));
      return;
    case 580:
      Plain(tr("DL Unknown."), 0);
      return;
    case 581:
      ShowUp(tr("DL UpReq."));
      return;
    case 582:
      Plain(tr("DL Incomplete."), 0);
      return;
    default:
      break;
  }
  // Codes from 600 up ignore text. The sub-code is shown negated, so 601 with -5 reads "601-5";
  // widening it first keeps the negation of the smallest int from overflowing.
  if (c >= 600)
    Plain(tr("App Play %1.").arg(Number(c) + QLatin1Char('-') + Number(-qint64(sub))),
          REDOWNLOAD | RETRY);
  else if (!text.isEmpty())
    Plain(text, 0);
  else
    Plain(tr("Unknown Error %1-%2.").arg(Number(c), Number(sub)), 0);
}

void MError::Show(const QString& text, const QString& a, int buttons, const QString& linkText) {
  bar->show();
  message->setText(text);
  link->hide();
  Buttons(buttons);
  show();
  link->setText(linkText);
  link->show();
  anchor = a;
  // Comes last: Told looks for the first visible button, and with an empty mask that is the link.
  Told();
}

void MError::ShowUp(const QString& text) {
  // With UpdatePage at 2 the anchor is "../#p2"; the mask 0 leaves the link as the one button.
  Show(text, QStringLiteral("../#p%1").arg(UpdatePage), 0, tr("App DL"));
}

void MError::Plain(const QString& text, int buttons) {
  bar->setVisible(buttons != 0);
  message->setText(text);
  link->hide();
  Buttons(buttons);
  show();
  Told();
}

void MError::Told() {
  Access::Announce(message->text());
  // The keyboard was on a control of the player view, which waits on the view while the
  // message shows, or on this overlay: the message's first button takes it. A focus
  // elsewhere (a mouse user's text field) stays where it is.
  QWidget* focus = QApplication::focusWidget();
  // The overlay's parent counts itself, but of its other children none does; without a focused
  // widget nothing moves.
  if (!focus || !(focus == parentWidget() || isAncestorOf(focus))) return;
  if (!bar->isVisibleTo(this)) return;
  for (QPushButton* b : {redownload, retry, course, exam, support, link})
    if (b->isVisibleTo(this)) {
      // Code 600 and above lands on redownload, 11 on retry, 1 on the link.
      b->setFocus(Qt::OtherFocusReason);
      return;
    }
}

// Sets each masked button both ways, so none stays from the message before. A mask of 12 (8 + 4)
// shows redownload and retry. The link is not in the mask; callers handle it.
void MError::Buttons(int buttons) {
  support->setVisible(buttons & SUPPORT);
  retry->setVisible(buttons & RETRY);
  redownload->setVisible(buttons & REDOWNLOAD);
  exam->setVisible(buttons & EXAM);
  course->setVisible(buttons & COURSE);
}

void MError::Link() {
  // The anchor of a version message keeps its "../": the browser resolves it to the page
  // above the help pages.
  QDesktopServices::openUrl(
      QUrl(QStringLiteral("https://") + domain + QStringLiteral("/player/help/") + anchor));
}
