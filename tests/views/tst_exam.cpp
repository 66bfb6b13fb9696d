// The exam: its arithmetic (shuffle, score, record, waits, countdowns) and the exam view
// under real widgets and fonts against the reference server: head, grid, start check,
// countdown, result, uploads read back from the server, retake waits, passes written to
// the library.
#include <QApplication>
#include <QButtonGroup>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <memory>
#include <new>

#include "app/Configs.h"
#include "app/Startup.h"
#include "core/Session.h"
#include "courses/RichText.h"
#include "courses/SCourse.h"
#include "courses/WContent.h"
#include "player/WMain.h"
#include "tests/harness/AccessCheck.h"
#include "tests/harness/Browser.h"
#include "tests/harness/Hostile.h"
#include "tests/harness/ShortLimit.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestServer.h"
#include "tests/ui/tst_window_fixture.h"
#include "tests/views/ExamRun.h"
#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/WDialog.h"
#include "ui/WLoad.h"
#include "ui/WSide.h"
#include "ui/Win.h"
#include "views/BLoad.h"
#include "views/ExamRules.h"
#include "views/LImage.h"
#include "views/MExam.h"
#include "views/MImage.h"
#include "views/MText.h"

namespace {

constexpr int Wait = 30000;  // ms; generous for a loaded machine

const QString Publisher = QStringLiteral("5f1a0c3e9b7d24a6c8e0f213");
const QByteArray Lid = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabac");
const QByteArray Cid = QByteArray::fromHex("c1c2c3c4c5c6c7c8c9cacbcc");
const QString Q1 = QStringLiteral("a0a1a2a3a4a5a6a7a8a9aaab");
const QString Q2 = QStringLiteral("b0b1b2b3b4b5b6b7b8b9babb");
const QString Q3 = QStringLiteral("d0d1d2d3d4d5d6d7d8d9dadb");

TestServer* server = nullptr;
TestEnv* env = nullptr;
Startup* shell = nullptr;  // installs a language's catalogue and direction as start-up does

// Switches the interface language for the rest of a test; the tests' own is Farsi.
void Language(const QString& name) {
  CONFS->plang = name;
  shell->Translate();
}

QJsonObject Question(const QString& id, const QStringList& opts, const QString& img = {}) {
  QJsonObject q{{"_id", id},
                {"desc", QString("سوال <b>" + id.left(4) + "</b>")},
                {"opts", QJsonArray::fromStringList(opts)}};
  if (!img.isEmpty()) q.insert("img", img);
  return q;
}

const QStringList Four{"پاسخ درست", "گزینه دوم", "گزینه سوم", "گزینه چهارم"};
const QStringList Two{"بله", "خیر"};

// An exam entry of the course data.
QJsonObject Exam(const QString& id, int mark, int minutes, int wait, bool online,
                 const QJsonArray& questions, bool preq = false) {
  return QJsonObject{{"_id", id},
                     {"type", "exm"},
                     {"stat", 1},
                     {"name", QString("آزمون " + id.left(2))},
                     {"exam", QJsonObject{{"mark", mark},
                                          {"time", minutes},
                                          {"wait", wait},
                                          {"preq", preq ? 1 : 0},
                                          {"online", online ? 1 : 0}}},
                     {"items", questions}};
}

const QJsonArray ThreeQuestions{Question(Q1, Four), Question(Q2, Two), Question(Q3, Four)};

// Questions written in English, and one of digits and signs only.
QJsonObject English(const QString& id) {
  return QJsonObject{{"_id", id},
                     {"desc", "Which tone plays under <b>the test pattern</b>?"},
                     {"opts", QJsonArray{"A steady A at 440 Hz.", "A rising sweep.",
                                         "A 1 kHz beep.", "Silence."}}};
}
QJsonObject Neutral(const QString& id) {
  return QJsonObject{{"_id", id}, {"desc", "2 + 2 = ?"}, {"opts", QJsonArray{"4", "5"}}};
}

QJsonObject Named(QJsonObject exam, const QString& name) {
  exam.insert("name", name);
  return exam;
}

QString Id(const char* pair) { return QString::fromLatin1(pair).repeated(12); }

// The course's exams, by name.
QHash<QString, QJsonObject> Exams() {
  return {
      {"online fail", Exam(Id("e1"), 50, 0, 0, true, ThreeQuestions)},
      {"online pass", Exam(Id("e2"), 50, 0, 0, true, ThreeQuestions)},
      {"offline fail", Exam(Id("e3"), 50, 0, 0, false, ThreeQuestions)},
      {"offline pass", Exam(Id("e4"), 50, 0, 0, false, ThreeQuestions)},
      {"passed before", Exam(Id("e5"), 50, 0, 90, true, ThreeQuestions)},
      {"bytes", Exam(Id("e6"), 50, 0, 0, true, ThreeQuestions)},
      {"unanswered", Exam(Id("e7"), 50, 0, 0, true, ThreeQuestions)},
      {"retake 90", Exam(Id("e8"), 50, 0, 90, false, ThreeQuestions)},
      {"retake 60", Exam(Id("e9"), 50, 0, 60, false, ThreeQuestions)},
      {"x-wait", Exam(Id("ea"), 50, 0, 90, true, ThreeQuestions)},
      {"timed", Exam(Id("eb"), 50, 1, 0, true, ThreeQuestions)},
      {"upper", Exam("ABCDEF0123456789ABCDEF01", 0, 0, 0, false, ThreeQuestions)},
      {"empty", Exam(Id("ec"), 0, 0, 0, false, QJsonArray())},
      {"empty mark", Exam(Id("ed"), 50, 0, 0, false, QJsonArray())},
      {"half of 50", Exam(Id("f5"), 50, 0, 0, false, {Question(Q1, Two), Question(Q2, Two)})},
      {"half of 51", Exam(Id("f6"), 51, 0, 0, false, {Question(Q1, Two), Question(Q2, Two)})},
      {"late", Exam(Id("ee"), 50, 2, 0, true, ThreeQuestions)},
      {"check fails", Exam(Id("ef"), 50, 0, 0, true, ThreeQuestions)},
      {"two", Exam(Id("f1"), 50, 0, 0, false, QJsonArray{Question(Q1, Two)})},
      {"hostile", Exam(Id("f4"), 50, 0, 0, false,
                       QJsonArray{QJsonObject{
                           {"_id", Q1},
                           {"desc", "<img src='/dev/zero'> <a href='file:///etc/passwd'>file</a>"},
                           {"img", "../q.png"},
                           {"opts", QJsonArray{"<img src='file:///dev/zero'>",
                                               "<a href='https://e.test/'>w</a>"}}}})},
      {"six",
       Exam(Id("f2"), 50, 0, 0, false, QJsonArray{Question(Q1, {"۱", "۲", "۳", "۴", "۵", "۶"})})},
      {"picture",
       Exam(Id("f3"), 50, 10, 1440, true,
            QJsonArray{Question(Q1, Four, "q.png"), Question(Q2, Two), Question(Q3, Four)}, true)},
      {"english", Named(Exam(Id("f5"), 75, 5, 1, false,
                             QJsonArray{English(Q1), English(Q2), Neutral(Q3)}, true),
                        "Quick check")},
      {"mixed",
       Exam(Id("f6"), 50, 0, 0, false, QJsonArray{English(Q1), Question(Q2, Four), Neutral(Q3)})},
      {"long", Exam(Id("f7"), 50, 5, 0, false,
                    QJsonArray{Question(Q1, Four), Question(Q2, Four), Question(Q3, Four),
                               English(Id("a7")), English(Id("a8")), English(Id("a9"))})},
  };
}

// A publisher folder with one licence holding one course with the exams above.
QString WritePublisher() {
  const QString dir = env->Scratch() + QStringLiteral("/pub");
  QDir().mkpath(dir + QStringLiteral("/img"));
  QJsonArray data;
  for (const QJsonObject& e : Exams()) data.append(e);
  const QJsonObject course{{"cid", QString::fromLatin1(Cid.toHex())},
                           {"sync", 1},
                           {"info", QJsonObject{{"name", "Course"}, {"desc", ""}, {"img", ""}}},
                           {"data", data}};
  const QJsonObject licence{{"lid", QString::fromLatin1(Lid.toHex())},
                            {"access", "00112233445566778899aabbccddeeff"},
                            {"code", "TEST-CODE"},
                            {"info", QJsonObject{{"name", "Licence"}}},
                            {"data", QJsonObject{{"exams", QJsonArray()}}},
                            {"courses", QJsonArray{QString::fromLatin1(Cid.toHex())}}};
  TestServer::WritePublisherJson(dir, Publisher, QJsonArray{licence}, QJsonArray{course});
  return dir;
}

QString Course() { return env->Scratch() + QStringLiteral("/course"); }

// Exam results the server stored, as their whole bodies in hexadecimal.
QStringList Results() {
  QStringList out;
  for (const QJsonValue& v : server->Uploads())
    if (v.toObject().value("kind").toInt() == 111) out << v.toObject().value("body").toString();
  return out;
}

// Exam check requests the server received.
int Checks() {
  int n = 0;
  for (const QJsonValue& v : server->Requests())
    if (v.toObject().value("body").toString().startsWith("3202")) ++n;
  return n;
}

QString StoredUser() {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT user FROM licenses WHERE lid=?"));
  q.addBindValue(Lid);
  return q.exec() && q.next() ? q.value(0).toString() : QString();
}

qint64 StoredRetake(const QByteArray& id) {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=0"));
  q.addBindValue(id);
  return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

// The grid cell (row * 2 + column) of option j of a question.
int Cell(WQuestion* q, int j) {
  QWidget* row = q->group->button(j)->parentWidget();
  auto* grid = qobject_cast<QGridLayout*>(row->parentWidget()->layout());
  int r = 0, c = 0, rs = 0, cs = 0;
  grid->getItemPosition(grid->indexOf(row), &r, &c, &rs, &cs);
  return r * 2 + c;
}

// A fixed sequence of 32-bit values for the shuffle.
std::function<quint32()> Sequence(QList<quint32> values) {
  auto at = std::make_shared<int>(0);
  return [values, at] { return values.at((*at)++ % values.size()); };
}

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

}  // namespace

Q_DECLARE_METATYPE(QList<quint32>)
Q_DECLARE_METATYPE(QVector<int>)
Q_DECLARE_METATYPE(QList<ExamRules::Answer>)

class TstExam : public QObject {
  Q_OBJECT

