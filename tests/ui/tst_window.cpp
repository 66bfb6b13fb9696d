// The main window under real widgets: layout breakpoint, side panel, the key, wheel,
// mouse and window-state rules, closing, the side panel's navigation and search delay,
// and the display-sleep assertion over a private session bus.
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSlider>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <csignal>
#include <cstdio>
#include <memory>

#include "core/Session.h"
#include "downloads/SDownloads.h"
#include "player/Decoder.h"
#include "player/Player.h"
#include "player/WMain.h"
#include "tests/harness/TestEnv.h"
#include "tests/ui/tst_window_fixture.h"
#include "tests/views/ExamRun.h"
#include "ui/BButton.h"
#include "ui/MError.h"
#include "ui/SActivate.h"
#include "ui/SSettings.h"
#include "ui/WHead.h"
#include "ui/WLoad.h"
#include "ui/WSPane.h"
#include "ui/WSide.h"
#include "ui/Win.h"

namespace {

// Records what the pane was asked to search for, and when.
class RecordingPane : public WSPane {
 public:
  // Grows together with times: entry n of both lists belongs to the same search.
  QStringList queries;
  // Started by searchDelay just before typing. The other tests leave it stopped and do not look at
  // times.
  QElapsedTimer clock;
  QList<qint64> times;  // clock milliseconds of each search

 protected:
  // Replaces the real search, so the tests see when the pane asks for one without needing a course
  // list behind it.
  void Search(const QString& query) override {
    queries << query;
    times << clock.elapsed();
  }
};

// The screensaver service on the session bus: answers Inhibit with increasing cookies and
// records every call. Lives on its own thread, because the window calls it blocking.
class SaverService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  // Returns a copy made under the lock, so the test can compare it while the service's thread adds
  // further calls.
  QStringList Calls() {
    QMutexLocker lock(&mutex);
    return calls;
  }
  void Clear() {
    QMutexLocker lock(&mutex);
    calls.clear();
  }

 public slots:
  // Runs on the service's thread. The cookie is raised before it is returned, so the first caller
  // gets 41 and the second 42.
  uint Inhibit(const QString& application, const QString& reason) {
    QMutexLocker lock(&mutex);
    calls << QStringLiteral("Inhibit %1 %2").arg(application, reason);
    return ++cookie;
  }
  // Records the cookie it was given, which shows whether the window hands back the one from its
  // latest Inhibit.
  void UnInhibit(uint c) {
    QMutexLocker lock(&mutex);
    calls << QStringLiteral("UnInhibit %1").arg(c);
  }

 private:
  QMutex mutex;  // guards calls and cookie
  QStringList calls;
  // Starts away from zero, so a cookie that was never stored by the window stands out in the
  // recorded calls.
  uint cookie = 40;
};

}  // namespace

class TstWindow : public QObject {
  Q_OBJECT

  std::unique_ptr<Win> win;

  // Waits because the window system may apply the size later. A failed wait returns from this
  // helper alone and the calling test runs on, but the failure is still recorded.
  void Resize(int width) {
    win->resize(width, 600);
    QTRY_COMPARE(win->width(), width);
  }

 private slots:
  // Runs before each data row, so every row gets a new window. The settings in CONFS and the
  // database are shared by all rows, which is why tests set the values they depend on.
  void init() {
    win = std::make_unique<Win>();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
  }
  // Also runs after a failed test, so no window is left over for the next row.
  void cleanup() { win.reset(); }

