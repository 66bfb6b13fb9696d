#include "views/MExam.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QGridLayout>
#include <QHideEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QScroller>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Build.h"
#include "courses/RichText.h"
#include "courses/WContent.h"
#include "ui/PlainName.h"
#include "ui/WLoad.h"
#include "ui/Win.h"
#include "views/BLoad.h"
#include "views/ExamRules.h"
#include "views/ImageFile.h"
#include "views/LImage.h"

#include <QSqlError>

namespace {

constexpr char KindCheck = 50;  // exam check request
constexpr int KindResult = -2;  // upload kind number of a result record
constexpr int TickMs = 1000;
constexpr int MinDecodeWidth = 1024;  // pixels, question pictures

const QChar Rlm(0x200F);
const QString Mark = QString(Rlm);

// The exam's own texts: Persian, not translated.
const char* const TextPassed = "\xEE\x80\x84 گذرانده شده";        // U+E004
const char* const TextPreq = "\xEE\x80\x81 پیش نیاز مطالب بعدی";  // U+E001
const char* const TextMark = "\xEE\x80\x82 حداقل درصد صحیح: %1";  // U+E002
const char* const TextTime = "\xEE\x80\x80 مدت آزمون: %1 دقیقه";  // U+E000
const char* const TextWait = "\xEE\x80\x83 شرکت مجدد: %1";        // U+E003
const char* const TextOffline = "› ارتباط با سرور برقرار نشد.";
const char* const TextTimeOver = "› زمان آزمون پایان یافت.";
const char* const TextFailed =
    "<div style='color:#B05'>› پاسخ صحیح به %1 از %2 سوال، حداقل نمره کسب نشد.</div>";
const char* const TextSucceeded =
    "<div style='color:#098'>› پاسخ صحیح به %1 از %2 سوال، حداقل نمره کسب شد.</div>";
const char* const TextRetake = "› شرکت مجدد در آزمون پس از: %1";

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

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QLabel* Label(const QString& text, QWidget* parent, const QString& name = QString()) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  if (!name.isEmpty()) label->setObjectName(name);
  RichText::Links(label);
  return label;
}

qint64 Now() { return QDateTime::currentSecsSinceEpoch(); }

// The stored end of the last failed attempt, 0 when none.
qint64 FailedAt(const QByteArray& id) {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=0"));
  q.addBindValue(id);
  return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

void StoreFailedAt(const QByteArray& id, qint64 at) {
  QSqlQuery q;
  q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)"));
  q.addBindValue(id);
  q.addBindValue(at);
  q.exec();
}

}  // namespace

WQuestion::WQuestion(const QByteArray& id, QWidget* parent)
    : QWidget(parent), id(id), group(new QButtonGroup(this)) {
  group->setExclusive(true);
}