  std::unique_ptr<Win> win;
  std::vector<std::unique_ptr<WExam>> items;

  MExam* View() { return win->view->exam; }

  // The exam item of the course data entry name, as the course pane builds it.
  WExam* Make(const QString& name, bool passed = false) {
    items.push_back(std::make_unique<WExam>(1, Exams().value(name), nullptr, nullptr, passed,
                                            Course() + QStringLiteral("/data")));
    return items.back().get();
  }

  // Opens the exam as a click on it in the course pane does.
  MExam* Open(WExam* exam) {
    win->Start(exam);
    [&] { QVERIFY(View()->isVisible()); }();
    return View();
  }

  // Presses the start button and waits until the exam runs (or the check answered).
  void Begin(bool running = true) {
    QTest::mouseClick(View()->start, Qt::LeftButton);
    if (running)
      QTRY_VERIFY_WITH_TIMEOUT(View()->Running(win->exam), Wait);
    else
      QTRY_VERIFY_WITH_TIMEOUT(!View()->start->busy, Wait);
  }

  // Checks option j of each question (-1 leaves it open), then ends the exam.
  void Answer(const QList<int>& options) {
    for (int i = 0; i < options.size(); ++i)
      if (options[i] >= 0) View()->questions[i]->group->button(options[i])->click();
    QTest::mouseClick(View()->end, Qt::LeftButton);
    QVERIFY(!View()->Running(win->exam));
  }

