// The player view by keyboard and for assistive technology, through the main window with the
// real decoder on generated clips, the PulseAudio null sink and real widgets: the footer's
// names, roles and states, the sliders' values as read aloud, keys on focused sliders and
// buttons, volume and rate opened by the keyboard, the controls kept while the keyboard is on
// them, the focus around overlays, and what is announced.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>
#include <QTranslator>
#include <memory>
#include <vector>

#include "core/Session.h"
#include "player/CaptionTracks.h"
#include "player/Decoder.h"
#include "player/MNext.h"
#include "player/Player.h"
#include "player/WFoot.h"
#include "player/WMain.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/TestEnv.h"
#include "tests/ui/tst_window_fixture.h"
#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/MError.h"
#include "ui/MLoad.h"
#include "ui/WHead.h"
#include "ui/Win.h"

namespace {

constexpr int Wait = 30000;  // ms; generous for a loaded machine

QString Hex(const QByteArray& id) { return QString::fromLatin1(id.toHex()); }

bool HasBidiMark(const QString& s) {
  for (const QChar c : s)
    if (c.unicode() == 0x200E || c.unicode() == 0x200F || c.unicode() == 0x061C) return true;
  return false;
}

}  // namespace

class TstPlayAccess : public QObject {
  Q_OBJECT

 public:
  TestEnv* env = nullptr;

 private:
  std::unique_ptr<Win> win;
  std::vector<std::unique_ptr<WContent>> items;
  QDir folder;
  QString shortClip, longClip;

