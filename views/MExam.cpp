#include "views/MExam.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QDateTime>
#include <QGridLayout>
#include <QHideEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "app/Bounded.h"
#include "app/Build.h"
#include "app/Metas.h"
#include "courses/RichText.h"
#include "courses/WContent.h"
#include "ui/Access.h"
#include "ui/PlainName.h"
#include "ui/WLoad.h"
#include "views/BLoad.h"
#include "views/ExamHost.h"
#include "views/ExamRules.h"
#include "views/ImageFile.h"
#include "views/LImage.h"

#include <QSqlError>

namespace {

constexpr char KindCheck = 50;  // exam check request
// The check's answer is its headers (x-wait); its body is not read, and one over this is
// no answer of the course server's: the check fails as without a connection.
constexpr qint64 CheckBytes = 64 << 10;
constexpr int KindResult = -2;  // upload kind number of a result record
constexpr int TickMs = 1000;
constexpr int MinDecodeWidth = 1024;  // pixels, question pictures

// Glyphs of the icon font before the conditions of the head.
const QChar GlyphTime(0xE000), GlyphPreq(0xE001), GlyphMark(0xE002), GlyphWait(0xE003),
    GlyphPassed(0xE004);
const QString Bullet = QStringLiteral("\u203A ");  // before the lines under the buttons

// The countdown (and the player view's side toggle) float in the view's bottom 48 px; the
// page ends that far below its last line, so they never cover an option.
constexpr int FloatBand = 48;
constexpr int PageMargin = 20;

const char* const PageStyle =
    "QLabel {color: #333; font-size: 15px;}QRadioButton {color: #555; font-size: 13px;}"
    "QRadioButton::indicator::unchecked {border: 2px solid #AAA}"
    "QRadioButton::indicator::checked {border: 2px solid #AAA}QGroupBox {border: 0}"
    "BLoad {background: #409; border-radius: 5px}BLoad QLabel {color: #FFF; font-weight: bold}"
    "#question {border-top: 1px dotted #666}#image {border: 1px solid #999}"
    "#feature {color: #555; font-weight: bold; padding-top: 10px; font-size: 14px;}"
    "#result {font-size: 14px; font-weight: bold}"
    "#error {color: #B05; font-size: 14px; font-weight: bold}"
    "#head {background: #EEE; border-radius: 3px}";

QLabel* Label(const QString& text, QWidget* parent, const QString& name = QString()) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  if (!name.isEmpty()) label->setObjectName(name);
  RichText::Links(label);
  return label;
}

qint64 Now() { return QDateTime::currentSecsSinceEpoch(); }

// What a line of the page says when read out: its words without markup, direction marks,
// the icon font's glyphs or the bullet.
QString Spoken(const QString& html) {
  QString text = Access::Plain(RichText::Plain(html));
  for (const QChar glyph : {GlyphTime, GlyphPreq, GlyphMark, GlyphWait, GlyphPassed})
    text.remove(glyph);
  text.remove(Bullet.at(0));
  text.remove(QChar::ObjectReplacementCharacter);  // where a picture stands
  return text.simplified();
}

// The countdown label: for assistive technology a text whose name is the time left,
// asked when it is read (its text changes every second and is not announced).
class LClock : public QLabel, public AItem {
 public:
  LClock(MExam* view) : QLabel(QStringLiteral("00:00:00"), view), view(view) {}
  QAccessible::Role AccessRole() const override { return QAccessible::StaticText; }
  QString AccessText(QAccessible::Text t) const override {
    return t == QAccessible::Name ? view->TimeLeft() : QString();
  }

 private:
  MExam* view;
};

// A question is a group named by the question for assistive technology, its option buttons
// the group's radio buttons.
QAccessibleInterface* QuestionGroup(const QString&, QObject* object) {
  if (auto* q = qobject_cast<WQuestion*>(object))
    return new QAccessibleWidget(q, QAccessible::Grouping);
  return nullptr;
}

// The stored end of the last failed attempt (an exam's position row), 0 when none.
qint64 FailedAt(const QByteArray& id) { return Metas::Position(id); }

void StoreFailedAt(const QByteArray& id, qint64 at) { Metas::SetPosition(id, at); }

}  // namespace

WQuestion::WQuestion(const QByteArray& id, QWidget* parent)
    : QWidget(parent), id(id), group(new QButtonGroup(this)) {
  group->setExclusive(true);
}