  // The option buttons of a question in the order shown (grid cell by cell).
  static QList<QAbstractButton*> Shown(WQuestion* q) {
    QList<QAbstractButton*> buttons = q->group->buttons();
    std::sort(buttons.begin(), buttons.end(), [q](QAbstractButton* a, QAbstractButton* b) {
      return Cell(q, q->group->id(a)) < Cell(q, q->group->id(b));
    });
    return buttons;
  }
  // The widget Tab goes to after w (the chain holds every widget; Tab passes those that
  // take no focus from it, and the hidden ones).
  static QWidget* NextByTab(QWidget* w) {
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
      if ((n->focusPolicy() & Qt::TabFocus) && n->isVisibleTo(w->window())) return n;
    return nullptr;
  }
  // Presses key on the focused widget until the focus is on target; false when it never is.
  static bool Walk(Qt::Key key, QWidget* target, int limit = 16) {
    for (int i = 0; i < limit && QApplication::focusWidget() != target; ++i)
      QTest::keyClick(QApplication::focusWidget(), key);
    return QApplication::focusWidget() == target;
  }
  // Takes the running exam by keyboard alone: Tab into each question, arrows to the option
  // (none for -1), Space to check it, then Tab to the end button and Return.
  void AnswerByKeys(const QList<int>& options) {
    for (int i = 0; i < options.size(); ++i) {
      WQuestion* q = View()->questions[i];
      const QList<QAbstractButton*> shown = Shown(q);
      if (!q->isAncestorOf(QApplication::focusWidget()))
        QVERIFY2(Walk(Qt::Key_Tab, shown.first()), qPrintable(QString::number(i)));
      if (options[i] < 0) continue;
      QAbstractButton* target = q->group->button(options[i]);
      bool reached = false;
      for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left})
        if (!reached) reached = Walk(key, target, 4);
      QVERIFY2(reached, qPrintable(QString("question %1 option %2").arg(i).arg(options[i])));
      QVERIFY(q->isAncestorOf(QApplication::focusWidget()));  // the arrows stay in the group
      QTest::keyClick(target, Qt::Key_Space);
      QVERIFY(target->isChecked());
    }
    QVERIFY(Walk(Qt::Key_Tab, View()->end, 40));
    QTest::keyClick(View()->end, Qt::Key_Return);
    QVERIFY(!View()->Running(win->exam));
  }

  // Waits until the server has n exam results (the caller compares the count).
  QStringList WaitResults(int n) {
    for (int i = 0; i < Wait / 50 && Results().size() < n; ++i) QTest::qWait(50);
    return Results();
  }
  // The server has seen every request the window sent (none in flight).
  void Settle() {
    QSignalSpy finished(win->net, &QNetworkAccessManager::finished);
    QTest::qWait(200);
    while (finished.wait(500)) {
    }
  }

 private slots:
  void initTestCase() {
    QDir().mkpath(Course() + QStringLiteral("/data"));
    QImage picture(480, 200, QImage::Format_RGB32);
    picture.fill(QColor("#4a7"));
    QVERIFY(picture.save(Course() + QStringLiteral("/data/q.png")));
    win = std::make_unique<Win>();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    win->resize(1000, 700);
  }
  void init() {
    QVERIFY(server->SetFaults("[]"));
    QSqlQuery().exec(QStringLiteral("DELETE FROM metas"));
    QSqlQuery().exec(QStringLiteral("DELETE FROM licenses"));
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO licenses (lid, user) VALUES (?, ?)"));
    q.addBindValue(Lid);
    q.addBindValue(QByteArray("{\"exams\":[]}"));
    QVERIFY(q.exec());
    win->session->Select(Lid, Cid);
    win->session->SetFolder(QDir(Course()));
    win->session->SetUserData(QJsonObject{{"exams", QJsonArray()}});
    win->view->exam->data = QDir(Course() + QStringLiteral("/data"));
  }
  void cleanup() {
    EndExam(win.get());
    win->Stop(false, false);
    Settle();
    QVERIFY(server->ClearRequests());
  }
  void cleanupTestCase() {
    items.clear();
    win.reset();
  }

  // The head: title and the conditions that apply, in their order, with their glyphs.
  void head_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("passed");
    QTest::addColumn<QString>("feature");
    const QString open =
        "<div style='white-space: pre-wrap; line-height: 1.3; "
        "text-align: center'>\u200F";
    const QString mark = "<span style='white-space: nowrap'>\uE002 حداقل درصد صحیح: 50</span>";
    QTest::newRow("passed, prerequisite, mark, duration, a day's wait")
        << "picture" << true
        << open +
               "<span style='white-space: nowrap; color: #098;'>\uE004 گذرانده شده</span>     "
               "<span style='white-space: nowrap; color: #B05;'>\uE001 پیش نیاز مطالب بعدی"
               "</span>     " +
               mark +
               "     <span style='white-space: nowrap'>\uE000 مدت آزمون: 10 دقیقه</span>     "
               "<span style='white-space: nowrap'>\uE003 شرکت مجدد: 24 ساعت</span></div>";
    QTest::newRow("a wait of 90 minutes reads 2 hours")
        << "retake 90" << false
        << open + mark +
               "     <span style='white-space: nowrap'>\uE003 شرکت مجدد: 2 ساعت</span></div>";
    QTest::newRow("a wait of 60 minutes reads 60 minutes")
        << "retake 60" << false
        << open + mark +
               "     <span style='white-space: nowrap'>\uE003 شرکت مجدد: 60 دقیقه</span></div>";
    QTest::newRow("no condition: no line") << "empty" << false << QString();
  }
  void head() {
    QFETCH(QString, name);
    QFETCH(bool, passed);
    QFETCH(QString, feature);
    MExam* view = Open(Make(name, passed));
    auto* head = view->page->findChild<QWidget*>("head");
    QVERIFY(head);
    const QList<QLabel*> labels = head->findChildren<QLabel*>();
    QCOMPARE(labels.first()->text(),
             "<div style='font-size: 18px; font-weight: bold; text-align: center'>" +
                 Exams().value(name).value("name").toString() + "</div>");
    auto* line = head->findChild<QLabel*>("feature");
    QCOMPARE(line ? line->text() : QString(), feature);
    QVERIFY(view->start->isVisible());
    QVERIFY(view->box->isHidden());
  }

  // The view's own texts per interface language. Farsi reads exactly as the view always
  // showed them (the strings below are those it had built in, byte for byte).
  void texts_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("mark");            // the direction mark of the conditions line
    QTest::addColumn<QStringList>("conditions");  // passed, prerequisite, mark 50, 10 minutes,
                                                  // a wait of 1440 minutes
    QTest::addColumn<QStringList>("lines");       // offline, time over, failed 0 of 3, passed
                                                  // 3 of 3, retake in 5400 s
    QTest::addColumn<QStringList>("waits");       // 1, 30, 90, 1441 and 2160 minutes
    QTest::newRow("Farsi")
        << "Farsi"
        << "\u200F"
        << QStringList{"\uE004 گذرانده شده", "\uE001 پیش نیاز مطالب بعدی",
                       "\uE002 حداقل درصد صحیح: 50", "\uE000 مدت آزمون: 10 دقیقه",
                       "\uE003 شرکت مجدد: 24 ساعت"}
        << QStringList{"› ارتباط با سرور برقرار نشد.", "› زمان آزمون پایان یافت.",
                       "<div style='color:#B05'>› پاسخ صحیح به 0 از 3 سوال، حداقل نمره کسب "
                       "نشد.</div>",
                       "<div style='color:#098'>› پاسخ صحیح به 3 از 3 سوال، حداقل نمره کسب "
                       "شد.</div>",
                       "› شرکت مجدد در آزمون پس از: 1:30:0"}
        << QStringList{"1 دقیقه", "30 دقیقه", "2 ساعت", "1 روز", "2 روز"};
    QTest::newRow("English")
        << "English"
        << "\u200E"
        << QStringList{"\uE004 Passed", "\uE001 Required for the next lessons",
                       "\uE002 Pass mark: 50%", "\uE000 Time limit: 10 minutes",
                       "\uE003 Wait before a retake: 24 hours"}
        << QStringList{"› Could not connect to the server.", "› The exam time is over.",
                       "<div style='color:#B05'>› You answered 0 of 3 questions correctly and "
                       "did not reach the pass mark.</div>",
                       "<div style='color:#098'>› You answered 3 of 3 questions correctly and "
                       "reached the pass mark.</div>",
                       "› You can retake the exam in 1:30:0"}
        << QStringList{"1 minute", "30 minutes", "2 hours", "1 day", "2 days"};
    QTest::newRow("Arabic")
        << "Arabic"
        << "\u200F"
        << QStringList{"\uE004 تم اجتيازه", "\uE001 شرط للدروس التالية",
                       "\uE002 الحد الأدنى لنسبة الإجابات الصحيحة: 50",
                       "\uE000 مدة الاختبار: 10 دقائق", "\uE003 الانتظار قبل الإعادة: 24 ساعة"}
        << QStringList{"› تعذّر الاتصال بالخادم.", "› انتهى وقت الاختبار.",
                       "<div style='color:#B05'>› الإجابات الصحيحة: 0 من 3، ولم يُبلغ الحد "
                       "الأدنى للنجاح.</div>",
                       "<div style='color:#098'>› الإجابات الصحيحة: 3 من 3، وبُلغ الحد الأدنى "
                       "للنجاح.</div>",
                       "› يمكن إعادة الاختبار بعد: 1:30:0"}
        << QStringList{"دقيقة واحدة", "30 دقيقة", "ساعتان", "يوم واحد", "يومان"};
    QTest::newRow("Kurdi")
        << "Kurdi"
        << "\u200F"
        << QStringList{"\uE004 تێپەڕێنراوە", "\uE001 پێشمەرجی وانەکانی دواتر",
                       "\uE002 کەمترین ڕێژەی وەڵامی دروست: 50",
                       "\uE000 ماوەی تاقیکردنەوە: 10 خولەک", "\uE003 بەشداریی دووبارە: 24 کاتژمێر"}
        << QStringList{"› پەیوەندی بە ڕاژەکارەوە نەکرا.", "› کاتی تاقیکردنەوە تەواو بوو.",
                       "<div style='color:#B05'>› وەڵامی دروست: 0 لە 3 پرسیار، کەمترین نمرە "
                       "بەدەست نەهات.</div>",
                       "<div style='color:#098'>› وەڵامی دروست: 3 لە 3 پرسیار، کەمترین نمرە "
                       "بەدەست هات.</div>",
                       "› بەشداریی دووبارە لە تاقیکردنەوە دوای: 1:30:0"}
        << QStringList{"1 خولەک", "30 خولەک", "2 کاتژمێر", "1 ڕۆژ", "2 ڕۆژ"};
  }
  void texts() {
    QFETCH(QString, language);
    QFETCH(QString, mark);
    QFETCH(QStringList, conditions);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, waits);
    Language(language);
    const auto restore = qScopeGuard([] { Language("Farsi"); });

    MExam* view = Open(Make("picture", true));
    QStringList spans;
    const QStringList styles{"nowrap; color: #098;", "nowrap; color: #B05;", "nowrap", "nowrap",
                             "nowrap"};
    for (int i = 0; i < conditions.size(); ++i)
      spans << "<span style='white-space: " + styles[i] + "'>" + conditions[i] + "</span>";
    auto* feature = view->page->findChild<QLabel*>("feature");
    QVERIFY(feature);
    QCOMPARE(feature->text(),
             "<div style='white-space: pre-wrap; line-height: 1.3; text-align: center'>" + mark +
                 spans.join("     ") + "</div>");
    QCOMPARE(view->offline->text(), lines[0]);
    QCOMPARE(view->timeover->text(), lines[1]);

    Open(Make("retake 90"));
    Begin();
    Answer({1, 1, 1});
    QCOMPARE(View()->result->text(), lines[2]);
    QCOMPARE(View()->retake->text(), lines[4]);
    Open(Make("offline pass"));
    Begin();
    Answer({0, 0, 0});
    QCOMPARE(View()->result->text(), lines[3]);

    QStringList got;
    for (int minutes : {1, 30, 90, 1441, 2160}) got << ExamRules::WaitText(minutes);
    QCOMPARE(got, waits);
  }

  // A question and its options read in the direction of the question's own words (its
  // buttons before the options, the first grid column on that side), whatever the interface
  // language; a question without a strong character follows the page, which follows the
  // exam's title.
  void direction_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<int>>("questions");
    const int ltr = Qt::LeftToRight, rtl = Qt::RightToLeft;
    QTest::newRow("English exam, English interface")
        << "english"
        << "English" << ltr << QList<int>{ltr, ltr, ltr};
    QTest::newRow("English exam, Farsi interface") << "english"
                                                   << "Farsi" << ltr << QList<int>{ltr, ltr, ltr};
    QTest::newRow("Persian exam, English interface")
        << "online fail"
        << "English" << rtl << QList<int>{rtl, rtl, rtl};
    QTest::newRow("Persian exam, Farsi interface") << "online fail"
                                                   << "Farsi" << rtl << QList<int>{rtl, rtl, rtl};
    QTest::newRow("mixed exam with a Persian title")
        << "mixed"
        << "English" << rtl << QList<int>{ltr, rtl, rtl};
  }
  void direction() {
    QFETCH(QString, name);
    QFETCH(QString, language);
    QFETCH(int, page);
    QFETCH(QList<int>, questions);
    Language(language);
    const auto restore = qScopeGuard([] { Language("Farsi"); });
    MExam* view = Open(Make(name));
    Begin();
    QCOMPARE(int(view->layoutDirection()), page);
    QCOMPARE(view->questions.size(), questions.size());
    for (int i = 0; i < questions.size(); ++i) {
      WQuestion* q = view->questions[i];
      const bool ltr = questions[i] == Qt::LeftToRight;
      QCOMPARE(int(q->layoutDirection()), questions[i]);
      const QChar mark(ltr ? 0x200E : 0x200F);
      QVERIFY(q->findChildren<QLabel*>().first()->text().startsWith("<div>" + QString(mark)));
      QTRY_VERIFY(q->group->button(0)->width() > 0);
      for (QAbstractButton* b : q->group->buttons()) {
        auto* option = b->parentWidget()->findChild<QLabel*>();
        // Options of digits only follow their question; words their own direction.
        const QString words = option->text().mid(6);
        const bool own = words.front().isLetter() ? !words.isRightToLeft() : ltr;
        QVERIFY2(option->text().startsWith("<div>" + QString(QChar(own ? 0x200E : 0x200F))),
                 qPrintable(option->text()));
        const int button = b->mapTo(q, QPoint()).x(), text = option->mapTo(q, QPoint()).x();
        QVERIFY2(ltr ? button < text : button > text, qPrintable(option->text()));
      }
      // The first column stands on the side the question starts.
      auto* grid = qobject_cast<QGridLayout*>(q->findChild<QWidget*>("answers")->layout());
      int x[2] = {-1, -1};
      for (int k = 0; k < grid->count(); ++k) {
        int r = 0, c = 0, rs = 0, cs = 0;
        grid->getItemPosition(k, &r, &c, &rs, &cs);
        x[c] = grid->itemAt(k)->widget()->x();
      }
      if (x[0] >= 0 && x[1] >= 0) QVERIFY(ltr ? x[0] < x[1] : x[0] > x[1]);
    }
  }

  // The countdown and the player view's side toggle float over the bottom of the view:
  // scrolled to the end, the page keeps every option and the end button above them.
  void floatsClear() {
    win->resize(900, 600);
    const auto restore = qScopeGuard([this] { win->resize(1000, 700); });
    MExam* view = Open(Make("long"));
    Begin();
    QVERIFY(view->timer->isVisible());
    QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QTRY_COMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    WMain* main = win->view;  // parent of the exam view and the side toggle
    const int top = std::min(view->timer->mapTo(main, QPoint()).y(), main->side->y());
    QVERIFY2(top < view->mapTo(main, QPoint(0, view->height())).y(),
             qPrintable(QString::number(top)));
    QList<QWidget*> shown{view->end};
    for (QAbstractButton* b : view->questions.last()->group->buttons()) shown << b->parentWidget();
    for (QWidget* w : shown) {
      QVERIFY(w->isVisible());
      const int bottom = w->mapTo(main, QPoint(0, w->height())).y();
      QVERIFY2(bottom <= top, qPrintable(QString("%1 > %2").arg(bottom).arg(top)));
    }
  }

  // Options sit in the grid cells the shuffle gives: two options in two of the four cells,
  // possibly both in the second row; more than four options all show.
  void grid_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<quint32>>("random");
    QTest::addColumn<QList<int>>("cells");
    QTest::newRow("two options, first row and second")
        << "two" << QList<quint32>{0} << QList<int>{1, 2};
    QTest::newRow("two options, both in the second row")
        << "two" << QList<quint32>{0x40000000u, 0, 0xFFFFFFFFu} << QList<int>{2, 3};
    QTest::newRow("six options") << "six" << QList<quint32>{0xFFFFFFFFu}
                                 << QList<int>{0, 1, 2, 3, 4, 5};
  }
  void grid() {
    QFETCH(QString, name);
    QFETCH(QList<quint32>, random);
    QFETCH(QList<int>, cells);
    View()->random = Sequence(random);
    MExam* view = Open(Make(name));
    View()->random = [] { return QRandomGenerator::global()->generate(); };
    Begin();
    WQuestion* q = view->questions.first();
    QList<int> got;
    for (int j = 0; j < q->group->buttons().size(); ++j) {
      got << Cell(q, j);
      QVERIFY(q->group->button(j)->isVisible());
    }
    QCOMPARE(got, cells);
    // The right answer is the one marked for the review.
    QCOMPARE(q->group->button(0)->parentWidget()->findChild<QLabel*>()->objectName(),
             QStringLiteral("answer"));
  }

  // Which attempts upload, pass and change the user data; which ask the server first.
  void attempts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("passedBefore");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("uploaded");
    QTest::addColumn<bool>("passed");
    QTest::addColumn<int>("checks");
    QTest::newRow("online, failed: uploaded")
        << "online fail" << false << QList<int>{1, 0, 2} << true << false << 1;
    QTest::newRow("online, passed: uploaded and recorded")
        << "online pass" << false << QList<int>{0, 0, 1} << true << true << 1;
    QTest::newRow("not online, failed: not uploaded")
        << "offline fail" << false << QList<int>{0, 1, -1} << false << false << 0;
    QTest::newRow("not online, passed: uploaded and recorded")
        << "offline pass" << false << QList<int>{0, 0, 0} << true << true << 0;
    QTest::newRow("passed before: no check, no upload, no change")
        << "passed before" << true << QList<int>{1, 1, 1} << false << true << 0;
  }
  void attempts() {
    QFETCH(QString, name);
    QFETCH(bool, passedBefore);
    QFETCH(QList<int>, answers);
    QFETCH(bool, uploaded);
    QFETCH(bool, passed);
    QFETCH(int, checks);
    const QString id = Exams().value(name).value("_id").toString();
    if (passedBefore) {
      win->session->SetUserData(QJsonObject{{"exams", QJsonArray{id}}});
      QSqlQuery q;
      q.prepare(QStringLiteral("UPDATE licenses SET user=? WHERE lid=?"));
      q.addBindValue(QJsonDocument(win->session->userData()).toJson(QJsonDocument::Compact));
      q.addBindValue(Lid);
      QVERIFY(q.exec());
    }
    const QString user = StoredUser();
    const int before = Results().size();
    WExam* exam = Make(name, passedBefore);
    MExam* view = Open(exam);
    Begin();
    Answer(answers);
    Settle();
    QCOMPARE(Checks(), checks);
    QCOMPARE(Results().size(), before + (uploaded ? 1 : 0));
    QCOMPARE(exam->passed, passed);
    const bool recorded = passed && !passedBefore;
    QCOMPARE(win->session->userData().value("exams").toArray().contains(id), passed);
    QCOMPARE(StoredUser() != user, recorded);
    if (recorded) QVERIFY(StoredUser().contains(id));
    QVERIFY(view->result->isVisible());
    QVERIFY(view->retake->isHidden());
    // After a pass the answers stay for review with the right ones in green; otherwise
    // the exam can be taken again.
    const bool now = passed && !passedBefore;  // this attempt reached the mark
    QCOMPARE(view->result->text().contains(QStringLiteral("حداقل نمره کسب شد.")), now);
    QCOMPARE(view->box->isVisible(), now);
    QCOMPARE(view->start->isVisible(), !now);
  }

  // The result the server received, byte for byte: kind 111, platform 2, licence, course,
  // exam, the count of right answers, then each answered question and its option.
  void uploadedBytes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("payload");
    QTest::newRow("right, wrong, open")
        << "bytes" << QList<int>{0, 1, -1} << "01" + Q1 + "00" + Q2 + "01";
    QTest::newRow("all open: the identifier and 0")
        << "unanswered" << QList<int>{-1, -1, -1} << "00";
  }
  void uploadedBytes() {
    QFETCH(QString, name);
    QFETCH(QList<int>, answers);
    QFETCH(QString, payload);
    const int before = Results().size();
    Open(Make(name));
    Begin();
    Answer(answers);
    const QStringList results = WaitResults(before + 1);
    QCOMPARE(results.size(), before + 1);
    const QString id = Exams().value(name).value("_id").toString();
    QCOMPARE(results.last(),
             "6f02" + QString::fromLatin1(Lid.toHex() + Cid.toHex()) + id + payload);
    QVERIFY(View()->result->text().contains(" 0 از 3 ") == (name == "unanswered"));
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM uploads"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);  // sent and deleted
  }

  // The exam taken by keyboard alone sends the very record the mouse sends for the same
  // answers; the focus goes from the start button to the first option shown, and from the
  // end button to the result, which is said.
  void byKeyboard_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("answers");
    QTest::newRow("one right, one wrong, one open") << "bytes" << QList<int>{0, 1, -1};
    QTest::newRow("all open") << "unanswered" << QList<int>{-1, -1, -1};
    QTest::newRow("the last options") << "online fail" << QList<int>{3, 1, 3};
  }
  void byKeyboard() {
    QFETCH(QString, name);
    QFETCH(QList<int>, answers);
    WExam* exam = Make(name);
    const int before = Results().size();
    Open(exam);
    Begin();
    Answer(answers);
    QCOMPARE(WaitResults(before + 1).size(), before + 1);
    const QString byMouse = Results().last();

    win->activateWindow();
    QApplication::setActiveWindow(win.get());
    QTRY_VERIFY(win->isActiveWindow());
    Open(exam);  // the same page, its answers cleared
    QVERIFY(View()->start->isVisible());
    View()->start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(View()->start, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(View()->Running(win->exam), Wait);
    QCOMPARE(QApplication::focusWidget(), Shown(View()->questions.first()).first());
    AnswerByKeys(answers);
    QCOMPARE(WaitResults(before + 2).size(), before + 2);
    QCOMPARE(Results().last(), byMouse);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(View()->result));
    const QString said = RichText::Plain(View()->result->text()).remove(QChar(0x203A)).trimmed();
    QCOMPARE(Access::Said(), said);
    QCOMPARE(AccessCheck::Name(View()->result), said);
  }

  // For assistive technology each question is a group named by its words, its options
  // radio buttons named by theirs and met in the order shown (Tab enters a group at its
  // first option shown, the tree lists them so: the correct option is not always first);
  // nothing on the page that takes focus or acts
  // lacks a name or a role, and no name carries direction marks, markup or glyphs.
  void accessibleQuestions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("groups");
    QTest::newRow("Persian, with a picture")
        << "picture" << QStringList{"1. سوال a0a1", "2. سوال b0b1", "3. سوال d0d1"};
    QTest::newRow("English and digits")
        << "english"
        << QStringList{"1. Which tone plays under the test pattern?",
                       "2. Which tone plays under the test pattern?", "3. 2 + 2 = ?"};
    QTest::newRow("a picture and a link taken out") << "hostile" << QStringList{"1. file"};
    QTest::newRow("six options") << "six" << QStringList{"1. سوال a0a1"};
  }
  void accessibleQuestions() {
    QFETCH(QString, name);
    QFETCH(QStringList, groups);
    MExam* view = Open(Make(name));
    QCOMPARE(AccessCheck::Role(view->start), QAccessible::Button);
    QCOMPARE(AccessCheck::Name(view->start), QCoreApplication::translate("MExam", "Start Exam"));
    QVERIFY(AccessCheck::Description(view->start)
                .startsWith(RichText::Plain(Exams().value(name).value("name").toString())));
    QVERIFY2(AccessCheck::Faults(view).isEmpty(), qPrintable(AccessCheck::Faults(view).join('\n')));
    Begin();
    QCOMPARE(view->questions.size(), groups.size());
    const QJsonArray items = Exams().value(name).value("items").toArray();
    for (int i = 0; i < groups.size(); ++i) {
      WQuestion* q = view->questions[i];
      QCOMPARE(AccessCheck::Role(q), QAccessible::Grouping);
      QCOMPARE(AccessCheck::Name(q), groups[i]);
      // The group's radio buttons, as the tree gives them.
      QList<QObject*> tree;
      QList<QAccessibleInterface*> open{AccessCheck::Of(q)};
      while (!open.isEmpty()) {
        QAccessibleInterface* node = open.takeFirst();
        if (node->role() == QAccessible::RadioButton) tree << node->object();
        QList<QAccessibleInterface*> children;
        for (int k = 0; k < node->childCount(); ++k) children << node->child(k);
        open = children + open;
      }
      const QList<QAbstractButton*> shown = Shown(q);
      QCOMPARE(tree.size(), shown.size());
      const QStringList opts = items.at(i).toObject().value("opts").toVariant().toStringList();
      for (int k = 0; k < shown.size(); ++k) {
        QCOMPARE(tree[k], static_cast<QObject*>(shown[k]));
        QAccessibleInterface* radio = AccessCheck::Of(shown[k]);
        QVERIFY(radio->state().checkable);
        const QString expected = RichText::Plain(opts.at(q->group->id(shown[k])))
                                     .remove(QChar::ObjectReplacementCharacter)
                                     .simplified();
        // An option that is only a picture is named so.
        QCOMPARE(radio->text(QAccessible::Name),
                 expected.isEmpty() ? QCoreApplication::translate("MImage", "Picture") : expected);
        // Tab enters the group once, at the first option shown; the arrows move inside.
        QCOMPARE(bool(shown[k]->focusPolicy() & Qt::TabFocus), k == 0);
      }
    }
    for (int i = 0; i + 1 < groups.size(); ++i)
      QCOMPARE(NextByTab(Shown(view->questions[i]).first()), Shown(view->questions[i + 1]).first());
    QVERIFY2(AccessCheck::Faults(view).isEmpty(), qPrintable(AccessCheck::Faults(view).join('\n')));
    QCOMPARE(AccessCheck::Role(view->end), QAccessible::Button);
    QCOMPARE(AccessCheck::Name(view->end), QCoreApplication::translate("MExam", "End Exam"));
  }

  // The time left is read on demand, from T or from the countdown itself, in the interface
  // language; its text changes every second without a word.
  void timeOnDemand_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("full");    // a minute left
    QTest::addColumn<QString>("spoken");  // 3725 seconds
    QTest::newRow("English") << "English"
                             << "Time left: 1 minute"
                             << "1 hour 2 minutes 5 seconds";
    QTest::newRow("Farsi") << "Farsi"
                           << "زمان باقی‌مانده: 1 دقیقه"
                           << "1 ساعت 2 دقیقه 5 ثانیه";
  }
  void timeOnDemand() {
    QFETCH(QString, language);
    QFETCH(QString, full);
    QFETCH(QString, spoken);
    const auto farsi = qScopeGuard([] { Language("Farsi"); });
    Language(language);
    QCOMPARE(ExamRules::Spoken(3725), spoken);
    MExam* view = Open(Make("timed"));
    Begin();
    QCOMPARE(AccessCheck::Name(view->timer), full);
    QVERIFY(view->timer->focusPolicy() & Qt::TabFocus);
    QCOMPARE(NextByTab(Shown(view->questions.last()).first()), static_cast<QWidget*>(view->timer));
    QCOMPARE(NextByTab(view->timer), static_cast<QWidget*>(view->end));
    Access::Announce(QString());
    QTest::keyClick(Shown(view->questions.first()).first(), Qt::Key_T);
    QCOMPARE(Access::Said(), full);
    QVERIFY(view->Running(win->exam));
  }

  // A failed attempt with a retake wait stores its end and counts the wait down; the wait
  // holds when the exam is opened again.
  void retakeWait() {
    WExam* exam = Make("retake 90");
    MExam* view = Open(exam);
    Begin();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    Answer({1, 1, 1});
    QVERIFY(view->result->text().contains(QStringLiteral("حداقل نمره کسب نشد")));
    const qint64 at = StoredRetake(exam->id);
    QVERIFY(at >= before && at <= QDateTime::currentSecsSinceEpoch());
    QVERIFY(view->start->isHidden());
    QVERIFY(view->retake->isVisible());
    QCOMPARE(view->retake->text(), QStringLiteral("› شرکت مجدد در آزمون پس از: 1:30:0"));
    QVERIFY(view->retakeTimer->isActive());

    // Opened again after another exam: still waiting, counted from the stored moment.
    win->Start(Make("empty"));
    QVERIFY(View()->page != nullptr);
    QSqlQuery q;
    q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)"));
    q.addBindValue(exam->id);
    q.addBindValue(QDateTime::currentSecsSinceEpoch() - 90 * 60 + 3);
    QVERIFY(q.exec());
    win->Start(exam);
    QVERIFY(view->start->isHidden());
    QVERIFY(view->retake->isVisible());
    QVERIFY(view->retake->text().endsWith(": 3") || view->retake->text().endsWith(": 2"));
    // The wait runs out: the start button comes back.
    QTRY_VERIFY_WITH_TIMEOUT(view->start->isVisible(), Wait);
    QVERIFY(view->retake->isHidden());
    QVERIFY(!view->retakeTimer->isActive());
  }

  // The server says how long to wait before an online exam may start again; the stored
  // moment is set so that it plus the wait lies that far ahead.
  void serverWait() {
    WExam* exam = Make("x-wait");
    Open(exam);
    Begin();
    const int before = Results().size();
    Answer({1, 1, 1});  // failed: the server records the attempt
    QCOMPARE(WaitResults(before + 1).size(), before + 1);
    QSqlQuery().exec(QStringLiteral("DELETE FROM metas"));  // as on another computer
    win->Start(Make("empty"));
    win->Start(exam);
    QVERIFY(View()->start->isVisible());
    const qint64 asked = QDateTime::currentSecsSinceEpoch();
    Begin(false);
    QCOMPARE(Checks(), 2);
    QVERIFY(!View()->Running(exam));
    QVERIFY(View()->start->isHidden());
    QVERIFY(View()->retake->isVisible());
    const qint64 at = StoredRetake(exam->id);  // now + x-wait - 90 minutes
    QVERIFY2(at >= asked - 5 && at <= QDateTime::currentSecsSinceEpoch(),
             qPrintable(QString::number(at - asked)));
    QVERIFY(View()->retake->text().startsWith(QStringLiteral("› شرکت مجدد در آزمون پس از: 1:")));
  }

  // No answer from the server: the connection error shows and the exam does not start.
  void checkFails() {
    QVERIFY(server->SetFaults(R"([{"host": "course", "status": 500}])"));
    MExam* view = Open(Make("check fails"));
    Begin(false);
    QVERIFY(view->offline->isVisible());
    QCOMPARE(view->offline->text(), QStringLiteral("› ارتباط با سرور برقرار نشد."));
    QVERIFY(view->start->isVisible());
    QVERIFY(!view->Running(win->exam));
    QVERIFY(view->box->isHidden());
    // Another try once the server answers: the error goes and the exam begins.
    QVERIFY(server->SetFaults("[]"));
    Begin();
    QVERIFY(view->offline->isHidden());
  }

  // A check answered without end, or a byte a second: the connection error shows within
  // the time limit, the exam does not start, and nothing of the answer is kept.
  void checkHostile_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("endless") << int(Hostile::Endless);
    QTest::newRow("a byte a second") << int(Hostile::Drip);
  }
  void checkHostile() {
    QFETCH(int, mode);
    Hostile hostile;
    QVERIFY(hostile.Listen());
    hostile.Set({"200 OK", {}, QByteArray(64 << 10, 'x'), Hostile::Mode(mode)});
    const ShortLimit limit;
    PointAt host("TOVIMAR_COURSE_HOST", hostile.Host().toUtf8());
    MExam* view = Open(Make("check fails"));
    const Figures figures(hostile);
    Begin(false);
    const qint64 grown = figures.Report();
    QVERIFY2(grown < Figures::BoundMb, qPrintable(QStringLiteral("+%1 MiB").arg(grown)));
    QCOMPARE(hostile.Requests(), 1);
    QVERIFY(view->offline->isVisible());
    QVERIFY(!view->Running(win->exam));
  }

  // The countdown shows the duration, repeats it on the first tick, and at 00:00:00 ends
  // the exam by itself with the time-over line beside the result.
  void timeOver() {
    WExam* exam = Make("timed");
    MExam* view = Open(exam);
    const int before = Results().size();
    QSignalSpy ticks(view->examTimer, &QTimer::timeout);
    Begin();
    QVERIFY(view->timer->isVisible());
    QCOMPARE(view->timer->text(), QStringLiteral("00:01:00"));
    view->questions[0]->group->button(0)->click();
    // The first tick, a second after the start, shows the full duration once more; each
    // further tick one second less.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 1, Wait);
    QCOMPARE(view->timer->text(), ExamRules::Clock(61 - ticks.count()));
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, Wait);
    QCOMPARE(view->timer->text(), ExamRules::Clock(61 - ticks.count()));
    view->examTimer->setInterval(5);  // the remaining ticks, faster
    QTRY_VERIFY_WITH_TIMEOUT(view->result->isVisible(), Wait);
    QVERIFY(!view->Running(exam));
    QVERIFY(view->timeover->isVisible());
    QCOMPARE(view->timeover->text(), QStringLiteral("› زمان آزمون پایان یافت."));
    QVERIFY(view->timer->isHidden());
    QCOMPARE(view->timer->text(), QStringLiteral("00:00:00"));
    QVERIFY(view->result->text().contains(QStringLiteral(" 1 از 3 ")));
    QCOMPARE(WaitResults(before + 1).size(), before + 1);  // online: the failure is uploaded
    // The countdown label sits at the bottom-left corner.
    QCOMPARE(view->timer->pos(), QPoint(18, view->height() - 48));
  }

  // The score against the pass mark: a score equal to the mark passes. No questions
  // score 0 (no division).
  void passMark_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("passed");
    QTest::addColumn<QString>("counts");  // as the result line shows them
    QTest::newRow("0 of 0, mark 0 passes") << "empty" << QList<int>{} << true << " 0 از 0 ";
    QTest::newRow("0 of 0, mark 50 fails") << "empty mark" << QList<int>{} << false << " 0 از 0 ";
    QTest::newRow("1 of 2, mark 50 passes")
        << "half of 50" << QList<int>{0, 1} << true << " 1 از 2 ";
    QTest::newRow("1 of 2, mark 51 fails")
        << "half of 51" << QList<int>{1, 0} << false << " 1 از 2 ";
  }
  void passMark() {
    QFETCH(QString, name);
    QFETCH(QList<int>, answers);
    QFETCH(bool, passed);
    QFETCH(QString, counts);
    WExam* exam = Make(name);
    MExam* view = Open(exam);
    Begin();
    Answer(answers);
    QCOMPARE(exam->passed, passed);
    QVERIFY2(view->result->text().contains(counts), qPrintable(view->result->text()));
    QCOMPARE(view->result->text().contains(QStringLiteral("حداقل نمره کسب شد.")), passed);
  }

  // A running exam holds the player: another item, leaving and closing are refused with
  // the "Exam Active." dialog; once it ended, they are not.
  void examActive() {
    WExam* exam = Make("offline fail");
    WExam* other = Make("empty");
    Open(exam);
    QVERIFY(!win->ExamActive());
    Begin();
    QVERIFY(win->ExamActive());
    QStringList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<WDialog*>(w) && w->isVisible())
        for (QLabel* l : w->findChildren<QLabel*>()) shown << l->text();
    QVERIFY2(shown.join('|').contains(QCoreApplication::translate("Win", "Exam Active.")),
             qPrintable(shown.join('|')));
    win->Start(other);
    QCOMPARE(win->current.data(), static_cast<WContent*>(exam));
    EndExam(win.get());
    QVERIFY(!win->ExamActive());
    win->Start(other);
    QCOMPARE(win->current.data(), static_cast<WContent*>(other));
  }

  // A late answer of the check belongs to its exam: after the user moved on it starts
  // nothing and only resets the button.
  void lateCheckAnswer_data() {
    QTest::addColumn<QString>("move");
    QTest::newRow("to another item") << "item";
    QTest::newRow("to another exam") << "exam";
    QTest::newRow("away and back to the same exam") << "back";
  }
  void lateCheckAnswer() {
    QFETCH(QString, move);
    QVERIFY(server->SetFaults(R"([{"host": "course", "delay": 1500}])"));
    WExam* exam = Make("late");
    MExam* view = Open(exam);
    BLoad* start = view->start;
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(start->busy);
    QVERIFY(start->spinner->isVisible());
    WExam* other = Make("empty");
    if (move == "item") {
      win->Stop(false, false);  // what opening any other item does first
    } else if (move == "exam") {
      win->Start(other);
    } else {
      win->Stop(false, false);
      win->Start(exam);
    }
    QSignalSpy finished(win->net, &QNetworkAccessManager::finished);
    QVERIFY(finished.wait(Wait));
    QTest::qWait(100);
    QVERIFY(!view->Running(exam));
    QVERIFY(!view->Running(other));
    QVERIFY(view->timer->isHidden());
    QVERIFY(!win->ExamActive());
    if (move == "back") {
      QCOMPARE(view->start, start);
      QVERIFY(!start->busy);
      QVERIFY(start->spinner->isHidden());
      QVERIFY(view->box->isHidden());
      QVERIFY(!view->examTimer->isActive());
      Begin();  // a new press starts it
    }
  }

  // Rich text of the server loads no local file but the course's images (not /dev/zero,
  // which would never end); links open only web and mail addresses; a question picture
  // needs a plain name.
  void hostileText() {
    Browser browser;
    for (const char* scheme : {"https", "file"})
      QDesktopServices::setUrlHandler(scheme, &browser, "Open");
    MExam* view = Open(Make("hostile"));
    Begin();
    WQuestion* q = view->questions.first();
    for (QLabel* l : q->findChildren<QLabel*>()) {
      QVERIFY2(!l->text().contains("/dev/zero"), qPrintable(l->text()));
      if (!l->text().contains("href")) continue;
      emit l->linkActivated(l->text().contains("https") ? "https://e.test/" : "file:///etc/passwd");
    }
    for (const char* scheme : {"https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(browser.urls, QList<QUrl>{QUrl("https://e.test/")});
    auto* image = q->findChild<LImage*>("image");
    QVERIFY(image);
    QCOMPARE(image->pw, 0);  // "../q.png" is not a plain name: no picture
  }

  // Pictures of the demo course's exam, of a Persian exam, of the text view and of the
  // course picture, in English and in Farsi, for a person to look at, when TOVIMAR_SHOTS
  // names a folder.
  void screenshots() {
    const QString folder = qEnvironmentVariable("TOVIMAR_SHOTS");
    if (folder.isEmpty()) QSKIP("TOVIMAR_SHOTS not set");
    // The demo's exam as the packer makes it (questions of demo/exam.json, with ids), and
    // colour bars for its picture question.
    QFile file(QStringLiteral(TOVIMAR_SOURCE_DIR "/demo/exam.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonArray questions = QJsonDocument::fromJson(file.readAll()).array();
    for (int i = 0; i < questions.size(); ++i) {
      QJsonObject q = questions[i].toObject();
      q.insert("_id", QString("d%1").arg(i).repeated(12));
      questions[i] = q;
    }
    QImage bars(640, 360, QImage::Format_RGB32);
    const QColor colours[] = {Qt::white,   Qt::yellow, Qt::cyan, Qt::green,
                              Qt::magenta, Qt::red,    Qt::blue, Qt::black};
    for (int x = 0; x < bars.width(); ++x)
      for (int y = 0; y < bars.height(); ++y) bars.setPixelColor(x, y, colours[x / 80]);
    QVERIFY(bars.save(Course() + "/data/exam-bars.png"));
    QVERIFY(bars.save(Course() + "/data/cover.png"));  // 16:9, like the demo's cover
    const QJsonObject demo =
        Named(Exam(Id("dd"), 75, 5, 1, false, questions, true), QStringLiteral("Quick check"));

    // The demo's course in the library, for its row in the course list.
    QFile manifest(QStringLiteral(TOVIMAR_SOURCE_DIR "/demo/manifest.json"));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    const QJsonObject tour =
        QJsonDocument::fromJson(manifest.readAll()).object().value("courses")[0].toObject();
    QSqlQuery row;
    row.prepare(QStringLiteral("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, ?, ?)"));
    row.addBindValue(Lid);
    row.addBindValue(Cid);
    row.addBindValue(
        QJsonDocument(QJsonObject{{"name", tour.value("name")}, {"desc", tour.value("desc")}})
            .toJson(QJsonDocument::Compact));
    row.addBindValue(Course());
    QVERIFY(row.exec());
    const auto forget = qScopeGuard([this] {
      QSqlQuery().exec(QStringLiteral("DELETE FROM courses"));
      win->side->Home();
    });

    const auto shoot = [&](const QString& name) {
      QTest::qWait(300);
      QVERIFY(win->grab().save(folder + "/" + name + ".png"));
    };
    for (const QString& language : {QStringLiteral("English"), QStringLiteral("Farsi")}) {
      Language(language);
      QSqlQuery().exec(QStringLiteral("DELETE FROM metas"));  // no retake wait left over
      win->side->Home();
      const QString l = language.left(2).toLower() + "-";
      win->resize(900, 600);
      items.push_back(std::make_unique<WExam>(1, demo, nullptr, nullptr, false,
                                              Course() + QStringLiteral("/data")));
      MExam* view = Open(items.back().get());
      shoot(l + "demo-exam-head");
      Begin();
      view->questions[0]->group->button(0)->click();
      view->questions[1]->group->button(2)->click();
      shoot(l + "demo-exam-options");
      view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
      shoot(l + "demo-exam-bottom");
      QTest::mouseClick(view->end, Qt::LeftButton);
      view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
      shoot(l + "demo-exam-result-retake");

      win->resize(1100, 760);
      view = Open(Make("picture", true));
      Begin();
      view->questions[0]->group->button(0)->click();
      shoot(l + "persian-exam");

      QFile welcome(QStringLiteral(TOVIMAR_SOURCE_DIR "/demo/texts/welcome.html"));
      QVERIFY(welcome.open(QIODevice::ReadOnly));
      const QString pic = Course() + "/data/q.png";
      const QJsonObject entry{{"_id", Id("aa")}, {"type", "txt"}, {"stat", 1}, {"name", "Welcome"}};
      WText english(1, entry, nullptr, nullptr,
                    QString::fromUtf8(welcome.readAll()).replace("/img/", Course() + "/data/"));
      EndExam(win.get());
      win->Start(&english);
      shoot(l + "text-english");
      win->Stop(false, false);
      const QJsonObject persian{
          {"_id", Id("ac")}, {"type", "txt"}, {"stat", 1}, {"name", "خواندنی"}};
      WText reading(1, persian, nullptr, nullptr,
                    QString("<p>متن فارسی با <b>تصویر</b> و <a href='https://e.test/'>پیوند</a>."
                            "<br> <img src='%1'></p><p>English text follows.<br><img src='%1'>"
                            "<img src='%1'></p><p>پایان</p>")
                        .arg(pic));
      win->Start(&reading);
      shoot(l + "text-persian");
      win->Stop(false, false);

      win->resize(1000, 560);
      win->view->image->folder = QDir(Course() + "/data");
      win->view->HideAll();
      win->view->image->Show(QStringLiteral("cover.png"));
      shoot(l + "course-picture");
      win->view->image->hide();
    }
    Language("Farsi");
    win->resize(1000, 700);
  }

  // A text item's title stands as the course names it, not in the lower case of its search
  // key.
  void textTitle() {
    const QJsonObject entry{
        {"_id", Id("ab")}, {"type", "txt"}, {"stat", 1}, {"name", "Reading Notes"}};
    WText text(1, entry, nullptr, nullptr, QStringLiteral("<p>Body.</p>"));
    win->Start(&text);
    QVERIFY(win->view->text->isVisible());
    QCOMPARE(win->view->text->document()->begin().text(), QStringLiteral("Reading Notes"));
    win->Stop(false, false);
  }

  // An exam item deleted with its course and a new one made at the same address: the new
  // exam gets a page of its own.
  void newExamAtOldAddress() {
    alignas(WExam) unsigned char storage[sizeof(WExam)];
    auto* a = new (storage) WExam(1, Exams().value("online fail"), nullptr, nullptr);
    Open(a);
    QCOMPARE(View()->questions.size(), 3);
    win->Stop(false, false);
    a->~WExam();
    auto* b = new (storage) WExam(1, Exams().value("two"), nullptr, nullptr);
    QCOMPARE(static_cast<void*>(b), static_cast<void*>(storage));
    Open(b);
    QCOMPARE(View()->questions.size(), 1);
    QCOMPARE(View()->exam.data(), b);
    win->Stop(false, false);
    b->~WExam();
    QVERIFY(View()->exam.isNull());
  }

  // A passed exam whose "_id" is written in capitals is recorded exactly so, and the
  // course model finds it passed when the course is built again from the stored data.
  void passedIdAsGiven() {
    WExam* exam = Make("upper");
    Open(exam);
    Begin();
    Answer({0, 0, 0});
    const QString id = QStringLiteral("ABCDEF0123456789ABCDEF01");
    QCOMPARE(win->session->userData().value("exams").toArray(), QJsonArray{id});
    const QJsonObject stored = QJsonDocument::fromJson(StoredUser().toUtf8()).object();
    QCOMPARE(stored.value("exams").toArray(), QJsonArray{id});
    // The course built again from the stored user data finds the exam passed.
    SCourse pane;
    pane.Course(QDir(Course()), QJsonObject{{"name", "Course"}}, QJsonArray{Exams().value("upper")},
                stored);
    const QList<WExam*> built = pane.findChildren<WExam*>();
    QCOMPARE(built.size(), 1);
    QVERIFY(built.first()->passed);
  }

  // j = (r x (i + 1)) >> 32 in 64 bits, for i = 3, 2, 1.
  void shuffle_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<quint32>>("random");
    QTest::addColumn<QVector<int>>("places");
    QTest::newRow("all zero") << 4 << QList<quint32>{0} << QVector<int>{1, 2, 3, 0};
    QTest::newRow("largest values keep every place (no 32-bit wrap)")
        << 4 << QList<quint32>{0xFFFFFFFFu} << QVector<int>{0, 1, 2, 3};
    QTest::newRow("halves") << 4 << QList<quint32>{0x80000000u} << QVector<int>{0, 3, 1, 2};
    QTest::newRow("two options both in the second row")
        << 2 << QList<quint32>{0x40000000u, 0, 0xFFFFFFFFu} << QVector<int>{2, 3, 0, 1};
    QTest::newRow("six options: six places")
        << 6 << QList<quint32>{0xFFFFFFFFu} << QVector<int>{0, 1, 2, 3, 4, 5};
  }
  void shuffle() {
    QFETCH(int, count);
    QFETCH(QList<quint32>, random);
    QFETCH(QVector<int>, places);
    QCOMPARE(ExamRules::Shuffle(count, Sequence(random)), places);
  }

  void score_data() {
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("score");
    QTest::newRow("no questions") << 0 << 0 << 0;
    QTest::newRow("none right") << 0 << 5 << 0;
    QTest::newRow("half") << 1 << 2 << 50;
    QTest::newRow("two of three rounds up") << 2 << 3 << 67;
    QTest::newRow("one of three rounds down") << 1 << 3 << 33;
    QTest::newRow("one of eight, a half rounds away") << 1 << 8 << 13;
    QTest::newRow("all") << 7 << 7 << 100;
  }
  void score() {
    QFETCH(int, correct);
    QFETCH(int, count);
    QFETCH(int, score);
    QCOMPARE(ExamRules::Score(correct, count), score);
  }

  void record_data() {
    QTest::addColumn<QList<ExamRules::Answer>>("answers");
    QTest::addColumn<QByteArray>("record");
    const QByteArray exam = Hex("e0e1e2e3e4e5e6e7e8e9eaeb");
    const QByteArray q1 = Hex("a0a1a2a3a4a5a6a7a8a9aaab");
    const QByteArray q2 = Hex("b0b1b2b3b4b5b6b7b8b9babb");
    QTest::newRow("nothing answered") << QList<ExamRules::Answer>{} << exam + Hex("00");
    QTest::newRow("one right, one wrong") << QList<ExamRules::Answer>{{q1, 0}, {q2, 3}}
                                          << exam + Hex("01") + q1 + Hex("00") + q2 + Hex("03");
    QTest::newRow("short question id is padded")
        << QList<ExamRules::Answer>{{Hex("a0a1"), 0}, {q2, 1}}
        << exam + Hex("01") + Hex("a0a1") + QByteArray(10, '\0') + Hex("00") + q2 + Hex("01");
    QTest::newRow("long question id is cut")
        << QList<ExamRules::Answer>{{q1 + Hex("ffff"), 2}} << exam + Hex("00") + q1 + Hex("02");
  }
  void record() {
    QFETCH(QList<ExamRules::Answer>, answers);
    QFETCH(QByteArray, record);
    QCOMPARE(ExamRules::Record(Hex("e0e1e2e3e4e5e6e7e8e9eaeb"), answers).toHex(), record.toHex());
  }

  // The count byte is a signed byte: 200 right answers read 127, not -56.
  void recordCountNeverOverflows() {
    QList<ExamRules::Answer> answers;
    for (int i = 0; i < 200; ++i) answers.append({QByteArray(12, char(i)), 0});
    const QByteArray r = ExamRules::Record(QByteArray(12, 'e'), answers);
    QCOMPARE(r.size(), 12 + 1 + 200 * 13);
    QCOMPARE(int(qint8(r.at(12))), 127);
  }

  void waitText_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("30 minutes") << 30 << QStringLiteral("30 دقیقه");
    QTest::newRow("60 minutes stay minutes") << 60 << QStringLiteral("60 دقیقه");
    QTest::newRow("90 minutes: 1.5 hours rounds to 2") << 90 << QStringLiteral("2 ساعت");
    QTest::newRow("a day in hours") << 1440 << QStringLiteral("24 ساعت");
    QTest::newRow("above a day") << 1441 << QStringLiteral("1 روز");
    QTest::newRow("a day and a half") << 2160 << QStringLiteral("2 روز");
  }
  void waitText() {
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(ExamRules::WaitText(minutes), text);
  }

  void countdowns_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("retake");
    QTest::addColumn<QString>("clock");
    QTest::newRow("3600") << 3600 << "1:0:0"
                          << "01:00:00";
    QTest::newRow("60") << 60 << "1:0"
                        << "00:01:00";
    QTest::newRow("59") << 59 << "59"
                        << "00:00:59";
    QTest::newRow("3725") << 3725 << "1:2:5"
                          << "01:02:05";
    QTest::newRow("a day") << 86400 << "1d/0:0:0"
                           << "24:00:00";
    QTest::newRow("a day, an hour, a minute, a second") << 90061 << "1d/1:1:1"
                                                        << "25:01:01";
    QTest::newRow("0") << 0 << "0"
                       << "00:00:00";
  }
  void countdowns() {
    QFETCH(int, seconds);
    QFETCH(QString, retake);
    QFETCH(QString, clock);
    QCOMPARE(ExamRules::Countdown(seconds), retake);
    QCOMPARE(ExamRules::Clock(seconds), clock);
  }

  // The stored moment after an x-wait lies so that it plus the wait is x-wait ahead.
  void retakeTimes() {
    const qint64 now = 1765000000;
    QCOMPARE(ExamRules::RetakeLeft(now - 600, 90, now), qint64(90 * 60 - 600));
    QCOMPARE(ExamRules::RetakeLeft(now - 90 * 60, 90, now), qint64(0));
    QCOMPARE(ExamRules::RetakeLeft(now, 0, now), qint64(0));
    const qint64 at = ExamRules::FailedAtFor(1200, 90, now);
    QCOMPARE(ExamRules::RetakeLeft(at, 90, now), qint64(1200));
  }
};

int main(int argc, char* argv[]) {
  TestEnv testEnv;
  env = &testEnv;
  TestServer testServer;
  server = &testServer;
  QApplication app(argc, argv);
  if (!testServer.Serve(WritePublisher(), Publisher)) return 1;
  PrepareShell(app);
  Startup::Fonts();
  qRegisterMetaType<QNetworkReply*>();
  // These tests are a Farsi user's, as the view's texts were Persian before they had
  // catalogues; the texts test switches languages.
  Startup startup;
  shell = &startup;
  Language("Farsi");
  TstExam test;
  return testEnv.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_exam.moc"
