/*
 * Builds a row of the course list and turns mouse, touch, keyboard and assistive-technology input
 * into opening, continuing or managing its course. Input events arrive in event(), which calls the
 * host window, Continue() or Menu(); AccessDo() leads to the same two methods. ShowProgress()
 * makes the progress widgets at the first valid summary, and from then on a non-null doneLabel
 * tells the menu and the accessible description that there is progress. It also sets the item that
 * Continue() starts. Destructive menu entries work in pairs: one method asks in a dialog, and the
 * dialog's button runs the matching Remove method.
 */
#include "courses/WCourse.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTapAndHoldGesture>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>
#include <utility>

#include "app/Build.h"
#include "app/CourseRows.h"
#include "app/Licences.h"
#include "courses/CourseFiles.h"
#include "courses/CourseHost.h"
#include "courses/CourseModel.h"
#include "courses/RichText.h"
#include "courses/WContent.h"
#include "courses/WProgress.h"
#include "ui/WDialog.h"

namespace {

// The words of a description that is one paragraph, without the paragraph: a paragraph
// after the direction mark would stand under an empty line of its own. Anything else as
// it is.
QString Text(const char* key) { return QCoreApplication::translate("Progress", key); }

// The course's data from the library (empty when it has none).
QJsonArray Data(const QByteArray& lid, const QByteArray& cid) {
  // Text that is not a JSON array also ends as an empty array, so callers need no check of their
  // own.
  return QJsonDocument::fromJson(CourseRows::Data(lid, cid)).array();
}

// "<p>One</p>" becomes "One". "<p>One</p><p>Two</p>" comes back unchanged, because the captured
// text may not contain another opening p tag and the first closing tag is not at the end.
QString Unwrapped(const QString& desc) {
  static const QRegularExpression one(
      QStringLiteral("^\\s*<p(?:\\s[^>]*)?>((?:(?!<p[\\s>]).)*)</p>\\s*$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = one.match(desc);
  return m.hasMatch() ? m.captured(1) : desc;
}

}  // namespace

WCourse::WCourse(CourseHost* w, const QByteArray& l, const QByteArray& c, const QString& p,
                 const QByteArray& a, const QJsonObject& info, QWidget* parent)
    : QWidget(parent), win(w), path(p), lid(l), cid(c), access(a) {
  setObjectName(QStringLiteral("course"));
  // Without this the row would get no Gesture events and a long press could not open the menu.
  grabGesture(Qt::TapAndHoldGesture);
  name = info.value(QStringLiteral("name")).toString();
  desc = info.value(QStringLiteral("desc")).toString();
  searchName = name.toLower();
  searchDesc = desc.toLower();

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(5);
  nameLabel = new QLabel(RichText::Elide(RichText::Mark() + name), this);
  nameLabel->setObjectName(QStringLiteral("name"));
  // The name is shown literally, even if it contains something that looks like markup.
  nameLabel->setTextFormat(Qt::PlainText);
  nameLabel->setCursor(Qt::PointingHandCursor);
  nameLabel->setToolTip(RichText::Tip(name));
  box->addWidget(nameLabel);

  auto* descLabel = new QLabel(this);
  descLabel->setObjectName(QStringLiteral("desc"));
  descLabel->setTextFormat(Qt::RichText);
  // An empty path is passed on as an empty folder; appending to it would give "/data", a folder at
  // the root of the disk.
  descLabel->setText(
      QStringLiteral("<div style='line-height: 1.1;'>") % RichText::Mark() %
      RichText::Safe(Unwrapped(desc), path.isEmpty() ? QString() : path + QStringLiteral("/data")) %
      QStringLiteral("</div>"));
  descLabel->setTextInteractionFlags(Qt::NoTextInteraction);  // clicks reach the row
  descLabel->setContentsMargins(0, 0, 0, 0);
  descLabel->setWordWrap(true);
  RichText::Links(descLabel);
  box->addWidget(descLabel);
  setFocusPolicy(Qt::TabFocus);  // Return on the focused row continues
  Access::Own(this);             // an interface asked for while it was being built goes
}

void WCourse::ShowProgress(const Progress::Summary& s) {
  // The row stays as it is, including any progress shown by an earlier call.
  if (!s.Valid()) return;
  // The cast holds because the constructor installs a QVBoxLayout on the row.
  auto* box = static_cast<QVBoxLayout*>(layout());
  // The widgets are made once; later calls only refresh their contents.
  if (!doneLabel) {
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    doneLabel = new QLabel(this);
    doneLabel->setObjectName(QStringLiteral("done"));
    doneLabel->setTextFormat(Qt::PlainText);
    bar = new WProgress(this);
    bar->gap = 0;
    line->addWidget(doneLabel);
    line->addWidget(bar, 1, Qt::AlignVCenter);
    box->addLayout(line);
    continueLabel = new QLabel(this);
    continueLabel->setObjectName(QStringLiteral("continue"));
    continueLabel->setTextFormat(Qt::PlainText);  // it names an item
    continueLabel->setCursor(Qt::PointingHandCursor);
    box->addWidget(continueLabel);
  }
  doneLabel->setText(RichText::Mark() +
                     Text(QT_TRANSLATE_NOOP("Progress", "%1 of %2 done")).arg(s.done).arg(s.of));
  // The cast keeps the fraction: 3 of 12 fills the bar to 0.25, where a division of integers would
  // give 0.
  bar->Set(double(s.done) / s.of);
  last = s.last;
  continueLabel->setVisible(!last.isEmpty());
  // Minutes are not split into hours and seconds are padded to two digits: 41 gives "0:41" and
  // 3725 gives "62:05".
  const QString at = QStringLiteral("%1:%2").arg(s.at / 60).arg(s.at % 60, 2, 10, QLatin1Char('0'));
  const QString what = QString::number(s.number) + QStringLiteral(". ") + s.name;
  // Both values go into one arg() call, which replaces them in a single pass; with chained calls a
  // "%2" in an item's name would be taken for a placeholder.
  continueLabel->setText(
      RichText::Mark() +
      Text(QT_TRANSLATE_NOOP("Progress", "Continue: %1, %2")).arg(RichText::Elide(what), at));
  continueLabel->setToolTip(RichText::Tip(what));
}

// Until a summary has named an item, last is empty and this does the same as a click on the row.
void WCourse::Continue() {
  if (last.isEmpty())
    win->Course(lid, cid, false);
  else
    win->Continue(lid, cid, last);
}

bool WCourse::event(QEvent* e) {
  // A disabled row must not act on input. The window disables its side pane while a course is
  // being opened.
  if (!isEnabled()) return QWidget::event(e);
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      Continue();
      return true;
    }
    if (Access::MenuKey(k)) {
      Menu(mapToGlobal(rect().center()));
      return true;
    }
    if (Access::RowKey(this, k)) return true;
  }
  // Does not return, so the base class still handles the focus change below.
  if (e->type() == QEvent::FocusIn) Access::Reveal(this);
  if (e->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(e);
    // The label is a direct child of the row, so its geometry and the mouse position share the
    // same coordinates. It is null until the first valid summary.
    if (m->button() == Qt::LeftButton && continueLabel && continueLabel->isVisible() &&
        continueLabel->geometry().contains(m->localPos().toPoint()))
      Continue();
    else if (m->button() == Qt::LeftButton)
      win->Course(lid, cid, false);
    else if (m->button() == Qt::RightButton)
      Menu(mapToGlobal(m->localPos().toPoint()));
    // A release of another button ends here too and does not reach the parent widget.
    return true;
  }
  if (e->type() == QEvent::Gesture) {
    QGesture* hold = static_cast<QGestureEvent*>(e)->gesture(Qt::TapAndHoldGesture);
    // Only the start of the gesture counts, so one long press does not open the menu again when it
    // finishes. The hot spot is already a screen position and needs no mapping.
    if (hold && hold->state() == Qt::GestureStarted) Menu(hold->hotSpot().toPoint());
    return true;
  }
  return QWidget::event(e);
}