MExam::MExam(QWidget* parent) : QScrollArea(parent) {
  // The questions, options and result take the focus; the area follows it.
  setFocusPolicy(Qt::NoFocus);
  random = [] { return QRandomGenerator::global()->generate(); };
  setStyleSheet(
      QStringLiteral("QScrollArea {background: #FFF}QScrollBar::handle {background: #61D}"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(true);
  setLayoutDirection(Qt::RightToLeft);  // until an exam says otherwise
  QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);

  static const bool groups = (QAccessible::installFactory(QuestionGroup), true);
  Q_UNUSED(groups)
  timer = new LClock(this);
  timer->setObjectName(QStringLiteral("timer"));
  // With a name of its own the label raises no name change for its text every second;
  // what is read is the time left (LClock).
  Access::Name(timer, TimeLeft());
  timer->setFocusPolicy(Qt::TabFocus);
  timer->setStyleSheet(QStringLiteral(
      "background: rgba(0,0,0,0.4); color: #FFF; font-size: 15px; font-weight: bold; "
      "border-radius: 3px"));
  timer->setFixedHeight(34);
  timer->setContentsMargins(15, 0, 15, 0);
  timer->hide();
  hide();
}

void MExam::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  timer->move(18, height() - FloatBand);
  timer->raise();
}

void MExam::hideEvent(QHideEvent* event) {
  QScrollArea::hideEvent(event);
  if (!event->spontaneous()) ++ticket;  // the user left the exam
}

bool MExam::Running(const WContent* item) const {
  return running && item && exam && static_cast<const WContent*>(exam.data()) == item;
}

void MExam::Show(WExam* item) {
  ++ticket;
  if (item && exam && item == exam.data()) {
    Clear();
    show();
    return;
  }
  timer->hide();
  running = false;
  if (page) page->deleteLater();
  page = nullptr;
  takeWidget();
  exam = item;
  if (!item) {
    hide();
    return;
  }
  id = item->id;
  idText = item->entry.value(QStringLiteral("_id")).toString();
  passed = item->passed;
  preq = item->preq;
  online = item->online;
  mark = item->mark;
  minutes = item->time;
  wait = item->wait;
  Build();
  Access::Name(this, Spoken(exam->entry.value(QStringLiteral("name")).toString()));
  show();
}

void MExam::Build() {
  // The page reads in the direction of the exam's own words: its title, else its first
  // question with a strong character, else the interface's.
  Qt::LayoutDirection direction = RichText::Interface();
  const QJsonArray items = exam->questions;
  for (int i = items.size() - 1; i >= 0; --i)
    direction = RichText::Direction(items.at(i).toObject().value(QStringLiteral("desc")).toString(),
                                    direction);
  direction = RichText::Direction(exam->entry.value(QStringLiteral("name")).toString(), direction);
  setLayoutDirection(direction);

  page = new QWidget;
  page->setStyleSheet(QString::fromUtf8(PageStyle));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(PageMargin, PageMargin, PageMargin, PageMargin + FloatBand);
  layout->setSpacing(5);
  layout->addWidget(Head());

  box = new QWidget(page);
  auto* list = new QVBoxLayout(box);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(0);
  box->hide();
  questions.clear();
  const QList<ExamRules::Question> questionPage = ExamRules::Page(items, random);
  for (int i = 0; i < questionPage.size(); ++i) {
    WQuestion* q = Question(questionPage.at(i), i + 1);
    questions << q;
    list->addWidget(q);
  }
  layout->addWidget(box);

  end = new BLoad(tr("End Exam"), page);
  start = new BLoad(tr("Start Exam"), page);
  end->hide();
  start->hide();
  layout->addWidget(end);
  layout->addWidget(start);
  layout->addSpacing(5);
  const QString error = QStringLiteral("error");
  offline = Label(Bullet + tr("Check Offline."), page, error);
  timeover = Label(Bullet + tr("Time Over."), page, error);
  result = Label(QString(), page, QStringLiteral("result"));
  retake = Label(QString(), page, error);
  for (QLabel* l : {offline, timeover, result, retake}) {
    l->hide();
    layout->addWidget(l);
  }
  // The result can be read again from Tab (a click leaves the focus where it was).
  result->setFocusPolicy(Qt::TabFocus);
  // The start button says which exam it starts and on which conditions.
  QStringList about;
  for (QLabel* l : page->findChild<QWidget*>(QStringLiteral("head"))->findChildren<QLabel*>()) {
    about << Spoken(l->text());
    l->setAccessibleName(about.last());  // read without its direction mark
  }
  Access::Name(start, start->caption->text(), about.join(QStringLiteral(". ")));
  layout->addStretch();
  setWidget(page);
  page->show();
  // The countdown follows the questions for Tab, before the end button.
  QWidget* last = nullptr;
  for (WQuestion* q : qAsConst(questions))
    if (!q->group->buttons().isEmpty()) last = q->group->buttons().last();
  if (last) setTabOrder(last, timer);
  setTabOrder(timer, end);

  examTimer = new QTimer(page);
  retakeTimer = new QTimer(page);
  examTimer->setObjectName(QStringLiteral("examTimer"));
  retakeTimer->setObjectName(QStringLiteral("retakeTimer"));
  for (QTimer* t : {examTimer, retakeTimer}) {
    t->setInterval(TickMs);
    t->setTimerType(Qt::CoarseTimer);
  }
  connect(end, &BLoad::Clicked, this, &MExam::End);
  connect(start, &BLoad::Clicked, this, &MExam::StartClicked);

  const qint64 at = FailedAt(id);
  const qint64 rest = at ? ExamRules::RetakeLeft(at, wait, Now()) : 0;
  if (rest > 0) {
    Countdown(rest);
    if (retake->isVisible()) Access::Announce(Spoken(retake->text()));
  } else
    start->show();
}

