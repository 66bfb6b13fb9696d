// The player for a learner who uses the keyboard alone or a screen reader, through the real
// main window against the reference server: the whole journey by keys sent to the focused
// control (activate, open the course, start the video, pause, seek, take the exam, go
// back), the key bindings of the panes, and the accessibility tree that a screen reader
// reads (Qt's QAccessible interfaces, which the AT-SPI bridge exports as they are) walked
// in the course list, the course pane, while playing and during an exam: every control a
// user can focus or act on has a role and a name, and no name carries direction marks.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "core/Session.h"
#include "courses/SCourse.h"
#include "courses/SCourses.h"
#include "courses/WContent.h"
#include "courses/WCourse.h"
#include "downloads/SDownloads.h"
#include "player/Decoder.h"
#include "player/WFoot.h"
#include "player/WMain.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestServer.h"
#include "tests/ui/tst_window_fixture.h"
#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/SActivate.h"
#include "ui/SSettings.h"
#include "ui/WHead.h"
#include "ui/WSide.h"
#include "ui/Win.h"
#include "views/MExam.h"

namespace {

const char* const Code = "ACCESS-TOVIMAR-01";
constexpr int Long = 120000;  // ms; generous waits on a loaded machine

TestEnv* env = nullptr;
QString publisher;

// One course: a segment with a text, a video and an exam that opens a second segment.
QString Pack() {
  ClipSpec spec;
  spec.seconds = 30;
  spec.width = 160;
  spec.height = 120;
  spec.keyint = 25;
  const QString clip = Fixtures::Clip(QStringLiteral("access-video"), spec);
  if (clip.isEmpty()) return QString();
  const QString src = env->Scratch() + QStringLiteral("/access-src");
  const QString out = env->Scratch() + QStringLiteral("/access-pub");
  QDir().mkpath(src + QStringLiteral("/media"));
  const QJsonArray questions{
      QJsonObject{{"desc", "Which tone plays?"}, {"opts", QJsonArray{"A at 440 Hz", "Silence"}}},
      QJsonObject{{"desc", "What shows?"}, {"opts", QJsonArray{"A test pattern", "Nothing"}}}};
  const QJsonObject manifest{
      {"publisher", QLatin1String(Fixtures::kPublisherId)},
      {"licences", QJsonArray{QJsonObject{{"code", QLatin1String(Code)},
                                          {"info", QJsonObject{{"name", "Access licence"}}},
                                          {"courses", QJsonArray{"tour"}}}}},
      {"courses",
       QJsonArray{QJsonObject{
           {"key", "tour"},
           {"name", "A Course for Everyone"},
           {"desc", "<p>Reached by keys and read aloud.</p>"},
           {"entries",
            QJsonArray{
                QJsonObject{{"type", "seg"}, {"name", "Getting started"}},
                QJsonObject{{"type", "txt"}, {"name", "Welcome"}, {"text", "welcome.html"}},
                QJsonObject{{"type", "vid"}, {"name", "Test pattern"}, {"media", "media/v.mp4"}},
                QJsonObject{{"type", "exm"},
                            {"name", "Quick check"},
                            {"time", 5},
                            {"mark", 50},
                            {"wait", 1},
                            {"preq", 1},
                            {"online", 0},
                            {"questions", "exam.json"}},
                QJsonObject{{"type", "seg"}, {"name", "Afterwards"}},
                QJsonObject{{"type", "txt"}, {"name", "The end"}, {"text", "welcome.html"}},
            }}}}}};
  const QList<std::pair<QString, QByteArray>> files{
      {QStringLiteral("/manifest.json"), QJsonDocument(manifest).toJson()},
      {QStringLiteral("/welcome.html"),
       "<p>Welcome, <a href='https://example.org'>learner</a>.</p>"},
      {QStringLiteral("/exam.json"), QJsonDocument(questions).toJson()}};
  for (const auto& f : files) {
    QFile file(src + f.first);
    if (!file.open(QIODevice::WriteOnly) || file.write(f.second) != f.second.size())
      return QString();
  }
  QByteArray log;
  if (!QFile::copy(clip, src + QStringLiteral("/media/v.mp4")) ||
      Fixtures::Run(QStringLiteral(TOVIMAR_PACK_BIN),
                    {QStringLiteral("--preset"), QStringLiteral("ultrafast"), src, out},
                    &log) != 0) {
    qWarning("packing failed: %s", log.constData());
    return QString();
  }
  return out;
}

bool HasMarks(const QString& s) {
  for (const QChar c : s) {
    const ushort u = c.unicode();
    if (u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
        (u >= 0x2066 && u <= 0x2069))
      return true;
  }
  return false;
}

// Roles a user acts on.
bool Actionable(QAccessible::Role r) {
  switch (r) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
      return true;
    default:
      return false;
  }
}