QString WCourse::AccessText(QAccessible::Text t) const {
  if (t == QAccessible::Name) return name;
  if (t != QAccessible::Description) return QString();
  QStringList parts;
  const QString plain = QTextDocumentFragment::fromHtml(desc).toPlainText().simplified();
  if (!plain.isEmpty()) parts << plain;
  if (doneLabel) parts << doneLabel->text();
  // Asks whether the label itself was hidden by ShowProgress; isVisible() would also be false
  // whenever a parent widget is hidden.
  if (continueLabel && !continueLabel->isHidden()) parts << continueLabel->text();
  return parts.join(QStringLiteral(". "));
}

QAccessible::State WCourse::AccessState() const {
  QAccessible::State s;
  s.selectable = true;
  s.selected = hasFocus();
  s.hasPopup = true;
  return s;
}

QStringList WCourse::AccessActions() const {
  return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()};
}

// Anything but the menu action continues the course, as Return does in event().
void WCourse::AccessDo(const QString& action) {
  if (action == QAccessibleActionInterface::showMenuAction())
    Menu(mapToGlobal(rect().center()));
  else
    Continue();
}

void WCourse::Menu(const QPoint& globalPos) {
  QMenu menu(this);
  // The order here is the order in the menu. Each label is paired with the method it runs.
  const std::pair<QString, void (WCourse::*)()> entries[] = {
      {tr("Support Page"), &WCourse::SupportPage},
      {tr("Download Page"), &WCourse::DownloadPage},
      {tr("Show Storage Location"), &WCourse::ShowLocation},
      {tr("Change Storage Location"), &WCourse::ChangeLocation},
      {tr("Delete Files"), &WCourse::DeleteFiles},
      {tr("Delete Course"), &WCourse::DeleteCourse}};
  for (const auto& entry : entries) {
    auto* action = new WAction(entry.first, &menu);
    connect(action, &QAction::triggered, this, entry.second);
    menu.addAction(action);
  }
  if (doneLabel) {  // the course has progress to forget
    auto* reset = new WAction(Text(QT_TRANSLATE_NOOP("Progress", "Reset Progress")), &menu);
    connect(reset, &QAction::triggered, this, &WCourse::ResetProgress);
    menu.addAction(reset);
  }
  // Blocks until the menu closes, and the chosen method runs before it returns, so that method
  // must not delete this row.
  menu.exec(globalPos);
}

