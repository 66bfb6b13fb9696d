/*
 * Turns an activation code or a licence file into a stored course. A code goes out as a network
 * request whose capped reply returns through Finished; a chosen or dropped file is read on the
 * spot by OpenFile. Both ways meet in Accept, which parses, stores and then leads to the side
 * panel's home. The busy flag is shared by these paths and keeps a second code, file or drop out
 * while a request runs.
 */
#include "ui/SActivate.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Activation.h"
#include "app/Bounded.h"
#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/WLoad.h"
#include "ui/WSide.h"
#include "ui/Win.h"

namespace {

constexpr int Margin = 20;       // pixels around the pane's content
constexpr int Spacing = 12;      // pixels between its parts
constexpr int FieldHeight = 36;  // pixels; code field and the two buttons

// The one local file of a drag, or an empty text when it carries anything else.
QString DraggedFile(const QMimeData* mime) {
  // Two dragged files, or a single web link, give an empty text, which both drag handlers treat as
  // a refusal.
  if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return QString();
  const QUrl url = mime->urls().first();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

SActivate::SActivate(Win* w, QWidget* parent) : WPane(parent), win(w) {
  title->setText(tr("Add Course"));
  setAcceptDrops(true);

  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(Margin, Margin, Margin, Margin);
  box->setSpacing(Spacing);

  auto* intro = new QLabel(tr("Activate Help."), content);
  intro->setObjectName(QStringLiteral("desc"));
  intro->setWordWrap(true);
  intro->setStyleSheet(QStringLiteral("line-height: 1.4"));
  box->addWidget(intro);

  code = new QLineEdit(content);
  code->setPlaceholderText(tr("Activation Code"));
  code->setAlignment(Qt::AlignCenter);
  code->setFixedHeight(FieldHeight);
  code->setAcceptDrops(false);  // a dropped licence file goes to the pane
  Access::Name(code, tr("Activation Code"), intro->text());
  box->addWidget(code);

  submit = new QPushButton(tr("Activate"), content);
  submit->setObjectName(QStringLiteral("submit"));
  submit->setCursor(Qt::PointingHandCursor);
  submit->setFixedHeight(FieldHeight);
  submit->setStyleSheet(QStringLiteral("font-weight: bold"));
  box->addWidget(submit);

  static QColor arc(QStringLiteral("#ddaa00"));  // kept for the widget's life
  spinner = new WLoad(content, 30, 4, 0, &arc);
  box->addWidget(spinner, 0, Qt::AlignHCenter);

  status = new QLabel(content);
  status->setWordWrap(true);
  status->setAlignment(Qt::AlignCenter);
  status->hide();
  box->addWidget(status);

  box->addSpacing(Spacing);
  file = new QPushButton(tr("Open Licence File"), content);
  file->setCursor(Qt::PointingHandCursor);
  file->setFixedHeight(FieldHeight);
  file->setStyleSheet(
      QStringLiteral("QPushButton {border: 1px solid #777; border-radius: 5px}"
                     "QPushButton:hover {border-color: #ddaa00}"
                     "QPushButton:disabled {color: #777}"));
  box->addWidget(file);

  auto* hint = new QLabel(tr("Drop Hint."), content);
  hint->setObjectName(QStringLiteral("desc"));
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignCenter);
  box->addWidget(hint);
  box->addStretch();

  connect(code, &QLineEdit::returnPressed, this, &SActivate::Submit);
  connect(submit, &QPushButton::clicked, this, &SActivate::Submit);
  connect(file, &QPushButton::clicked, this, &SActivate::Choose);
}

void SActivate::Open(bool withBack) {
  back->setVisible(withBack);
  // A pane reopened during a request keeps its waiting text; otherwise a message left from an
  // earlier attempt is cleared.
  if (!busy) Status(QString(), false);
  show();
  code->setFocus(Qt::OtherFocusReason);
}

void SActivate::Submit() {
  if (busy) return;
  // Trimming serves this test only: a field of blanks is refused here, while other text goes to
  // Activation::Body as typed.
  if (code->text().trimmed().isEmpty()) {
    Status(tr("Act Empty."), true);
    return;
  }
  Busy(true);
  QNetworkReply* reply = win->net->post(Activation::Request(), Activation::Body(code->text()));
  // An answer larger than a licence is not one: it ends like a network failure.
  Bounded* answer = Bounded::Arm(reply, Activation::MaxAnswer);
  // With the pane as context object, Qt drops the connection when the pane is destroyed, so the
  // lambda cannot run on a dead one.
  connect(reply, &QNetworkReply::finished, this,
          [this, reply, answer] { Finished(reply, answer); });
}

// Busy(false) has to come first because it clears the status; called later it would wipe the
// failure text. The HTTP status is judged before the network error, so a 503 reads as "Act Status"
// with 503, while a 200 whose answer carries an error reads as "Act Net".
void SActivate::Finished(QNetworkReply* reply, Bounded* answer) {
  Busy(false);
  const QVariant attribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Stays 0 when no HTTP status arrived, for instance on a refused connection, so the case falls
  // through to the network error.
  const int http = attribute.isValid() ? attribute.toInt() : 0;
  if (http == 404) {
    Status(tr("Act Unknown."), true);
  } else if (http >= 300) {
    Status(tr("Act Status %1.").arg(http), true);
  } else if (answer->Error() != QNetworkReply::NoError) {
    Status(tr("Act Net %1.").arg(int(answer->Error())), true);
  } else if (!Accept(answer->Body())) {
    Status(tr("Act Invalid."), true);
  }
}

void SActivate::Choose() {
  if (busy) return;
  const QString path =
      QFileDialog::getOpenFileName(this, tr("Choose Licence File"), QDir::homePath(),
                                   tr("Licence Files") + QStringLiteral(" (*.json *.lic);;") +
                                       tr("All Files") + QStringLiteral(" (*)"));
  // An empty path means the chooser was cancelled; the status stays as it was.
  if (!path.isEmpty()) OpenFile(path);
}

void SActivate::OpenFile(const QString& path) {
  if (busy) return;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    Status(tr("Act File Read."), true);
    return;
  }
  // A licence file is small; anything larger is not one and is not read into memory.
  if (f.size() > Activation::MaxAnswer || !Accept(f.read(Activation::MaxAnswer + 1)))
    Status(tr("Act File Invalid."), true);
}