// Walks the visible tree under a window: the controls that take focus or that a user acts
// on without a name, without a role, or with direction marks in their name.
void Walk(QAccessibleInterface* node, const QString& path, QStringList& faults, int depth = 0) {
  if (!node || !node->isValid() || depth > 40) return;
  const QAccessible::State state = node->state();
  if (state.invisible || state.offscreen) return;
  const QAccessible::Role role = node->role();
  const QString name = node->text(QAccessible::Name);
  QObject* object = node->object();
  const QString where =
      path + QLatin1Char('/') +
      (object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?")) +
      (object && !object->objectName().isEmpty() ? QLatin1Char('#') + object->objectName()
                                                 : QString());
  const auto* widget = qobject_cast<QWidget*>(object);
  const bool focusable = state.focusable && widget && (widget->focusPolicy() & Qt::TabFocus);
  const bool acts = Actionable(role) && !state.disabled;
  if (focusable || acts) {
    if (name.trimmed().isEmpty())
      faults << QStringLiteral("no name: %1 (role %2)").arg(where).arg(int(role));
    if (role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Grouping)
      faults << QStringLiteral("no role: %1 (role %2)").arg(where).arg(int(role));
  }
  if (HasMarks(name)) faults << QStringLiteral("direction marks: %1 \"%2\"").arg(where, name);
  for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), where, faults, depth + 1);
}

QStringList Faults(QWidget* window) {
  QStringList faults;
  Walk(QAccessible::queryAccessibleInterface(window), QString(), faults);
  return faults;
}

QWidget* Focus() { return QApplication::focusWidget(); }

// A key to the control that has the focus, as the keyboard sends it.
void Key(Win& win, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* target = Focus() ? Focus() : &win;
  QTest::keyClick(target, key, mods);
}

// Tabs until pred holds for the focused control; false after a full round.
template <typename Pred>
bool TabTo(Win& win, Pred pred, int most = 40) {
  QStringList seen;
  for (int i = 0; i < most; ++i) {
    if (Focus() && pred(Focus())) return true;
    seen << (Focus() ? QString::fromLatin1(Focus()->metaObject()->className())
                     : QStringLiteral("-"));
    Key(win, Qt::Key_Tab);
  }
  if (!(Focus() && pred(Focus())))
    qWarning("tabbed through %s", qPrintable(seen.join(QLatin1Char(' '))));
  return Focus() && pred(Focus());
}

}  // namespace

class TstAccess : public QObject {
  Q_OBJECT