QWidget* MExam::Head() {
  auto* head = new QWidget(page);
  head->setObjectName(QStringLiteral("head"));
  auto* box = new QVBoxLayout(head);
  box->setContentsMargins(20, 20, 20, 20);
  box->setSpacing(0);
  box->addWidget(Label(
      QStringLiteral("<div style='font-size: 18px; font-weight: bold; text-align: center'>") +
          Safe(exam->entry.value(QStringLiteral("name")).toString()) + QStringLiteral("</div>"),
      head));
  // The conditions are texts of the interface language, read in its direction.
  QStringList spans;
  const QString nowrap = QStringLiteral("<span style='white-space: nowrap'>");
  const QString close = QStringLiteral("</span>");
  const QChar space = QLatin1Char(' ');
  if (passed)
    spans << QStringLiteral("<span style='white-space: nowrap; color: #098;'>") + GlyphPassed +
                 space + tr("Passed") + close;
  if (preq)
    spans << QStringLiteral("<span style='white-space: nowrap; color: #B05;'>") + GlyphPreq +
                 space + tr("Prerequisite") + close;
  if (mark != 0) spans << nowrap + GlyphMark + space + tr("Mark %1").arg(mark) + close;
  if (minutes != 0) spans << nowrap + GlyphTime + space + tr("Time %n", nullptr, minutes) + close;
  if (wait != 0)
    spans << nowrap + GlyphWait + space + tr("Wait %1").arg(ExamRules::WaitText(wait)) + close;
  if (!spans.isEmpty())
    box->addWidget(Label(QStringLiteral("<div style='white-space: pre-wrap; line-height: 1.3; "
                                        "text-align: center'>") +
                             RichText::Mark() + spans.join(QStringLiteral("     ")) +
                             QStringLiteral("</div>"),
                         head, QStringLiteral("feature")));
  return head;
}

WQuestion* MExam::Question(const ExamRules::Question& q, int number) {
  auto* question = new WQuestion(q.id, box);
  if (number > 1) question->setObjectName(QStringLiteral("question"));
  // A question and its options lay out in the direction of its own text (the buttons
  // before the options, the first column on that side); each option reads in its own.
  const QString desc = Safe(q.desc);
  const Qt::LayoutDirection direction = RichText::Direction(desc, layoutDirection());
  question->setLayoutDirection(direction);
  auto* layout = new QVBoxLayout(question);
  layout->setContentsMargins(0, 20, 0, 20);
  layout->setSpacing(15);
  const QString line = QString::number(number) + QStringLiteral(". ") + desc;
  layout->addWidget(
      Label(QStringLiteral("<div>") + RichText::Mark(direction) + line + QStringLiteral("</div>"),
            question));
  Access::Name(question, Spoken(line));
  const QString& img = q.img;
  if (!img.isEmpty()) {
    auto* image = new LImage(question);
    image->setObjectName(QStringLiteral("image"));
    Access::Name(image, QCoreApplication::translate("MImage", "Picture"));
    if (PlainName(img))
      image->Picture(ImageFile::Read(ImageFile::Checked(data, img),
                                     QSize(MinDecodeWidth, MinDecodeWidth * 16)));
    layout->addWidget(image, 0, Qt::AlignHCenter);
  }
  auto* answers = new QWidget(question);
  answers->setObjectName(QStringLiteral("answers"));
  auto* grid = new QGridLayout(answers);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(10);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  const QVector<int>& places = q.places;
  // The rows are made in the order shown, so that Tab and assistive technology meet the
  // options as they are read, not in the course's order (where the correct one is first).
  QVector<int> order(q.opts.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return places[a] < places[b]; });
  for (const int j : qAsConst(order)) {
    auto* row = new QWidget(answers);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* radio = new QRadioButton(row);
    radio->setFixedWidth(20);
    question->group->addButton(radio, j);
    line->addWidget(radio);
    const QString opt = Safe(q.opts.at(j));
    const QString words = Spoken(opt);
    Access::Name(radio, words.isEmpty() ? QCoreApplication::translate("MImage", "Picture") : words);
    radio->installEventFilter(this);
    QLabel* text =
        Label(QStringLiteral("<div>") + RichText::Mark(RichText::Direction(opt, direction)) + opt +
                  QStringLiteral("</div>"),
              row);
    if (j == 0) text->setObjectName(QStringLiteral("answer"));
    line->addWidget(text);
    grid->addWidget(row, places[j] / 2, places[j] % 2);
  }
  layout->addWidget(answers);
  return question;
}