  WMedia* Media(const QString& clip, int duration, int version = 3) {
    QByteArray id(12, 0);
    for (char& c : id) c = char(QRandomGenerator::global()->bounded(256));
    const QJsonObject entry{{"_id", Hex(id)},
                            {"type", "vid"},
                            {"name", QString(QString(QChar(0x200F)) + "Colour bars")},
                            {"time", duration * 1000},
                            {"size", QJsonArray{double(QFileInfo(clip).size()), 0}},
                            {"cdn", QJsonArray{1, 0}}};
    auto* m = new WMedia(1, entry, nullptr, nullptr);
    m->dir = folder;
    items.emplace_back(m);
    QFile::copy(Fixtures::Qorv(clip, version), folder.filePath(Hex(id) + ".qorv"));
    return m;
  }
  bool Playing() const { return win->session->playing() && win->decoder->State().playing; }
  // Starts a clip and waits until it plays with its footer.
  WMedia* Play(const QString& clip, int duration) {
    WMedia* m = Media(clip, duration);
    win->Start(m);
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(win->decoder->opened && win->session->position() >= 1 && Playing(),
                               Wait);
      QTRY_VERIFY_WITH_TIMEOUT(win->view->foot->isVisible(), Wait);
    }();
    return m;
  }
  // Gives the keyboard focus to w as Tab would.
  static void Tab(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), w);
  }
  WFoot* Foot() const { return win->view->foot; }
  QWidget* Control(const QString& name) const {
    WFoot* f = Foot();
    if (name == "play") return f->play;
    if (name == "mute") return f->gain->mute;
    if (name == "side") return f->side;
    if (name == "view side") return win->view->side;
    if (name == "captions") return f->cc;
    if (name == "position") return f->slider;
    if (name == "volume") return f->gain->slider;
    if (name == "rate") return f->rate->slider;
    if (name == "rate label") return f->rate->label;
    return nullptr;
  }

 private slots:
  void initTestCase() {
    shortClip = Fixtures::Clip(QStringLiteral("playaccess-short"), ClipSpec::Small(20));
    longClip = Fixtures::Clip(QStringLiteral("playaccess-long"), ClipSpec::Small(75));
    QVERIFY(!shortClip.isEmpty() && !longClip.isEmpty());
  }

  void init() {
    QDir(env->Scratch()).removeRecursively();
    QDir().mkpath(env->Scratch() + "/course/data");
    folder = QDir(env->Scratch() + "/course");
    CONFS->prate = 5;
    CONFS->pgain = 50;
    CONFS->pratea = true;
    win = std::make_unique<Win>();
    win->resize(1000, 600);
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    QApplication::setActiveWindow(win.get());  // the keyboard's window, also without a manager
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(win.get()));
    win->session->SetFolder(folder);
    win->session->Select(QByteArray::fromHex("aa"), QByteArray::fromHex("bb"));
    win->decoder->SetFolder(folder);
    win->view->imageDir = QDir(folder.filePath("data"));
  }
  void cleanup() {
    if (win) {
      win->Stop(false, false);
      QTRY_COMPARE_WITH_TIMEOUT(int(win->decoder->pending), 0, Wait);
    }
    win.reset();
    items.clear();
  }

  // Every control of the footer while an item plays: focus from Tab only, its role, its
  // name in the interface language without direction marks, and the state of toggles.
  void controls_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checked");
    const int button = QAccessible::Button, slider = QAccessible::Slider;
    QTest::newRow("play: on while playing") << "play" << button << "Play/Pause" << true << true;
    QTest::newRow("mute: off at 50") << "mute" << button << "Mute/Unmute" << true << false;
    QTest::newRow("side panel: on while shown")
        << "side" << button << "Open Sidebar" << true << true;
    QTest::newRow("side toggle over the view")
        << "view side" << button << "Toggle Sidebar" << true << true;
    // A checkable push button reads as a check box: checked while captions show.
    QTest::newRow("captions") << "captions" << int(QAccessible::CheckBox) << "Captions" << true
                              << false;
    QTest::newRow("position") << "position" << slider << "Position" << false << false;
    QTest::newRow("volume") << "volume" << slider << "Volume" << false << false;
    QTest::newRow("rate") << "rate" << slider << "Playback Rate" << false << false;
    QTest::newRow("rate label") << "rate label" << int(QAccessible::StaticText) << "Playback Rate"
                                << false << false;
  }
  void controls() {
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(bool, checkable);
    QFETCH(bool, checked);
    Play(shortClip, 20);
    QWidget* w = Control(control);
    QVERIFY(w);
    QCOMPARE(w->focusPolicy(), Qt::TabFocus);  // from Tab, not from a click
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    QVERIFY(a);
    QCOMPARE(int(a->role()), role);
    QCOMPARE(a->text(QAccessible::Name), name);
    QVERIFY(!HasBidiMark(a->text(QAccessible::Name)));
    QCOMPARE(bool(a->state().checkable), checkable);
    QCOMPARE(bool(a->state().checked), checked);
  }

  // Toggles follow what they switch: pausing, muting, hiding the side panel.
  void toggles() {
    Play(shortClip, 20);
    auto checked = [](QWidget* w) {
      return bool(QAccessible::queryAccessibleInterface(w)->state().checked);
    };
    win->TogglePause();
    QVERIFY(!checked(Foot()->play));
    QCOMPARE(Access::Said(), QStringLiteral("Paused"));
    win->TogglePause();
    QVERIFY(checked(Foot()->play));
    QCOMPARE(Access::Said(), QStringLiteral("Playing"));
    QTest::mouseClick(Foot()->gain->mute, Qt::LeftButton);
    QVERIFY(checked(Foot()->gain->mute));
    win->SideShow(false);
    QVERIFY(!checked(Foot()->side));
    QVERIFY(!checked(win->view->side));
  }

  // The sliders' values as read aloud after a change, and through the value interface.
  void values_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("remaining");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("volume in percent") << "volume" << 40 << false << "40%";
    QTest::newRow("muted") << "volume" << 0 << false << "0%";
    QTest::newRow("rate as a rate, not a step") << "rate" << 10 << false << "1.5x";
    QTest::newRow("slowest") << "rate" << 0 << false << "0.5x";
    QTest::newRow("position as the time label") << "position" << 41 << false << "0:41 of 5:00";
    QTest::newRow("position, remaining mode") << "position" << 41 << true << "4:19 left of 5:00";
  }
  void values() {
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(bool, remaining);
    QFETCH(QString, spoken);
    auto* slider = static_cast<QSlider*>(Control(control));
    Foot()->Item(QStringLiteral("Five minutes"), 300, {});
    Foot()->time->remaining = remaining;
    if (control == "position")
      Foot()->Playing(value);  // as playback moves it
    else
      slider->setValue(value);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(slider);
    QCOMPARE(a->text(QAccessible::Value), spoken);
    QAccessibleValueInterface* v = a->valueInterface();
    QVERIFY(v);
    QCOMPARE(v->currentValue().toInt(), value);
    QCOMPARE(v->maximumValue().toInt(), slider->maximum());
  }

  // Keys on the focused position slider seek as the window's keys do, never beyond what is
  // on disk; Up and Down stay the window's volume keys.
  void positionKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("onDisk");  // seconds reported downloaded, -1 for the whole file
    QTest::addColumn<int>("step");    // seconds from the slider's value, or
    QTest::addColumn<int>("target");  // an absolute second when step is 0
    QTest::newRow("Right: 10 s on") << int(Qt::Key_Right) << -1 << 10 << 0;
    QTest::newRow("Page Up: a minute on") << int(Qt::Key_PageUp) << 70 << 0 << 70;
    QTest::newRow("Home: the start") << int(Qt::Key_Home) << -1 << 0 << 0;
    QTest::newRow("End: the last second on disk") << int(Qt::Key_End) << 30 << 0 << 30;
  }
  void positionKeys() {
    QFETCH(int, key);
    QFETCH(int, onDisk);
    QFETCH(int, step);
    QFETCH(int, target);
    Play(longClip, 75);
    win->Jump(3);  // off the start, so that Home is a seek
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 3 && !win->decoder->seekRequest, Wait);
    if (onDisk >= 0) win->Downloading(onDisk);
    WSlider* slider = Foot()->slider;
    Tab(slider);
    if (key == Qt::Key_PageUp) {  // from 3 s or so a minute on is past 60 s on disk
      QTest::keyClick(slider, Qt::Key(key));
      QVERIFY(slider->value() <= onDisk);
      return;
    }
    const int expected = step ? slider->value() + step : target;
    QTest::keyClick(slider, Qt::Key(key));
    QCOMPARE(int(win->decoder->seekTarget), expected);  // the request reached the decoder
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(win->session->position() - expected) <= 2, Wait);
    const int gain = Foot()->gain->slider->value();
    QTest::keyClick(slider, Qt::Key_Up);
    QCOMPARE(Foot()->gain->slider->value(), gain + 1);
  }

  // Keys on the focused volume and rate controls change the gain and the rate; the
  // keyboard on the mute button or the rate label opens the slider, as hovering does, and
  // leaving closes it.
  void openByKeyboard_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("control");
    QTest::newRow("volume") << "mute"
                            << "volume";
    QTest::newRow("rate") << "rate label"
                          << "rate";
  }
  void openByKeyboard() {
    QFETCH(QString, opener);
    QFETCH(QString, control);
    Play(shortClip, 20);
    auto* slider = static_cast<QSlider*>(Control(control));
    QWidget* fold = slider->parentWidget();
    const int closed = fold->width();
    QVERIFY(slider->isHidden());
    Tab(Control(opener));
    QVERIFY(slider->isVisible());
    QCOMPARE(fold->width(), 170);
    const int before = slider->value();
    QTest::keyClick(Control(opener), Qt::Key_Up);  // the rate label moves the rate
    if (control == "rate") QCOMPARE(slider->value(), before + 1);
    Tab(slider);  // Tab goes on into the open slider
    QVERIFY(slider->isVisible());
    const int now = slider->value();
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(slider->value(), now + 1);
    if (control == "volume")
      QCOMPARE(win->decoder->volume.load(), (now + 1) * 0.01);
    else
      QCOMPARE(win->decoder->tempo.load(), (now + 1) * 0.1 + 0.5);
    Tab(Foot()->play);  // the keyboard leaves
    QVERIFY(slider->isHidden());
    QCOMPARE(fold->width(), closed);
  }

  // The arrows on a focused footer button are still the window's seek and volume keys.
  void arrowsOnButtons() {
    Play(longClip, 75);
    Tab(Foot()->play);
    const int second = win->decoder->lastSecond;
    QTest::keyClick(Foot()->play, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), Foot()->play);  // the focus stayed
    QVERIFY(int(win->decoder->seekTarget) >= second + 10);
    const int gain = Foot()->gain->slider->value();
    Foot()->cc->show();  // as for an item with captions
    Tab(Foot()->cc);
    QTest::keyClick(Foot()->cc, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), Foot()->cc);
    QCOMPARE(Foot()->gain->slider->value(), gain - 1);
  }

  // The controls stay while the keyboard is on one of them; a focus the window's
  // activation or a click gave does not keep them.
  void controlsStay_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("stay");
    QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("Shift+Tab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("a click") << int(Qt::MouseFocusReason) << false;
  }
  void controlsStay() {
    QFETCH(int, reason);
    QFETCH(bool, stay);
    Play(shortClip, 20);
    WMain* view = win->view;
    Foot()->play->setFocus(Qt::FocusReason(reason));
    view->Controls(true);
    for (int i = 0; i < 5; ++i) view->Controls(false);
    QCOMPARE(Foot()->isVisible(), stay);
    QCOMPARE(view->head->isVisible(), stay);
    win->setFocus();  // the keyboard leaves: they hide on the third idle second
    view->Controls(false);
    view->Controls(false);
    QVERIFY(view->head->isVisible() || !stay);
    view->Controls(false);
    QVERIFY(Foot()->isHidden());
  }

  // Start and end of an item are announced, loading once when it begins.
  void announceStartAndEnd() {
    WMedia* m = Media(shortClip, 20);
    win->rateSlider->setValue(35);  // 4.0x
    Access::Announce(QString());
    win->Start(m);
    QCOMPARE(Access::Said(), QStringLiteral("Loading"));
    Access::Announce(QStringLiteral("-"));
    win->view->Loading(0.5, QString());  // a tick of the same wait
    QCOMPARE(Access::Said(), QStringLiteral("-"));
    win->view->Loading(0.6, QStringLiteral("Waiting for the network"));
    QCOMPARE(Access::Said(), QStringLiteral("Waiting for the network"));
    QTRY_COMPARE_WITH_TIMEOUT(Access::Said(), QStringLiteral("Playing: Colour bars"), Wait);
    QTRY_COMPARE_WITH_TIMEOUT(Access::Said(), QStringLiteral("Played to the end: Colour bars"),
                              Wait);
  }

  // An error is announced as its message; the keyboard on a footer control goes to the
  // message's first button, and back to the footer when the next item plays.
  void errorTakesKeyboard() {
    Play(shortClip, 20);
    Tab(Foot()->play);
    WMedia* bad = Media(shortClip, 20, 4);  // a header of a newer version: 581
    win->Start(bad);
    MError* e = win->view->error;
    QTRY_VERIFY_WITH_TIMEOUT(e->isVisible(), Wait);
    QCOMPARE(Access::Said(), e->message->text());
    QVERIFY(!Access::Said().isEmpty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(e->link));
    Play(shortClip, 20);  // the button went with its message: the keyboard goes to play
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Foot()->play));
  }

  // An error leaves a focus the keyboard did not put on the player's controls alone.
  void errorLeavesOtherFocus() {
    Play(shortClip, 20);
    Foot()->play->setFocus(Qt::MouseFocusReason);
    WMedia* bad = Media(shortClip, 20, 4);
    win->Start(bad);
    QTRY_VERIFY_WITH_TIMEOUT(win->view->error->isVisible(), Wait);
    QVERIFY(!win->view->error->isAncestorOf(QApplication::focusWidget()));
  }

  // The up-next notice: read aloud with its count; Cancel takes the keyboard from the
  // player's controls and gives it back.
  void upNext() {
    Play(shortClip, 20);
    MNext next(win->view);
    Tab(Foot()->play);
    next.Show(QStringLiteral("4. Shapes"));
    QCOMPARE(next.Spoken(), QStringLiteral("Up next: 4. Shapes. Starts in 5 s."));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(next.cancel));
    QTest::keyClick(next.cancel, Qt::Key_Return);
    QTRY_VERIFY(next.isHidden());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Foot()->play));
  }

  // The CC button says which track shows; its menu opens on that track for the keyboard.
  void captionsButton_data() {
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("description");
    QTest::newRow("off") << -1 << "Off";
    QTest::newRow("a track") << 1 << "Farsi";
  }
  void captionsButton() {
    QFETCH(int, chosen);
    QFETCH(QString, description);
    CaptionTracks* tracks = win->view->captions;
    tracks->Texts({"en", "fa"}, {"English", QString(QChar(0x200F)) + "Farsi"});
    tracks->Choose(chosen);
    QPushButton* cc = Foot()->cc;
    QCOMPARE(QAccessible::queryAccessibleInterface(cc)->text(QAccessible::Description),
             description);
    QTest::keyClick(cc, Qt::Key_Return);
    QTRY_VERIFY(tracks->menu->isVisible());
    QVERIFY(tracks->menu->activeAction());
    QCOMPARE(Access::Plain(tracks->menu->activeAction()->text()), chosen < 0 ? "Off" : description);
    QTest::keyClick(tracks->menu, Qt::Key_Escape);
    QTRY_VERIFY(tracks->menu->isHidden());
    tracks->Clear();
  }

  // Screenshots under Xvfb when TOVIMAR_SHOTS names a folder: the footer as a mouse user
  // sees it, with the keyboard on play, and with volume and rate opened by the keyboard.
  void screenshots() {
    const QString shots = qEnvironmentVariable("TOVIMAR_SHOTS");
    if (shots.isEmpty()) QSKIP("TOVIMAR_SHOTS not set");
    auto shoot = [&](const QString& name) { QVERIFY(Shoot(shots, name)); };
    win->move(0, 0);
    Play(longClip, 75);
    win->setFocus();
    win->view->Controls(true);
    shoot("access-mouse");
    Tab(Foot()->play);
    shoot("access-play");
    Tab(Foot()->gain->mute);
    shoot("access-volume");
    Tab(Foot()->rate->label);
    Tab(Foot()->rate->slider);
    shoot("access-rate");
  }
};

int main(int argc, char* argv[]) {
  TestEnv env;
  // Screenshots need the real display.
  if (!qEnvironmentVariableIsEmpty("TOVIMAR_SHOTS") && !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  PrivateBus bus;
  qputenv("TOVIMAR_COURSE_HOST", "127.0.0.1:9");  // nothing answers: uploads stay queued
  qputenv("TOVIMAR_CONTENT_HOST", "127.0.0.1:9/c%1");
  QApplication app(argc, argv);
  PrepareShell(app);
  QTranslator english;
  if (english.load(QStringLiteral(":/qm/English.qm")))
    QCoreApplication::installTranslator(&english);
  TstPlayAccess test;
  test.env = &env;
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_playaccess.moc"