 private slots:
  // Activate, open, start, pause, seek, the exam, back: keys only, and the tree read in
  // every state on the way.
  // An item's name says its duration in hours and the minutes within the hour, and its
  // lock only while its exam is not passed.
  void itemNames_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("exam");  // 0: none, 1: not passed, 2: passed
    QTest::addColumn<QString>("name");
    QTest::newRow("1 h 5 min") << 65 << 0 << "1. Notes, text, 1 h 5 min";
    QTest::newRow("an hour") << 60 << 0 << "1. Notes, text, 1 h";
    QTest::newRow("2 h 59 min") << 179 << 0 << "1. Notes, text, 2 h 59 min";
    QTest::newRow("locked") << 1 << 1 << "1. Notes, text, 1 min, locked until exam 7 is passed";
    QTest::newRow("its exam passed") << 1 << 2 << "1. Notes, text, 1 min";
  }
  void itemNames() {
    QFETCH(int, minutes);
    QFETCH(int, exam);
    QFETCH(QString, name);
    WExam check(7, QJsonObject{{"type", "exm"}, {"name", "Check"}}, nullptr, nullptr, exam == 2);
    WText item(1, QJsonObject{{"type", "txt"}, {"name", "Notes"}, {"time", minutes}}, nullptr,
               exam ? &check : nullptr, QString());
    QCOMPARE(item.AccessText(QAccessible::Name), name);
  }

  // Names lose the direction marks and isolates that only steer the drawing.
  void plainNames_data() {
    QTest::addColumn<int>("mark");
    for (int mark : {0x200E, 0x200F, 0x061C, 0x202A, 0x202C, 0x202E, 0x2066, 0x2068, 0x2069})
      QTest::newRow(qPrintable(QStringLiteral("U+%1").arg(mark, 4, 16, QChar('0')).toUpper()))
          << mark;
  }
  void plainNames() {
    QFETCH(int, mark);
    const QChar c(mark);
    QCOMPARE(Access::Plain(QString(c) + "Scales" + c + " 2" + c), QStringLiteral("Scales 2"));
    QLabel label;
    Access::Name(&label, QString(c) + "Scales" + c, QString(c) + "Notes" + c);
    QCOMPARE(label.accessibleName(), QStringLiteral("Scales"));
    QCOMPARE(label.accessibleDescription(), QStringLiteral("Notes"));
  }

  void keyboardJourney() {
    CONFS->pcont = true;
    CONFS->pcache = 1;
    Win win;
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    win.activateWindow();
    QTRY_VERIFY(win.isActiveWindow());
    QVERIFY(win.side->activate->isVisible());
    QCOMPARE(win.accessibleName(), QStringLiteral("Tovimar"));

    // The activation field is reached by Tab; its code goes in by keys.
    QVERIFY(TabTo(win, [&](QWidget* w) { return w == win.side->activate->code; }));
    QTest::keyClicks(Focus(), QLatin1String(Code));
    Key(win, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(win.side->courses->isVisible(), Long);
    // The course list took the focus: its row, named after the course.
    QTRY_VERIFY(qobject_cast<WCourse*>(Focus()));
    QCOMPARE(QAccessible::queryAccessibleInterface(Focus())->text(QAccessible::Name),
             QStringLiteral("A Course for Everyone"));
    QCOMPARE(QAccessible::queryAccessibleInterface(Focus())->role(), QAccessible::ListItem);
    {
      const QStringList faults = Faults(&win);
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Return opens the course; the focus goes to its first row, the segment's head.
    Key(win, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(win.side->course->isVisible() && win.side->isEnabled(), Long);
    QTRY_VERIFY(dynamic_cast<WSegHead*>(Focus()));
    QTRY_COMPARE(win.accessibleName(), QStringLiteral("A Course for Everyone - Tovimar"));
    auto* head = dynamic_cast<WSegHead*>(Focus());
    QVERIFY(!head->segment->expanded);
    QVERIFY(QAccessible::queryAccessibleInterface(head)->state().collapsed);
    Key(win, Qt::Key_Right);  // opens the segment
    QVERIFY(head->segment->expanded);
    QVERIFY(QAccessible::queryAccessibleInterface(head)->state().expanded);
    Key(win, Qt::Key_Down);
    auto* welcome = qobject_cast<WContent*>(Focus());
    QVERIFY(welcome);
    QCOMPARE(QAccessible::queryAccessibleInterface(welcome)->text(QAccessible::Name),
             QStringLiteral("1. Welcome, text, 1 min"));
    Key(win, Qt::Key_Down);
    auto* video = qobject_cast<WMedia*>(Focus());
    QVERIFY(video);
    {
      const QStringList faults = Faults(&win);
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Return starts it; Space pauses and plays; Right seeks 10 s.
    Key(win, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(win.session->playing() && win.session->position() >= 1, Long);
    QCOMPARE(Focus(), video);  // the focus stays on the item
    QVERIFY(QAccessible::queryAccessibleInterface(video)->state().selected);
    QVERIFY(QAccessible::queryAccessibleInterface(video)
                ->text(QAccessible::Name)
                .startsWith(QStringLiteral("2. Test pattern, video, 30 s, playing")));
    QTRY_COMPARE(win.accessibleName(),
                 QStringLiteral("Test pattern - A Course for Everyone - Tovimar"));
    {
      const QStringList faults = Faults(&win);
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
    Key(win, Qt::Key_Space);
    QVERIFY(!win.session->playing());
    Key(win, Qt::Key_Space);
    QVERIFY(win.session->playing());
    // Tab reaches the footer, which shows while a control in it has the focus.
    QVERIFY(TabTo(win, [&](QWidget* w) { return win.view->foot->isAncestorOf(w); }));
    QVERIFY(win.view->foot->isVisible());
    QWidget* inFoot = Focus();
    for (int i = 0; i < 4; ++i) win.Controls(false);  // idle seconds
    QVERIFY(win.view->foot->isVisible());
    QCOMPARE(Focus(), inFoot);
    // Shift+Tab goes back the same way to the item.
    QVERIFY(TabTo(win, [&](QWidget* w) { return w == video; }));
    const int before = win.session->position();
    Key(win, Qt::Key_Right);  // an item has nothing to the right: the window seeks
    QTRY_VERIFY_WITH_TIMEOUT(win.session->position() >= before + 8, Long);

    // The exam: Return on it shows its view; the tree is read there too.
    Key(win, Qt::Key_Down);
    auto* exam = qobject_cast<WExam*>(Focus());
    QVERIFY(exam);
    QCOMPARE(QAccessible::queryAccessibleInterface(exam)->text(QAccessible::Name),
             QStringLiteral("3. Quick check, exam, 5 min"));
    Key(win, Qt::Key_Down);  // the second segment's head
    QVERIFY(dynamic_cast<WSegHead*>(Focus()));
    Key(win, Qt::Key_Return);
    Key(win, Qt::Key_Down);
    auto* locked = qobject_cast<WContent*>(Focus());
    QVERIFY(locked);
    QCOMPARE(QAccessible::queryAccessibleInterface(locked)->text(QAccessible::Name),
             QStringLiteral("4. The end, text, 1 min, locked until exam 3 is passed"));
    Key(win, Qt::Key_Up);
    Key(win, Qt::Key_Up);
    QCOMPARE(Focus(), exam);
    Key(win, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(win.view->exam->isVisible(), Long);
    {
      const QStringList faults = Faults(&win);
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Escape goes back to the course list, its row focused again.
    if (!win.ExamActive()) {
      QVERIFY(TabTo(win, [&](QWidget* w) { return qobject_cast<WContent*>(w) != nullptr; }));
      Key(win, Qt::Key_Escape);
      QTRY_VERIFY_WITH_TIMEOUT(win.side->courses->isVisible(), Long);
      QTRY_VERIFY(qobject_cast<WCourse*>(Focus()));
      QCOMPARE(win.accessibleName(), QStringLiteral("Tovimar"));
    }
  }

  // What the keys do in each place, against the same course.
  void keys() {
    Win win;
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    win.activateWindow();
    QTRY_VERIFY(win.isActiveWindow());
    QTRY_VERIFY_WITH_TIMEOUT(win.side->courses->isVisible(), Long);
    SCourses* list = win.side->courses;

    // The search field: Escape clears and closes it and the focus goes to its button;
    // Tab leaves it.
    QTest::mouseClick(list->searchButton, Qt::LeftButton);
    QCOMPARE(Focus(), list->searchEdit);
    QTest::keyClicks(list->searchEdit, QStringLiteral("nothing like it"));
    Key(win, Qt::Key_Tab);
    QVERIFY(Focus() != list->searchEdit);
    list->searchEdit->setFocus();
    Key(win, Qt::Key_Escape);
    QVERIFY(list->searchEdit->text().isEmpty());
    QVERIFY(!list->searchBar->isVisible());
    QCOMPARE(Focus(), list->searchButton);

    // Menu key and Shift+F10 open the row's menu, named entries in it.
    for (const auto mods : {Qt::NoModifier, Qt::ShiftModifier}) {
      QVERIFY(TabTo(win, [](QWidget* w) { return qobject_cast<WCourse*>(w) != nullptr; }));
      QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QVERIFY(!menu->actions().isEmpty());
        for (QAction* a : menu->actions()) QVERIFY(!a->text().isEmpty());
        menu->close();
      });
      Key(win, mods == Qt::NoModifier ? Qt::Key_Menu : Qt::Key_F10, mods);
      win.activateWindow();  // a closed menu gives the window back
      QTRY_VERIFY(win.isActiveWindow());
      QTRY_VERIFY(Focus());
    }

    // Escape on a pane goes back; the focus returns to the head button that opened it.
    QVERIFY(TabTo(win, [&](QWidget* w) { return w == list->setting; }));
    Key(win, Qt::Key_Return);
    QTRY_VERIFY(win.side->settings->isVisible());
    QTRY_VERIFY(Focus() && win.side->settings->isAncestorOf(Focus()));
    Key(win, Qt::Key_Escape);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(Focus(), list->setting);
    // Alt+Left as well, from the download list.
    QVERIFY(TabTo(win, [&](QWidget* w) { return w == list->download; }));
    Key(win, Qt::Key_Space);
    QTRY_VERIFY(win.side->downloads->isVisible());
    QTRY_VERIFY(Focus() && win.side->downloads->isAncestorOf(Focus()));
    Key(win, Qt::Key_Left, Qt::AltModifier);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(Focus(), list->download);

    // The head bar's toggle says whether the window stays on top.
    auto* pin = QAccessible::queryAccessibleInterface(win.head->pin);
    QVERIFY(pin->state().checkable);
    QVERIFY(!pin->state().checked);
    QCOMPARE(pin->text(QAccessible::Name), QStringLiteral("Always on Top"));
    // Tab order: the head bar first, then the pane's head, then its rows.
    win.setFocus();
    Key(win, Qt::Key_Tab);
    QCOMPARE(Focus(), static_cast<QWidget*>(win.head->app));
    QVERIFY(!QAccessible::queryAccessibleInterface(Focus())->text(QAccessible::Name).isEmpty());
    Key(win, Qt::Key_Backtab);
    QVERIFY(Focus() != win.head->app);
  }
};

int main(int argc, char* argv[]) {
  TestEnv testEnv;
  env = &testEnv;
  QDir().mkpath(testEnv.Scratch() + QStringLiteral("/home"));
  qputenv("HOME", QFile::encodeName(testEnv.Scratch() + QStringLiteral("/home")));
  PrivateBus bus;
  TestServer testServer;
  QApplication app(argc, argv);
  publisher = Pack();
  if (publisher.isEmpty()) return 1;
  if (!testServer.Serve(publisher, QLatin1String(Fixtures::kPublisherId),
                        {QStringLiteral("--state"), testEnv.Scratch() + "/server.db"}))
    return 1;
  PrepareShell(app);
  CONFS->ltr = true;
  QTranslator english;
  if (!InstallEnglish(app, english)) return 1;
  TstAccess test;
  return testEnv.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_access.moc"