void MExam::Clear() {
  for (WQuestion* q : qAsConst(questions)) {
    q->group->setExclusive(false);
    for (QAbstractButton* b : q->group->buttons()) {
      b->setChecked(false);
      // Tab enters a question at its first option shown (then at the one last focused,
      // as Qt keeps it for a group); the arrows move on from there.
      const bool first = b == q->group->buttons().first();
      b->setFocusPolicy(first ? Qt::StrongFocus : Qt::FocusPolicy(Qt::StrongFocus & ~Qt::TabFocus));
    }
    q->group->setExclusive(true);
  }
}

void MExam::StartClicked() {
  if (passed || !online) {
    Begin();
    return;
  }
  ExamHost* host = dynamic_cast<ExamHost*>(window());
  if (!host) return;
  start->busy = true;
  start->spinner->Show(0);
  offline->hide();
  QByteArray body;
  body.append(KindCheck);
  body.append(char(Build::Platform));
  body += host->ExamLicence();
  body += id;
  QNetworkRequest request(Build::Api());
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
  QNetworkReply* reply = host->ExamNet()->post(request, body);
  Bounded::Arm(reply, CheckBytes, false);
  const int asked = ticket;
  const QPointer<BLoad> button = start;
  connect(reply, &QNetworkReply::finished, this, [this, reply, asked, button] {
    if (!button) return;  // the page is gone
    button->busy = false;
    button->spinner->Show(1);
    if (asked != ticket) return;  // the user moved on: only the button is reset
    if (reply->error() != QNetworkReply::NoError) {
      offline->show();
      Access::Announce(Spoken(offline->text()));
      return;
    }
    const qint64 xwait = std::max(0, reply->rawHeader("x-wait").trimmed().toInt());
    if (xwait > 0) {
      StoreFailedAt(id, ExamRules::FailedAtFor(xwait, wait, Now()));
      Countdown(xwait);
      if (retake->isVisible()) Access::Announce(Spoken(retake->text()));
    } else {
      Begin();
    }
  });
}

void MExam::Begin() {
  const bool keyboard = KeyboardHere();
  Clear();
  running = true;
  box->show();
  result->hide();
  timeover->hide();
  end->show();
  start->hide();
  if (minutes != 0) {
    left = qint64(minutes) * 60;
    shown = left;
    timer->setText(ExamRules::Clock(left));
    Access::Name(timer, TimeLeft());
    timer->show();
    timer->raise();
    disconnect(examTimer, &QTimer::timeout, this, nullptr);
    connect(examTimer, &QTimer::timeout, this, [this] {
      shown = left;
      timer->setText(ExamRules::Clock(left));
      if (left-- > 0) return;
      timeover->show();
      emit end->Clicked();
    });
    examTimer->start();
  }
  // Pressed from the keyboard: the focus goes on to the first option as it is shown.
  if (keyboard && !questions.isEmpty() && !questions.first()->group->buttons().isEmpty())
    questions.first()->group->buttons().first()->setFocus(Qt::TabFocusReason);
  else if (keyboard)
    end->setFocus(Qt::TabFocusReason);
}

QString MExam::TimeLeft() const { return tr("Time Left %1").arg(ExamRules::Spoken(shown)); }