// False means only that parsing failed, and the caller then words the message. A failed store
// returns true, so the caller does not add "invalid" to the database dialog, and the typed code
// stays in the field.
bool SActivate::Accept(const QByteArray& json) {
  Activation::Answer answer;
  if (!Activation::Parse(json, &answer)) return false;
  if (win->DbError(Activation::Store(answer))) return true;  // reported by the dialog
  code->clear();
  Status(QString(), false);
  win->side->Home();
  return true;
}

void SActivate::dragEnterEvent(QDragEnterEvent* event) {
  if (!busy && !DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void SActivate::dropEvent(QDropEvent* event) {
  const QString path = DraggedFile(event->mimeData());
  // Checked again at the drop, since a request may have started after the drag entered.
  if (busy || path.isEmpty()) return;
  event->acceptProposedAction();
  OpenFile(path);
}

// QLineEdit emits returnPressed but leaves the key event unaccepted, so it climbs to this pane;
// accepting it here ends the climb after Submit has run.
void SActivate::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  WPane::keyPressEvent(event);
}

void SActivate::Busy(bool on) {
  busy = on;
  code->setEnabled(!on);
  submit->setEnabled(!on);
  file->setEnabled(!on);
  // 0 starts the spinner without a percentage; 1 counts as finished and hides it.
  spinner->Show(on ? 0 : 1);
  Status(on ? tr("Act Busy.") : QString(), false);
  // Disabling took the focus away; give it back for a correction.
  if (!on && isVisible()) code->setFocus(Qt::OtherFocusReason);
}

void SActivate::Status(const QString& text, bool error) {
  // The style sheet picks the label's look by object name, and a new name takes effect only once
  // the style is unpolished and polished again.
  status->setObjectName(error ? QStringLiteral("error") : QStringLiteral("desc"));
  status->style()->unpolish(status);
  status->style()->polish(status);
  status->setText(text);
  status->setVisible(!text.isEmpty());
  // A failure is said; so is the wait, which takes the focus from the field.
  if (!text.isEmpty()) Access::Announce(text);
}