void WCourse::SupportPage() {
  QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + domain + QLatin1Char('/') +
                                 QString::fromLatin1(lid.toHex()) + QLatin1Char('/') +
                                 QString::fromLatin1(cid.toHex())));
}

// The course id follows the "#", so it is a fragment: the browser keeps it for the page and does
// not send it in the request.
void WCourse::DownloadPage() {
  QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + domain + QLatin1Char('/') +
                                 QString::fromLatin1(lid.toHex()) + QLatin1Char('/') +
                                 QString::fromLatin1(access.toHex()) + QStringLiteral("/#") +
                                 QString::fromLatin1(cid.toHex())));
}

void WCourse::ShowLocation() {
  // The dialog is the fallback for when the desktop cannot open the folder: it shows the path and
  // offers to copy it.
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;
  auto* dialog = new WDialog(this);
  // A copy for the button's action, which then uses neither the row nor a path changed later.
  const QString shown = path;
  dialog->Button(tr("Copy"), [shown] { QApplication::clipboard()->setText(shown); });
  dialog->Message(path.toHtmlEscaped(), true);
}

void WCourse::ChangeLocation() {
  const QString chosen = QFileDialog::getExistingDirectory(this, tr("Choose New Location"), path,
                                                           QFileDialog::ShowDirsOnly);
  // Cancelling the chooser gives an empty string and leaves the location alone.
  if (chosen.isEmpty()) return;
  path = chosen;
  // Records the new folder without moving anything in this method; RemoveFiles() and
  // ShowLocation() work on the new one from now on.
  CourseRows::SetPath(lid, cid, path);
}

void WCourse::DeleteFiles() {
  auto* dialog = new WDialog(this);
  dialog->Button(tr("Cancel"))->Button(tr("Delete Files"), [this] { RemoveFiles(); });
  // The name is escaped so that characters such as "<" or "&" in it are not read as markup.
  dialog->Message(tr("Delete %1 Files?").arg(name.toHtmlEscaped()), true);
}

void WCourse::DeleteCourse() {
  auto* dialog = new WDialog(this);
  dialog->Button(tr("Cancel"))->Button(tr("Delete Course"), [this] { RemoveCourse(); });
  dialog->Message(tr("Delete %1 Course?").arg(name.toHtmlEscaped()), true);
}

void WCourse::RemoveFiles() {
  // Only the files the course itself can name: the folder may have been changed to one
  // that holds other things too.
  QByteArray infoText, dataText;
  // The library's stored description decides which files are removed, not a listing of the folder.
  // The course itself stays in the library.
  CourseRows::Description(lid, cid, &infoText, &dataText);
  const QJsonObject info = QJsonDocument::fromJson(infoText).object();
  const QJsonArray data = QJsonDocument::fromJson(dataText).array();
  if (win) win->ReleaseCourse(lid, cid);  // the list never writes a file being deleted
  CourseFiles::Remove(path, info, data);
}

void WCourse::ResetProgress() {
  auto* dialog = new WDialog(this);
  dialog->Button(tr("Cancel"))
      ->Button(Text(QT_TRANSLATE_NOOP("Progress", "Reset Progress")), [this] { RemoveProgress(); });
  dialog->Message(
      Text(QT_TRANSLATE_NOOP("Progress", "Reset %1 Progress?")).arg(name.toHtmlEscaped()), true);
}

void WCourse::RemoveProgress() {
  const QJsonArray data = Data(lid, cid);
  // Has to be asked before Forget(), which discards the progress this looks for.
  const bool shown = Progress::Of(lid, cid).Valid();
  Progress::Forget(lid, cid, data);
  if (!shown) return;
  // Counted again: passed exams stay done.
  CourseModel model;
  // The licence's user data goes into the model along with the course data, so the new count does
  // not rest on the forgotten progress alone.
  model.Build(data, QJsonDocument::fromJson(Licences::User(lid)).object());
  Progress::Load(model);
  Progress::Summary s;
  Progress::Count(model, &s);
  // The library gets the same summary that the row shows next, so the two agree.
  Progress::Store(lid, cid, s);
  ShowProgress(s);
}

void WCourse::RemoveCourse() {
  // Comes before the removal because Data() reads the course's library row, which is gone
  // afterwards. The files on disk are not deleted here; that is left to RemoveFiles().
  Progress::Forget(lid, cid, Data(lid, cid));  // the course's progress goes with it
  CourseRows::Remove(lid, cid);
  win->HomeSoon();  // not from inside this row's own handler: Home deletes the rows
}
