#include "ui/WDialog.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QVBoxLayout>

#include "app/Configs.h"
#include "app/Library.h"
#include "courses/RichText.h"
#include "ui/Access.h"

namespace {

constexpr int MinWidth = 330;
constexpr int MinHeight = 100;
constexpr int MessageMinHeight = 80;
constexpr int Chrome = 41;  // title-less dialog: button row and borders below the message

}  // namespace

WDialog::WDialog(QWidget* parent) : QDialog(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Dialog);
  setWindowModality(Qt::ApplicationModal);
  setMinimumSize(MinWidth, MinHeight);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);

  title = new QLabel(this);
  title->setObjectName(QStringLiteral("head"));
  title->hide();
  body = new QWidget(this);
  buttons = new QFrame(this);
  buttons->setObjectName(QStringLiteral("btns"));
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);

  box->addWidget(title);
  box->addWidget(body);
  box->addWidget(buttons);

  if (parent) {
    adjustSize();
    Centre();
  }
}

// Buttons and messages change the size after construction, so a dialog with a parent is
// centred again when it appears; one without a parent is left to the window system.
void WDialog::Centre() {
  QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
  if (!window) return;
  const QPoint centre = window->mapToGlobal(QPoint(window->width() / 2, window->height() / 2));
  move(centre - QPoint(width() / 2, height() / 2));
}

void WDialog::showEvent(QShowEvent* event) {
  Centre();
  QDialog::showEvent(event);
}

WDialog* WDialog::Button(const QString& text, const std::function<void()>& action) {
  auto* button = new QPushButton(text, buttons);
  Access::Name(button, text);
  buttons->layout()->addWidget(button);
  connect(button, &QPushButton::clicked, this, [this, action] {
    deleteLater();
    close();
    if (action) action();
  });
  return this;
}

WDialog* WDialog::Message(const QString& text, bool open) {
  // Names in the message come from the course server: the label's budget bounds its layout.
  auto* label = new QLabel(
      QStringLiteral("<div>") % RichText::Fit(text, RichText::Label) % QStringLiteral("</div>"),
      this);
  label->setTextFormat(Qt::RichText);
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  label->setStyleSheet(
      QStringLiteral("font-size: 14px; margin: 0; padding: 20px; line-height: 2.5"));
  label->setWordWrap(true);
  label->setMinimumHeight(MessageMinHeight);
  // The message is what the dialog says to assistive technology: its description, under
  // the program's name.
  Access::Name(this, QGuiApplication::applicationDisplayName(), RichText::Plain(text));
  delete layout()->replaceWidget(body, label);  // the old item is handed back to us
  delete body;
  body = label;
  // Lay the label out at the dialog's final width before its height is read; an explicit
  // size also keeps show() from choosing another one.
  resize(sizeHint().expandedTo(minimumSize()));
  layout()->activate();
  if (open) QDialog::open();
  setFixedHeight(label->height() + Chrome);
  if (isVisible()) Centre();
  return this;
}

bool WDialog::DbError(QWidget* parent, const QSqlError& error) {
  if (error.type() == QSqlError::NoError) return false;
  if (Library::Unwritable(error)) {
    // A full disk or a read-only folder: the library is sound and a reset would only lose
    // it, so the notice offers none; SQLite's own words say which. One at a time, however
    // many writes fail meanwhile.
    static QPointer<WDialog> shown;
    if (shown) return true;
    shown = new WDialog(parent);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->Button(QCoreApplication::translate("WDialog", "Close"))
        ->Message(QStringLiteral("<div>") % QCoreApplication::translate("Win", "DB Write.") %
                      QStringLiteral("</div><div>") % error.databaseText().toHtmlEscaped() %
                      QStringLiteral("</div>"),
                  true);
    return true;
  }
  auto* dialog = new WDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->Button(QCoreApplication::translate("Win", "Reset APP"), [] { CONFS->Reset(); })
      ->Message(QStringLiteral("<div>") %
                    QCoreApplication::translate("Win", "DB %1 Error.").arg(int(error.type())) %
                    QStringLiteral("</div><div>") % error.driverText().toHtmlEscaped() %
                    QStringLiteral("</div>"),
                true);
  return true;
}

// The window system may report a move later than it is asked for, so the dialog is placed
// at the press offset from the pointer instead of being moved by the increments.
void WDialog::mousePressEvent(QMouseEvent* event) {
  dragging = event->button() == Qt::LeftButton;
  if (dragging) origin = event->globalPos() - pos();
  QDialog::mousePressEvent(event);
}

void WDialog::mouseReleaseEvent(QMouseEvent* event) {
  dragging = false;
  QDialog::mouseReleaseEvent(event);
}

void WDialog::mouseMoveEvent(QMouseEvent* event) {
  if (dragging) move(event->globalPos() - origin);
  QDialog::mouseMoveEvent(event);
}