MExam::MExam(QWidget* parent) : QScrollArea(parent) {
  random = [] { return QRandomGenerator::global()->generate(); };
  setStyleSheet(
      QStringLiteral("QScrollArea {background: #FFF}QScrollBar::handle {background: #61D}"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(true);
  setLayoutDirection(Qt::RightToLeft);
  QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);

  timer = new QLabel(QStringLiteral("00:00:00"), this);
  timer->setObjectName(QStringLiteral("timer"));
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
  timer->move(18, height() - 48);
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
  show();
}

void MExam::Build() {
  page = new QWidget;
  page->setStyleSheet(QString::fromUtf8(PageStyle));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(5);
  layout->addWidget(Head());

  box = new QWidget(page);
  auto* list = new QVBoxLayout(box);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(0);
  box->hide();
  questions.clear();
  const QJsonArray items = exam->questions;
  for (int i = 0; i < items.size(); ++i) {
    WQuestion* q = Question(items.at(i).toObject(), i + 1);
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
  offline = Label(Text(TextOffline), page, error);
  timeover = Label(Text(TextTimeOver), page, error);
  result = Label(QString(), page, QStringLiteral("result"));
  retake = Label(QString(), page, error);
  for (QLabel* l : {offline, timeover, result, retake}) {
    l->hide();
    layout->addWidget(l);
  }
  layout->addStretch();
  setWidget(page);
  page->show();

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
  if (rest > 0)
    Countdown(rest);
  else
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
  QStringList spans;
  const QString nowrap = QStringLiteral("<span style='white-space: nowrap'>");
  const QString close = QStringLiteral("</span>");
  if (passed)
    spans << QStringLiteral("<span style='white-space: nowrap; color: #098;'>") + Text(TextPassed) +
                 close;
  if (preq)
    spans << QStringLiteral("<span style='white-space: nowrap; color: #B05;'>") + Text(TextPreq) +
                 close;
  if (mark != 0) spans << nowrap + Text(TextMark).arg(mark) + close;
  if (minutes != 0) spans << nowrap + Text(TextTime).arg(minutes) + close;
  if (wait != 0) spans << nowrap + Text(TextWait).arg(ExamRules::WaitText(wait)) + close;
  if (!spans.isEmpty())
    box->addWidget(Label(QStringLiteral("<div style='white-space: pre-wrap; line-height: 1.3; "
                                        "text-align: center'>") +
                             Mark + spans.join(QStringLiteral("     ")) + QStringLiteral("</div>"),
                         head, QStringLiteral("feature")));
  return head;
}

WQuestion* MExam::Question(const QJsonObject& q, int number) {
  auto* question =
      new WQuestion(QByteArray::fromHex(q.value(QStringLiteral("_id")).toString().toLatin1()), box);
  if (number > 1) question->setObjectName(QStringLiteral("question"));
  auto* layout = new QVBoxLayout(question);
  layout->setContentsMargins(0, 20, 0, 20);
  layout->setSpacing(15);
  layout->addWidget(
      Label(QStringLiteral("<div>") + Mark + QString::number(number) + QStringLiteral(". ") +
                Safe(q.value(QStringLiteral("desc")).toString()) + QStringLiteral("</div>"),
            question));
  const QString img = q.value(QStringLiteral("img")).toString();
  if (!img.isEmpty()) {
    auto* image = new LImage(question);
    image->setObjectName(QStringLiteral("image"));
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
  const QJsonArray opts = q.value(QStringLiteral("opts")).toArray();
  const QVector<int> places = ExamRules::Shuffle(opts.size(), random);
  for (int j = 0; j < opts.size(); ++j) {
    auto* row = new QWidget(answers);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* radio = new QRadioButton(row);
    radio->setFixedWidth(20);
    question->group->addButton(radio, j);
    line->addWidget(radio);
    QLabel* text = Label(
        QStringLiteral("<div>") + Mark + Safe(opts.at(j).toString()) + QStringLiteral("</div>"),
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
    for (QAbstractButton* b : q->group->buttons()) b->setChecked(false);
    q->group->setExclusive(true);
  }
}

void MExam::StartClicked() {
  if (passed || !online) {
    Begin();
    return;
  }
  Win* win = qobject_cast<Win*>(window());
  if (!win) return;
  start->busy = true;
  start->spinner->Show(0);
  offline->hide();
  QByteArray body;
  body.append(KindCheck);
  body.append(char(Build::Platform));
  body += win->lid;
  body += id;
  QNetworkRequest request(Build::Api());
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
  QNetworkReply* reply = win->net->post(request, body);
  const int asked = ticket;
  const QPointer<BLoad> button = start;
  connect(reply, &QNetworkReply::finished, this, [this, reply, asked, button] {
    if (!button) return;  // the page is gone
    button->busy = false;
    button->spinner->Show(1);
    if (asked != ticket) return;  // the user moved on: only the button is reset
    if (reply->error() != QNetworkReply::NoError) {
      offline->show();
      return;
    }
    const qint64 xwait = std::max(0, reply->rawHeader("x-wait").trimmed().toInt());
    if (xwait > 0) {
      StoreFailedAt(id, ExamRules::FailedAtFor(xwait, wait, Now()));
      Countdown(xwait);
    } else {
      Begin();
    }
  });
}

void MExam::Begin() {
  Clear();
  running = true;
  box->show();
  result->hide();
  timeover->hide();
  end->show();
  start->hide();
  if (minutes != 0) {
    left = qint64(minutes) * 60;
    timer->setText(ExamRules::Clock(left));
    timer->show();
    timer->raise();
    disconnect(examTimer, &QTimer::timeout, this, nullptr);
    connect(examTimer, &QTimer::timeout, this, [this] {
      timer->setText(ExamRules::Clock(left));
      if (left-- > 0) return;
      timeover->show();
      emit end->Clicked();
    });
    examTimer->start();
  }
}

void MExam::End() {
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
    result->setText(Text(TextFailed).arg(correct).arg(count));
    if (!passed && wait != 0) {
      StoreFailedAt(id, Now());
      Countdown(qint64(wait) * 60);
    } else {
      start->show();
    }
  } else {
    result->setText(Text(TextSucceeded).arg(correct).arg(count));
    box->setStyleSheet(QStringLiteral("#answer {color: #098}"));
    box->show();
  }
  if (!passed && (now || online)) {
    passed = now;
    if (exam) exam->passed = now;
    if (Win* win = qobject_cast<Win*>(window()))
      win->Upload(KindResult, ExamRules::Record(id, answers), false);
    if (now) Passed();
  }
}

QString MExam::Safe(const QString& html) const { return RichText::Safe(html, data.absolutePath()); }

void MExam::Passed() {
  Win* win = qobject_cast<Win*>(window());
  if (!win) return;
  QJsonArray exams = win->userData.value(QStringLiteral("exams")).toArray();
  if (!exams.contains(QJsonValue(idText))) exams.append(idText);
  win->userData.insert(QStringLiteral("exams"), exams);
  QSqlQuery q;
  q.prepare(QStringLiteral("UPDATE licenses SET user=? WHERE lid=?"));
  q.addBindValue(QJsonDocument(win->userData).toJson(QJsonDocument::Compact));
  q.addBindValue(win->lid);
  if (!q.exec()) win->DbError(q.lastError());
}

void MExam::Countdown(qint64 seconds) {
  start->hide();
  retake->show();
  retakeTimer->stop();
  disconnect(retakeTimer, &QTimer::timeout, this, nullptr);
  auto tick = [this, s = seconds]() mutable {
    retake->setText(Text(TextRetake).arg(ExamRules::Countdown(s)));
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