  void layout_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("narrow");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // This row and the next pin the breakpoint: 650 still puts the panel in row 1 below the
    // player, 651 puts it in column 1 beside it.
    QTest::newRow("650 is narrow: panel below") << 650 << 1 << 1 << 0;
    QTest::newRow("651 is wide: panel beside") << 651 << 0 << 0 << 1;
    QTest::newRow("minimum width") << 352 << 1 << 1 << 0;
    QTest::newRow("large") << 1600 << 0 << 0 << 1;
  }
  void layout() {
    QFETCH(int, width);
    QFETCH(int, narrow);
    QFETCH(int, row);
    QFETCH(int, column);
    // Go through the other layout first, so that the switch itself is exercised.
    Resize(narrow ? 1000 : 500);
    Resize(width);
    QCOMPARE(win->narrow, narrow);
    int r, c, rs, cs;
    // Asks the grid for the panel's cell, which tells a real change of layout from a mere change
    // of size.
    win->grid->getItemPosition(win->grid->indexOf(win->side), &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    if (narrow) {
      // Geometry follows once the layout has run, so it is polled, while the cell above changes
      // with the resize itself.
      QTRY_COMPARE(win->side->width(), width);
      QTRY_VERIFY(win->side->y() > win->view->geometry().bottom());
    } else {
      QTRY_COMPARE(win->side->width(), 350);
      // QRect::right() is the last column inside the view. In a window 1600 wide the panel starts
      // at 1250; the view then ends at 1248 and column 1249 is the gap.
      QTRY_COMPARE(win->side->x(), win->view->geometry().right() + 2);  // 1 pixel of spacing
      QCOMPARE(win->side->height(), win->height());
    }
    QCOMPARE(win->grip->geometry().bottomRight(), win->rect().bottomRight());
  }

  // The logo fills the player view and the head bar spans its top, from the first show on.
  void playerViewParts_data() {
    QTest::addColumn<int>("width");  // 0: as built
    QTest::newRow("as built") << 0;
    QTest::newRow("narrow") << 500;
    QTest::newRow("wide") << 1200;
  }
  void playerViewParts() {
    QFETCH(int, width);
    if (width) Resize(width);
    // The logo is polled first. Once it fills the view the layout has settled, and the head bar
    // can be checked without waiting.
    QTRY_COMPARE(win->view->logo->geometry(), win->view->rect());
    QCOMPARE(win->head->geometry(), QRect(0, 0, win->view->width(), 70));
    QVERIFY(win->view->logo->isVisible());
    QVERIFY(win->head->isVisible());
  }

  void sidePanel() {
    QVERIFY(win->side->isVisible());
    win->SideTog();
    // isHidden() tells whether the panel itself was hidden, which is the state that must survive
    // the layout switch below.
    QVERIFY(win->side->isHidden());
    QTRY_COMPARE(win->view->width(), win->width());  // the player takes the whole width
    // 600 is below the breakpoint, so the grid is rearranged while the panel is hidden. Placing it
    // in its new cell must not show it.
    Resize(600);
    QVERIFY(win->side->isHidden());  // the layout switch keeps the panel's state
    win->SideTog();
    QTRY_VERIFY(win->side->isVisible());
    // When shown again it must appear in the place for the narrow layout, not where it was when it
    // was hidden.
    QVERIFY(win->side->y() > win->view->geometry().bottom());
  }

  void keys_data() {
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("fullAfter");
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("rate");
    QTest::newRow("Escape in a normal window") << false << int(Qt::Key_Escape) << false << 50 << 5;
    QTest::newRow("Escape in full screen") << true << int(Qt::Key_Escape) << false << 50 << 5;
    QTest::newRow("Return enters full screen") << false << int(Qt::Key_Return) << true << 50 << 5;
    QTest::newRow("Return leaves full screen") << true << int(Qt::Key_Return) << false << 50 << 5;
    QTest::newRow("Enter toggles too") << false << int(Qt::Key_Enter) << true << 50 << 5;
    QTest::newRow("Up raises the volume") << false << int(Qt::Key_Up) << false << 51 << 5;
    QTest::newRow("Down lowers the volume") << false << int(Qt::Key_Down) << false << 49 << 5;
    QTest::newRow("[ slows down") << false << int(Qt::Key_BracketLeft) << false << 50 << 4;
    QTest::newRow("] speeds up") << false << int(Qt::Key_BracketRight) << false << 50 << 6;
    QTest::newRow("Space with nothing open") << false << int(Qt::Key_Space) << false << 50 << 5;
    QTest::newRow("play key with nothing open")
        << false << int(Qt::Key_MediaPlay) << false << 50 << 5;
    QTest::newRow("Right with nothing open") << false << int(Qt::Key_Right) << false << 50 << 5;
    QTest::newRow("other keys do nothing") << true << int(Qt::Key_A) << true << 50 << 5;
  }
  void keys() {
    QFETCH(bool, full);
    QFETCH(int, key);
    QFETCH(bool, fullAfter);
    QFETCH(int, gain);
    QFETCH(int, rate);
    win->gainSlider->setValue(50);
    win->rateSlider->setValue(5);
    if (full) win->showFullScreen();
    QCOMPARE(win->isFullScreen(), full);
    QTest::keyClick(win.get(), Qt::Key(key));
    QCOMPARE(win->isFullScreen(), fullAfter);
    QCOMPARE(win->gainSlider->value(), gain);
    QCOMPARE(win->rateSlider->value(), rate);
    QCOMPARE(CONFS->pgain, gain);  // the sliders reach the playback settings
    QCOMPARE(CONFS->prate, rate);
    QVERIFY(!win->session->playing());
    QVERIFY(!win->decoder->State().playing);
    QVERIFY(!win->decoder->seekRequest);
  }

  // Keys typed in a pane's text field belong to the field, also the ones it does not use.
  void keysInTextFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("full");
    const QList<QPair<const char*, int>> keys = {
        {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter},   {"Up", Qt::Key_Up},
        {"Down", Qt::Key_Down},     {"Escape", Qt::Key_Escape}, {"Space", Qt::Key_Space},
        {"[", Qt::Key_BracketLeft}};
    for (const char* field : {"course list search", "course search", "activation code"})
      for (const auto& k : keys)
        for (bool full : {false, true})
          QTest::addRow("%s: %s%s", field, k.first, full ? " in full screen" : "")
              << QString::fromLatin1(field) << k.second << full;
  }
  void keysInTextFields() {
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(bool, full);
    WSide* s = win->side;
    QLineEdit* edit = nullptr;
    if (field == QLatin1String("activation code")) {
      s->Add();
      edit = s->activate->code;
    } else {
      WSPane* pane = s->courses;
      if (field == QLatin1String("course search")) {
        s->courses->hide();
        s->course->show();
        pane = s->course;
      }
      QTest::mouseClick(pane->searchButton, Qt::LeftButton);
      edit = pane->searchEdit;
    }
    if (full) win->showFullScreen();
    QTRY_COMPARE(win->isFullScreen(), full);
    edit->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(win->focusWidget(), static_cast<QWidget*>(edit));
    win->gainSlider->setValue(50);
    win->rateSlider->setValue(5);
    QTest::keyClick(edit, Qt::Key(key));
    QCOMPARE(win->isFullScreen(), full);
    QCOMPARE(win->gainSlider->value(), 50);
    QCOMPARE(win->rateSlider->value(), 5);
    QVERIFY(!win->session->playing());
    // Once the field has no focus the window takes the keys again.
    edit->clearFocus();
    win->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(win.get(), Qt::Key_Up);
    QCOMPARE(win->gainSlider->value(), 51);
  }

  void seek_data() {
    QTest::addColumn<int>("key");     // key, or 0 for a mouse button
    QTest::addColumn<int>("button");  // mouse button released on the window
    QTest::addColumn<int>("available");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<int>("flags");
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 200 << true << 1;
    // A step is ten seconds, so from 100 the target is 110. With 110 available the step is
    // allowed; with 109 in the next row it is refused.
    QTest::newRow("Right within the file") << int(Qt::Key_Right) << 0 << 110 << true << 16;
    QTest::newRow("Right past what is on disk") << int(Qt::Key_Right) << 0 << 109 << false << 0;
    QTest::newRow("back button") << 0 << int(Qt::BackButton) << 200 << true << 1;
    QTest::newRow("forward button") << 0 << int(Qt::ForwardButton) << 200 << true << 16;
    QTest::newRow("forward button past the end")
        << 0 << int(Qt::ForwardButton) << 105 << false << 0;
  }
  // Sets the decoder's fields directly and reads back the request, so the test needs no media
  // file.
  void seek() {
    QFETCH(int, key);
    QFETCH(int, button);
    QFETCH(int, available);
    QFETCH(bool, requested);
    QFETCH(int, flags);
    Decoder* d = win->decoder;
    // An opened item at second 100 (the decoder thread has no item to act on the request).
    d->opened = true;
    d->lastSecond = 100;
    d->maxAvailable = available;
    if (key) {
      QTest::keyClick(win.get(), Qt::Key(key));
    } else {
      // The mouse rows send a release without a press, since the step is made on release.
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::MouseButton(button),
                          Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(win.get(), &release);
    }
    QCOMPARE(bool(d->seekRequest), requested);
    if (requested) {
      // The flags also tell the direction: 1 goes with the step back to 90 and 16 with the step
      // forward to 110.
      QCOMPARE(int(d->seekTarget), flags == 1 ? 90 : 110);
      QCOMPARE(int(d->seekFlags), flags);
      // A second step while the first is pending is ignored.
      d->maxAvailable = 1000;
      // The forward rows show the rule: if this Left were accepted, the target would change from
      // 110 to 90. More is made available first, so that the limit cannot be the reason for the
      // refusal.
      QTest::keyClick(win.get(), Qt::Key_Left);
      QCOMPARE(int(d->seekTarget), flags == 1 ? 90 : 110);
    }
    // Takes back the pretended item and its request before cleanup destroys the window and its
    // decoder.
    d->seekRequest = false;
    d->opened = false;
  }

  void wheel_data() {
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<int>("gain");
    QTest::newRow("up") << QPoint(0, 120) << 51;
    // The size of the turn does not matter: a delta of 1 changes the volume by one, just as 120
    // does.
    QTest::newRow("smallest step up") << QPoint(0, 1) << 51;
    QTest::newRow("down") << QPoint(0, -120) << 49;
    // Only a positive vertical part raises the volume. A sideways turn has a vertical part of 0
    // and so counts as down.
    QTest::newRow("horizontal only lowers") << QPoint(120, 0) << 49;
  }
  void wheel() {
    QFETCH(QPoint, delta);
    QFETCH(int, gain);
    win->gainSlider->setValue(50);
    // The empty point is the pixel delta and the next argument the angle delta, which holds the
    // tested turn. The event goes to the player view and has to take effect from there.
    QWheelEvent e(QPointF(50, 50), win->view->mapToGlobal(QPoint(50, 50)), QPoint(), delta,
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(win->view, &e);
    QCOMPARE(win->gainSlider->value(), gain);
  }

  void headButtons_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("norm");
    QTest::addColumn<bool>("max");
    QTest::addColumn<bool>("full");
    const int normal = Qt::WindowNoState, maximised = Qt::WindowMaximized,
              full = Qt::WindowFullScreen;
    // The last three columns tell which buttons show afterwards. The one for the current state is
    // hidden: "max" when maximised, "full" in full screen, "norm" in a normal window.
    QTest::newRow("normal") << normal << QString() << normal << false << true << true;
    QTest::newRow("maximised") << maximised << QString() << maximised << true << false << true;
    QTest::newRow("full screen") << full << QString() << full << true << true << false;
    QTest::newRow("max clicked") << normal << "max" << maximised << true << false << true;
    QTest::newRow("full clicked") << normal << "full" << full << true << true << false;
    QTest::newRow("norm from maximised") << maximised << "norm" << normal << false << true << true;
    QTest::newRow("norm from full screen") << full << "norm" << normal << false << true << true;
  }
  void headButtons() {
    QFETCH(int, state);
    QFETCH(QString, click);
    QFETCH(int, after);
    QFETCH(bool, norm);
    QFETCH(bool, max);
    QFETCH(bool, full);
    win->setWindowState(Qt::WindowStates(state));
    // Rows without a click check that the buttons also follow a state set from elsewhere, not just
    // their own clicks.
    if (!click.isEmpty()) {
      auto* b = click == QLatin1String("max")    ? win->head->max
                : click == QLatin1String("full") ? win->head->full
                                                 : win->head->norm;
      QVERIFY(b->isVisible());
      QTest::mouseClick(b, Qt::LeftButton);
    }
    // The state is polled because the window system may grant it later. The buttons are compared
    // once it has arrived.
    QTRY_COMPARE(int(win->windowState()), after);
    // isHidden() reads the button's own flag, so the result does not depend on whether the head
    // bar around it is showing.
    QCOMPARE(!win->head->norm->isHidden(), norm);
    QCOMPARE(!win->head->max->isHidden(), max);
    QCOMPARE(!win->head->full->isHidden(), full);
  }

  // Qt hides a window when its flags change, so pinning has to show it again. The frameless flag
  // must survive the change, or a title bar would appear.
  void pin() {
    QTest::mouseClick(win->head->pin, Qt::LeftButton);
    QVERIFY(win->pinned);
    QVERIFY(win->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(win->windowFlags() & Qt::FramelessWindowHint);
    QTRY_VERIFY(win->isVisible());  // shown again after the flag change
    QTest::mouseClick(win->head->pin, Qt::LeftButton);
    QVERIFY(!win->pinned);
    QVERIFY(!(win->windowFlags() & Qt::WindowStaysOnTopHint));
  }

  void drag_data() {
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("b");
    QTest::addColumn<QPoint>("moved");
    // The last column is how far the window must have moved after a drag of 50,30.
    QTest::newRow("left drag moves the window") << false << int(Qt::LeftButton) << QPoint(50, 30);
    QTest::newRow("no move in full screen") << true << int(Qt::LeftButton) << QPoint(0, 0);
    QTest::newRow("right button does not drag") << false << int(Qt::RightButton) << QPoint(0, 0);
  }
  void drag() {
    QFETCH(bool, full);
    QFETCH(int, b);
    const auto button = Qt::MouseButton(b);
    QFETCH(QPoint, moved);
    if (full) win->showFullScreen();
    QTRY_COMPARE(win->isFullScreen(), full);
    const QPoint before = win->pos();
    // Taken once before the drag. The window moves under the pointer, so screen positions worked
    // out later from the view would already include that movement.
    const QPoint at = win->view->mapToGlobal(QPoint(200, 200));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 200), at, button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(win->view, &press);
    // A drag begins with the left button outside full screen. The other two rows must not even set
    // the flag.
    QCOMPARE(win->dragging, button == Qt::LeftButton && !full);
    QMouseEvent move(QEvent::MouseMove, QPointF(250, 230), at + QPoint(50, 30), Qt::NoButton,
                     button, Qt::NoModifier);
    QApplication::sendEvent(win->view, &move);
    // For the rows that must not move, this passes at the first look. The check of the flag above
    // is what would show a drag starting there.
    QTRY_COMPARE(win->pos() - before, moved);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(250, 230), at + QPoint(50, 30), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(win->view, &release);
    QVERIFY(!win->dragging);
  }

  // The same click enters and leaves full screen. The point at 200,200 lies below the head bar,
  // which takes the top 70 pixels of the view.
  void middleButton() {
    QTest::mouseClick(win->view, Qt::MiddleButton, Qt::NoModifier, QPoint(200, 200));
    QTRY_VERIFY(win->isFullScreen());
    QTest::mouseClick(win->view, Qt::MiddleButton, Qt::NoModifier, QPoint(200, 200));
    QTRY_VERIFY(!win->isFullScreen());
  }

  void close_data() {
    QTest::addColumn<bool>("exam");
    QTest::newRow("refused while an exam runs") << true;
    QTest::newRow("stores rate and volume") << false;
  }
  void close() {
    QFETCH(bool, exam);
    // Removes values that an earlier window may have stored, so an empty result below really means
    // that this close wrote nothing.
    QSqlQuery().exec(QStringLiteral("DELETE FROM configs WHERE key IN ('prate', 'pgain')"));
    // Declared before the exam is started and released after EndExam, so the window does not hold
    // a pointer to a deleted exam when the test passes.
    const std::unique_ptr<WExam> running = IdleExam();
    if (exam) RunExam(win.get(), running.get());
    win->gainSlider->setValue(63);
    win->rateSlider->setValue(12);
    // close() returns false when the event is refused. The result is therefore the same in both
    // rows, and the checks below tell them apart by visibility and stored values.
    QVERIFY(!win->close());  // the close event itself is always refused
    QCOMPARE(win->isVisible(), exam);
    QCOMPARE(StoredConfig(QStringLiteral("pgain")), exam ? QString() : QStringLiteral("63"));
    QCOMPARE(StoredConfig(QStringLiteral("prate")), exam ? QString() : QStringLiteral("12"));
    // Closing must wait for the decoder's thread, because destroying a QThread object while its
    // thread runs ends the program.
    if (!exam) QVERIFY(win->decoder->isFinished());  // the decoder thread has ended
    EndExam(win.get());
  }

  void navigation_data() {
    QTest::addColumn<QString>("to");
    QTest::newRow("download list and back") << "download";
    QTest::newRow("settings and back") << "setting";
  }
  void navigation() {
    QFETCH(QString, to);
    WSide* s = win->side;
    // Puts an error over the logo, so the checks below can see the switch of pane remove it and
    // bring the logo back.
    win->ShowError(18);  // something on the player view that the panes clear
    const bool download = to == QLatin1String("download");
    QTest::mouseClick(static_cast<QPushButton*>(download ? s->coursesDownload : s->coursesSetting),
                      Qt::LeftButton);
    // The two panes have different types, so one branch is cast to the common base to make the
    // conditional expression compile.
    WPane* pane = download ? static_cast<WPane*>(s->downloads) : s->settings;
    QVERIFY(pane->isVisible());
    QVERIFY(s->courses->isHidden());
    // The other pane must be hidden too, since the panel shows one pane at a time.
    QVERIFY((download ? static_cast<WPane*>(s->settings) : s->downloads)->isHidden());
    QVERIFY(win->view->error->isHidden());
    QVERIFY(win->view->logo->isVisible());
    // Home also closes the course list's search.
    QTest::mouseClick(s->courses->searchButton, Qt::LeftButton);
    // Text is left in the search field, so that going home has something to clear.
    s->courses->searchEdit->setText(QStringLiteral("abc"));
    QTest::mouseClick(pane->back, Qt::LeftButton);
    QVERIFY(pane->isHidden());
    QVERIFY(s->courses->isVisible());
    QVERIFY(s->courses->searchBar->isHidden());
    QVERIFY(s->courses->searchEdit->text().isEmpty());
  }

  void leaveCourse_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("exam");
    QTest::addColumn<bool>("left");
    QTest::newRow("no course open") << false << false << false;
    QTest::newRow("exam running") << true << true << false;
    QTest::newRow("open course") << true << false << true;
  }
  void leaveCourse() {
    QFETCH(bool, open);
    QFETCH(bool, exam);
    QFETCH(bool, left);
    WSide* s = win->side;
    s->courses->hide();
    s->course->show();
    win->SideTog();  // leaving shows the panel again
    open ? void(win->session->Claim()) : win->session->Abandon();
    const std::unique_ptr<WExam> running = IdleExam();
    if (exam) RunExam(win.get(), running.get());
    s->course->back->click();
    QCOMPARE(s->course->isHidden(), left);
    QCOMPARE(s->courses->isHidden(), !left);
    QCOMPARE(win->session->courseOpen(), open && !left);
    QCOMPARE(win->side->isHidden(), !left);
    EndExam(win.get());
  }

  void searchDelay_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("query");
    // The query must arrive in lower case, whatever was typed.
    QTest::newRow("three keystrokes") << "AbC"
                                      << "abc";
    QTest::newRow("one keystroke") << "x"
                                   << "x";
  }
  void searchDelay() {
    QFETCH(QString, typed);
    QFETCH(QString, query);
    RecordingPane pane;
    pane.resize(350, 600);
    pane.show();
    // A field has the keyboard focus only in an active window, so hasFocus() below would fail
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    QTest::mouseClick(pane.searchButton, Qt::LeftButton);
    QVERIFY(pane.searchBar->isVisible());
    QVERIFY(pane.head->isHidden());
    QTRY_VERIFY(pane.searchEdit->hasFocus());
    pane.clock.start();
    // Each keystroke restarts the delay. On a loaded machine a pause between two keys may
    // outlast the delay; a search may then run in it, but never sooner than the delay after
    // the keystroke before it. Times are taken before each key, when the delay can start.
    QList<qint64> keys;
    for (QChar c : typed) {
      if (!keys.isEmpty()) {
        // The pending delay has run down partly; the next key starts it afresh.
        QTRY_VERIFY(pane.timer->remainingTime() < 1200 || pane.queries.size() == keys.size());
        // The time left just before the key, or 0 if the delay has already ended. The wait above
        // brings it below 1200, so a restart to 1500 shows clearly as an increase.
        const int before = pane.timer->isActive() ? pane.timer->remainingTime() : 0;
        keys << pane.clock.elapsed();
        QTest::keyClick(pane.searchEdit, c.toLatin1());
        QVERIFY(pane.timer->isActive());
        QVERIFY2(pane.timer->remainingTime() > before, "a keystroke did not restart the delay");
      } else {
        keys << pane.clock.elapsed();
        QTest::keyClick(pane.searchEdit, c.toLatin1());
      }
      QCOMPARE(pane.timer->interval(), 1500);
    }
    // From the keystroke until the search, the spinner stands in for the content.
    QVERIFY(pane.scroll->isHidden());
    QVERIFY(pane.loader->isVisible());
    // The spinner takes the whole place of the content.
    QTRY_COMPARE(pane.loader->geometry(), QRect(0, pane.headFrame->height(), pane.width(),
                                                pane.height() - pane.headFrame->height()));
    // Waits for a search made after the last key. An earlier one, run in a long pause between two
    // keys, does not count.
    QTRY_VERIFY_WITH_TIMEOUT(!pane.times.isEmpty() && pane.times.last() > keys.last(), 15000);
    QCOMPARE(pane.queries.last(), query);
    for (qint64 at : qAsConst(pane.times)) {
      // With keys at 0, 400 and 800 ms and a search at 2300, the loop ends with 800, and the
      // search came 1500 ms after it.
      qint64 key = -1;  // the last keystroke before this search
      for (qint64 k : qAsConst(keys))
        if (k <= at) key = k;
      // The slack of 100 ms allows for a timer that fires early: a coarse Qt timer may be off by 5
      // percent, which is 75 of 1500 ms.
      QVERIFY2(at - key >= 1400, "a search ran before the delay");
    }
    QVERIFY(pane.scroll->isVisible());
    QVERIFY(pane.loader->isHidden());
    const int searches = pane.queries.size();
    // Longer than the delay of 1500 ms, so a timer that was still running would have caused
    // another search by now.
    QTest::qWait(2000);
    QCOMPARE(pane.queries.size(), searches);  // one search after the last key, no more
    QVERIFY(pane.searchBar->isVisible());     // stays open until closed
  }

  void searchCleared() {
    RecordingPane pane;
    pane.show();
    QTest::mouseClick(pane.searchButton, Qt::LeftButton);
    QTest::keyClicks(pane.searchEdit, QStringLiteral("ab"));
    // The first search must have run before the text is deleted, or the deletion would just
    // restart its delay and the counts would not fit.
    QTRY_COMPARE_WITH_TIMEOUT(pane.queries.size(), 1, 15000);
    QTest::keyClick(pane.searchEdit, Qt::Key_Backspace);
    QTest::keyClick(pane.searchEdit, Qt::Key_Backspace);
    // The two deletions fall into one delay, so they lead to one further search, with the empty
    // text.
    QTRY_COMPARE_WITH_TIMEOUT(pane.queries.size(), 2, 15000);
    QCOMPARE(pane.queries.last(), QString());
    QVERIFY(pane.searchBar->isVisible());
  }

  void searchClosedWhilePending() {
    RecordingPane pane;
    pane.show();
    QTest::mouseClick(pane.searchButton, Qt::LeftButton);
    // Starts the delay and leaves it running, which the hidden content on the next line confirms.
    QTest::keyClicks(pane.searchEdit, QStringLiteral("ab"));
    QVERIFY(pane.scroll->isHidden());
    QTest::mouseClick(pane.searchClose, Qt::LeftButton);
    // Compared without waiting, so the search must have run within the click itself.
    QCOMPARE(pane.queries, QStringList{QString()});  // the empty search runs at once
    QVERIFY(pane.searchBar->isHidden());
    QVERIFY(pane.head->isVisible());
    QVERIFY(pane.searchEdit->text().isEmpty());
    // The pending delay still ends with the empty search, and the content comes back.
    QTRY_COMPARE_WITH_TIMEOUT(pane.queries.size(), 2, 15000);
    QCOMPARE(pane.queries.last(), QString());
    QVERIFY(pane.scroll->isVisible());
    QVERIFY(pane.loader->isHidden());
  }

  void sleepAssertion_data() {
    QTest::addColumn<bool>("video");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("video") << true
                           << QStringList{QStringLiteral("Inhibit Tovimar Playing Video"),
                                          QStringLiteral("UnInhibit 41"),
                                          QStringLiteral("Inhibit Tovimar Playing Video"),
                                          QStringLiteral("UnInhibit 42")};
    QTest::newRow("audio keeps the display free") << false << QStringList();
  }
  void sleepAssertion() {
    QFETCH(bool, video);
    QFETCH(QStringList, calls);
    if (!QDBusConnection::sessionBus().isConnected()) TOVIMAR_SKIP("no session bus (dbus-daemon)");
    QThread thread;
    SaverService service;
    service.moveToThread(&thread);
    thread.start();
    struct Ender {
      QThread& t;
      ~Ender() {
        QDBusConnection::disconnectFromBus(QStringLiteral("saver"));
        t.quit();
        t.wait();
      }
    } ender{thread};
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("saver"));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &service,
                               QDBusConnection::ExportAllSlots));

    Decoder* d = win->decoder;
    d->stop = false;  // an item is open (the decoder thread has nothing to play)
    struct Closer {
      Decoder* d;
      ~Closer() { d->stop = true; }
    } closer{d};
    win->video = video;
    // The calls go out without waiting for their answers: each step waits for its call.
    auto step = [&](int made) {
      if (video) QTRY_COMPARE(service.Calls(), calls.mid(0, made));
    };
    QTest::keyClick(win.get(), Qt::Key_Space);  // plays
    QVERIFY(win->session->playing());
    QVERIFY(d->State().playing);
    step(1);
    QTest::keyClick(win.get(), Qt::Key_Space);  // pauses
    QVERIFY(!win->session->playing());
    step(2);
    // Losing and regaining the focus pauses and resumes when asked to.
    CONFS->ppause = true;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(win.get(), &activate);
    QVERIFY(win->session->playing());  // also after the user's own pause
    step(3);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(win.get(), &deactivate);
    QVERIFY(!win->session->playing());
    CONFS->ppause = false;
    step(4);
    QTest::qWait(300);  // nothing more arrives
    QCOMPARE(service.Calls(), calls);

    d->stop = true;
  }

  // A screensaver service that never answers (its process is stopped) does not hold up
  // playing, pausing or the focus changes.
  void sleepServiceHung() {
    if (!QDBusConnection::sessionBus().isConnected()) TOVIMAR_SKIP("no session bus (dbus-daemon)");
    QProcess saver;
    saver.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hung-saver")});
    struct Killer {
      QProcess& p;
      ~Killer() {
        if (p.processId() > 0) ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
      }
    } killer{saver};
    QTRY_VERIFY_WITH_TIMEOUT(saver.canReadLine() || saver.state() == QProcess::NotRunning, 30000);
    QCOMPARE(saver.readLine().trimmed(), QByteArray("ready"));

    Decoder* d = win->decoder;
    d->stop = false;
    struct Closer {
      Decoder* d;
      ~Closer() { d->stop = true; }
    } closer{d};
    win->video = true;
    QElapsedTimer t;
    t.start();
    QTest::keyClick(win.get(), Qt::Key_Space);  // plays
    QVERIFY(win->session->playing());
    QTest::keyClick(win.get(), Qt::Key_Space);  // pauses
    CONFS->ppause = true;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(win.get(), &activate);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(win.get(), &deactivate);
    CONFS->ppause = false;
    // A blocking call would wait for the bus's time-out (25 s) at the first step.
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!win->session->playing());
  }

  // In strict mode (set by the test command) a test that lacks its service fails; outside
  // it the test is skipped. Runs this program's display-sleep test without a session bus.
  void strictSkips_data() {
    QTest::addColumn<QByteArray>("strict");
    QTest::addColumn<bool>("fails");
    QTest::newRow("strict") << QByteArray("1") << true;
    QTest::newRow("not strict") << QByteArray("0") << false;
  }
  void strictSkips() {
    QFETCH(QByteArray, strict);
    QFETCH(bool, fails);
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
             QStringLiteral("unix:path=/nonexistent/tovimar-no-bus"));
    e.insert(QStringLiteral("TOVIMAR_TEST_KEEP_BUS"), QStringLiteral("1"));  // that one
    e.insert(QStringLiteral("TOVIMAR_TEST_STRICT"), QString::fromLatin1(strict));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("sleepAssertion")});
    QVERIFY(p.waitForFinished(300000));
    const QByteArray out = p.readAll();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2((p.exitCode() != 0) == fails, out.constData());
    QVERIFY2(out.contains(fails ? "FAIL!" : "SKIP"), out.constData());
  }
};