bool MExam::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QScrollArea::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  auto* radio = qobject_cast<QAbstractButton*>(watched);
  QButtonGroup* group = radio ? radio->group() : nullptr;
  if (!group || key->modifiers() & ~Qt::KeypadModifier) return false;
  // Up and Down, and Left and Right in the question's direction, step through the options
  // in the order they are read (the grid has two columns; Qt's own arrows move by place,
  // so Down alone would pass every other option by). A step from the checked option checks
  // the next one, as in any group of radio buttons.
  const bool rtl = radio->layoutDirection() == Qt::RightToLeft;
  int step = 0;
  switch (key->key()) {
    case Qt::Key_Down:
      step = 1;
      break;
    case Qt::Key_Up:
      step = -1;
      break;
    case Qt::Key_Right:
      step = rtl ? -1 : 1;
      break;
    case Qt::Key_Left:
      step = rtl ? 1 : -1;
      break;
    default:
      return false;
  }
  const QList<QAbstractButton*> options = group->buttons();  // added in the order shown
  const int at = options.indexOf(radio) + step;
  if (at < 0 || at >= options.size()) return true;  // the group's end: nothing moves
  QAbstractButton* next = options.at(at);
  next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  if (radio->isChecked()) next->click();
  return true;
}

bool MExam::KeyboardHere() const {
  const QWidget* f = QApplication::focusWidget();
  return f && (f == this || f == timer || (page && page->isAncestorOf(f)));
}

void MExam::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_T && event->modifiers() == Qt::NoModifier) {
    if (running && minutes != 0) Access::Announce(TimeLeft());
    event->accept();
    return;
  }
  QScrollArea::keyPressEvent(event);
}

void MExam::End() {
  const bool keyboard = KeyboardHere();
  running = false;
  examTimer->stop();
  timer->hide();
  box->hide();
  result->show();
  end->hide();

  QList<ExamRules::Answer> answers;
  int correct = 0;
  for (WQuestion* q : qAsConst(questions)) {
    const int checked = q->group->checkedId();
    if (checked < 0) continue;
    correct += checked == 0;
    answers.append({q->id, checked});
  }
  const int count = questions.size();
  const bool now = ExamRules::Score(correct, count) >= mark;
  if (!now) {
    result->setText(QStringLiteral("<div style='color:#B05'>") + Bullet +
                    tr("Failed %1 of %2.").arg(correct).arg(count) + QStringLiteral("</div>"));
    if (!passed && wait != 0) {
      StoreFailedAt(id, Now());
      Countdown(qint64(wait) * 60);
    } else {
      start->show();
    }
  } else {
    result->setText(QStringLiteral("<div style='color:#098'>") + Bullet +
                    tr("Passed %1 of %2.").arg(correct).arg(count) + QStringLiteral("</div>"));
    box->setStyleSheet(QStringLiteral("#answer {color: #098}"));
    box->show();
  }
  // The result is said, and the keyboard's focus waits on it.
  const QString said = Spoken(result->text());
  Access::Name(result, said);
  QStringList lines{said};
  if (timeover->isVisible()) lines.prepend(Spoken(timeover->text()));
  if (retake->isVisible()) lines.append(Spoken(retake->text()));
  Access::Announce(lines.join(QLatin1Char(' ')));
  if (keyboard) result->setFocus(Qt::OtherFocusReason);
  if (!passed && (now || online)) {
    passed = now;
    if (exam) exam->passed = now;
    if (ExamHost* host = dynamic_cast<ExamHost*>(window()))
      host->Upload(KindResult, ExamRules::Record(id, answers), false);
    if (now) Passed();
  }
}

QString MExam::Safe(const QString& html) const { return RichText::Safe(html, data.absolutePath()); }

void MExam::Passed() {
  if (ExamHost* host = dynamic_cast<ExamHost*>(window())) host->ExamPassed(idText);
}

void MExam::Countdown(qint64 seconds) {
  start->hide();
  retake->show();
  retakeTimer->stop();
  disconnect(retakeTimer, &QTimer::timeout, this, nullptr);
  auto tick = [this, s = seconds]() mutable {
    retake->setText(Bullet + tr("Retake In %1").arg(ExamRules::Countdown(s)));
    if (s-- > 1) return;
    retakeTimer->stop();
    disconnect(retakeTimer, &QTimer::timeout, this, nullptr);
    result->hide();
    timeover->hide();
    retake->hide();
    start->show();
  };
  tick();
  if (retake->isHidden()) return;  // one second or less: over at once
  connect(retakeTimer, &QTimer::timeout, this, tick);
  retakeTimer->start();
}