// The hung screensaver: owns the service's name on the session bus, then stops itself, so
// that calls to it are never answered. Killed by the test.
int HungSaver(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  // The name must be owned before "ready" is printed, because the test starts calling as soon as
  // it reads that line.
  if (!QDBusConnection::sessionBus().registerService(QStringLiteral("org.freedesktop.ScreenSaver")))
    return 1;
  std::puts("ready");
  // Output to a pipe is buffered. A process that stops before flushing would leave the line unsent
  // and the test waiting.
  std::fflush(stdout);
  ::raise(SIGSTOP);
  // Reached only if something continues the stopped process, which the test does not do.
  return 0;
}

int main(int argc, char* argv[]) {
  if (argc > 1 && qstrcmp(argv[1], "--hung-saver") == 0) return HungSaver(argc, argv);
  TestEnv env;
  // A bus of its own: its screensaver service stands in for the desktop's, and would count
  // the inhibit calls of any other program of the suite playing video at the same moment.
  PrivateBus bus(true);
  qputenv("TOVIMAR_COURSE_HOST", "127.0.0.1:9");  // nothing answers: no update notice
  QApplication app(argc, argv);
  PrepareShell(app);
  // One course in the library, so that the side panel's home is the course list.
  QSqlQuery().exec(QStringLiteral("INSERT INTO licenses (lid, user) VALUES (x'01', '{}')"));
  QSqlQuery().exec(QStringLiteral(
      "INSERT INTO courses (lid, cid, info, path) VALUES (x'01', x'02', '{\"name\":\"A\"}', '')"));
  TstWindow test;
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_window.moc"
