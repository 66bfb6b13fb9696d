// The player view and its controls as real widgets: the video fit, auto-hiding controls,
// the time label, the volume toggle, the position slider's painting, input limits and
// chapter tooltips. No decoder: the view is driven as playback control drives it.
#include <QApplication>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QToolTip>
#include <memory>

#include "app/Configs.h"
#include "courses/WContent.h"
#include "player/MVideo.h"
#include "player/WFoot.h"
#include "player/WMain.h"
#include "resources/Resources.h"
#include "tests/harness/TestEnv.h"
#include "ui/BButton.h"
#include "ui/MError.h"
#include "ui/MLoad.h"
#include "ui/StyleSheet.h"
#include "ui/WHead.h"

namespace {

// A media item of duration seconds with the given chapters (name, second).
std::unique_ptr<WMedia> Media(int duration, const QList<QPair<QString, int>>& chapters = {},
                              bool audio = false) {
  QJsonArray items;
  for (const auto& c : chapters) items.append(QJsonObject{{"name", c.first}, {"time", c.second}});
  // The item's own time is stored in milliseconds, chapter times in seconds: Media(125) writes
  // 125000, and started() then expects a slider maximum of 125.
  const QJsonObject entry{{"_id", "0123456789abcdef01234567"},
                          {"type", audio ? "aud" : "vid"},
                          {"name", "Lesson"},
                          {"time", duration * 1000},
                          {"items", items}};
  return std::make_unique<WMedia>(1, entry, nullptr, nullptr);
}

}  // namespace

// QTest runs init() and cleanup() around every test function and every data row, so a test gets a
// fresh view and need not restore what it changes.
class TstView : public QObject {
  Q_OBJECT

  std::unique_ptr<WMain> view;

 private slots:
  // The window has to be shown and exposed first, because isVisible() on a child widget is false
  // as long as its window is hidden.
  void init() {
    view = std::make_unique<WMain>(nullptr);
    view->Init();
    view->Surface();
    view->resize(1000, 500);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
  }
  void cleanup() { view.reset(); }

  // The video is scaled to the tighter side, its size rounded to the nearest pixel and the margin
  // cut down to a whole one. At 1000 x 500 a 1920 x 1080 video is 500 * 1920 / 1080 = 888.9, so
  // 889 wide, and (1000 - 889) / 2 = 55.5 gives x 55. At 1000 x 800 the width decides: 562.5
  // becomes 563 high, with 118 above.
  void fit_data() {
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("videoSize");
    QTest::addColumn<QRect>("surface");
    QTest::newRow("wide video in a wide view")
        << QSize(1000, 500) << QSize(1920, 1080) << QRect(55, 0, 889, 500);
    QTest::newRow("wide video in a tall view")
        << QSize(1000, 800) << QSize(1920, 1080) << QRect(0, 118, 1000, 563);
    QTest::newRow("exact fit") << QSize(640, 360) << QSize(1280, 720) << QRect(0, 0, 640, 360);
    QTest::newRow("portrait video")
        << QSize(1000, 500) << QSize(720, 1280) << QRect(359, 0, 281, 500);
  }
  void fit() {
    QFETCH(QSize, area);
    QFETCH(QSize, videoSize);
    QFETCH(QRect, surface);
    auto media = Media(60);
    view->Started(media.get(), videoSize.width(), videoSize.height());
    // In the rows with an area of 1000 x 500 this changes nothing, as init() already set that
    // size, so there Started itself must have laid out the surface.
    view->resize(area);
    QTRY_COMPARE(view->size(), area);
    QCOMPARE(view->video->widget->geometry(), surface);
    QVERIFY(view->video->widget->isVisible());
    // The controls hang on the edges of the view, not of the video: at 1000 x 800 the foot is a
    // strip from y 675 down and the side part stands at 952, 752.
    QCOMPARE(view->foot->geometry(), QRect(0, area.height() - 125, area.width(), 125));
    QCOMPARE(view->side->pos(), QPoint(area.width() - 48, area.height() - 48));
    QCOMPARE(view->error->geometry(), QRect(QPoint(), area));
  }

  // An audio item reports no video: the view keeps the size it had and still lays out.
  void audioKeepsVideoSize() {
    auto video = Media(60);
    view->Started(video.get(), 1920, 1080);
    view->HideAll();  // as stopping the video does
    auto audio = Media(60, {}, true);
    view->Started(audio.get(), 0, 0);
    QCOMPARE(view->videoWidth, 1920);
    QCOMPARE(view->videoHeight, 1080);
    view->resize(1000, 800);
    QTRY_COMPARE(view->video->widget->geometry(), QRect(0, 118, 1000, 563));
    QVERIFY(view->video->widget->isHidden());  // the audio item shows no surface
  }

  void controls_data() {
    QTest::addColumn<bool>("media");
    QTest::newRow("media shown") << true;
    QTest::newRow("nothing shown") << false;
  }
  // Controls(true) shows the controls and restarts the idle count, Controls(false) stands for one
  // idle second. The calls are made directly, so the test waits for no timer. The foot belongs to
  // an item and stays hidden without one.
  void controls() {
    QFETCH(bool, media);
    auto m = Media(60);
    if (media) view->Started(m.get(), 640, 360);
    view->Controls(true);
    QCOMPARE(view->foot->isVisible(), media);
    QVERIFY(view->head->isVisible());
    view->Controls(false);
    view->Controls(false);
    QVERIFY(view->head->isVisible());  // two idle seconds
    QCOMPARE(view->foot->isVisible(), media);
    view->Controls(false);
    QVERIFY(view->head->isHidden());  // the third
    QVERIFY(view->foot->isHidden());
    view->Controls(true);  // any input
    QVERIFY(view->head->isVisible());
    QCOMPARE(view->foot->isVisible(), media);
    view->Controls(false);
    view->Controls(false);
    QVERIFY(view->head->isVisible());  // the count started again
  }

  // The length sets the pattern and the position is padded to it: 65 s reads 01:05 beside 11:40,
  // but 5 s reads 0:05 beside 2:05. Remaining time is length minus position: 3725 - 3600 = 125 s,
  // shown as 0:02:05 since the length has hours. At 130 of 125 s the difference would be -5 and is
  // held at 0.
  void timeLabel_data() {
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("remaining");
    QTest::addColumn<QString>("text");
    QTest::newRow("seconds") << 45 << 7 << false << "07/45";
    QTest::newRow("minutes") << 125 << 5 << false << "0:05/2:05";
    QTest::newRow("remaining") << 125 << 5 << true << "-2:00/2:05";
    QTest::newRow("two-digit minutes") << 700 << 65 << false << "01:05/11:40";
    QTest::newRow("hours") << 3725 << 3600 << true << "-0:02:05/1:02:05";
    QTest::newRow("a late second beyond the end") << 125 << 130 << true << "-0:00/2:05";
  }
  void timeLabel() {
    QFETCH(int, duration);
    QFETCH(int, second);
    QFETCH(bool, remaining);
    QFETCH(QString, text);
    LTime* time = view->foot->time;
    time->Duration(duration);
    // Set by hand so that the one click below is known to end in remaining mode. The click also
    // has to renew the text, as Playing is not called again.
    time->remaining = false;
    time->Playing(second);
    if (remaining) QTest::mouseClick(time, Qt::LeftButton);  // a click flips the mode
    QCOMPARE(time->text(), text);
  }

  void volumeToggle_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("muted turns to 50") << 0 << 50;
    QTest::newRow("any level mutes") << 80 << 0;
    QTest::newRow("50 mutes") << 50 << 0;
  }
  void volumeToggle() {
    QFETCH(int, before);
    QFETCH(int, after);
    WGain* gain = view->foot->gain;
    gain->slider->setValue(before);
    QTest::mouseClick(gain->mute, Qt::LeftButton);
    QCOMPARE(gain->slider->value(), after);
  }

  // The volume icon's inner wave fades in from 0 to 50, the outer one from 50 to 100.
  void volumeIcon_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("inner");
    QTest::addColumn<bool>("outer");
    QTest::newRow("muted") << 0 << false << false;
    QTest::newRow("half") << 50 << true << false;
    QTest::newRow("full") << 100 << true << true;
  }
  void volumeIcon() {
    QFETCH(int, value);
    QFETCH(bool, inner);
    QFETCH(bool, outer);
    WGain* gain = view->foot->gain;
    gain->slider->setValue(value);
    gain->Change(value);
    // The size is that of the drawing, so a pixel is a drawing unit. At 50 the inner wave must be
    // more than half opaque and the outer one not.
    const QImage icon = gain->mute->icon().pixmap(QSize(24, 24)).toImage();
    // Points on the two wave strokes of the 24 x 24 drawing.
    QCOMPARE(icon.pixelColor(16, 12).alpha() > 128, inner);
    QCOMPARE(icon.pixelColor(21, 12).alpha() > 128, outer);
  }

  // The slider paints played, on-disk and remaining parts with a 2-pixel gap at each mark.
  void sliderPaint() {
    // On 200 pixels a range of 100 gives 2 pixels a unit: value 25 ends the played part near x 50,
    // half available ends at x 100, and the mark at 50 clears x 99 and 100 around that same edge.
    WSlider slider(0, 100, 25);
    slider.setFixedSize(200, 12);
    slider.Available(0.5);
    slider.Marks({{QStringLiteral("Two"), 50}});
    const QImage image = slider.grab().toImage();
    const int y = 12 / 2 - 1;
    auto at = [&](int x) { return image.pixelColor(x, y).name(); };
    QCOMPARE(at(10), QStringLiteral("#ddaa00"));  // played
    QCOMPARE(at(60), QStringLiteral("#cccccc"));  // on disk
    QCOMPARE(at(98), QStringLiteral("#cccccc"));
    QVERIFY(at(99) != QStringLiteral("#cccccc") && at(99) != QStringLiteral("#555555"));  // gap
    QVERIFY(at(100) != QStringLiteral("#cccccc") && at(100) != QStringLiteral("#555555"));
    QCOMPARE(at(101), QStringLiteral("#555555"));  // not on disk
    QCOMPARE(at(199), QStringLiteral("#555555"));
    QCOMPARE(image.pixelColor(10, y + 1).name(), QStringLiteral("#ddaa00"));  // two rows
  }

  void sliderPress_data() {
    // A press at x 50 of 200 asks for 25 and is taken. From x 100 on the place is not on disk, so
    // the value stays at the 0 it started with.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("value");
    QTest::newRow("inside what is on disk") << 50 << 25;
    QTest::newRow("at the edge") << 100 << 0;
    QTest::newRow("beyond it") << 150 << 0;
  }
  void sliderPress() {
    QFETCH(int, x);
    QFETCH(int, value);
    WSlider slider(0, 100, 0);
    slider.setFixedSize(200, 12);
    slider.Available(0.5);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 6));
    QVERIFY(qAbs(slider.value() - value) <= 1);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 6));
  }

  void sliderDrag() {
    WSlider slider(0, 100, 0);
    slider.setFixedSize(200, 12);
    slider.Available(0.5);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(20, 6));
    // Built by hand so that it carries the held left button, which tells a drag from a plain move.
    QMouseEvent move(QEvent::MouseMove, QPointF(190, 6), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&slider, &move);
    // Uncapped, x 190 would give about 95. The lower bound shows that the drag moved the handle at
    // all, since the press at x 20 asks for about 10.
    QVERIFY(slider.value() <= 51);  // stops at the edge of what is on disk
    QVERIFY(slider.value() >= 45);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(190, 6));
  }

  void chapterTooltip_data() {
    QTest::addColumn<bool>("marks");
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("tip");
    // A chapter reaches from its mark to the next: x 30 is about 15, past Intro at 5; x 150 is
    // about 74, past Body at 60; x 2 is about 1, where no chapter has begun.
    QTest::newRow("first chapter") << true << 30 << "Intro";
    QTest::newRow("second chapter") << true << 150 << "Body";
    QTest::newRow("before the first mark") << true << 2 << "";
    QTest::newRow("no marks") << false << 150 << "";
  }
  void chapterTooltip() {
    QFETCH(bool, marks);
    QFETCH(int, x);
    QFETCH(QString, tip);
    WSlider slider(0, 100, 0);
    slider.setFixedSize(202, 12);
    if (marks) slider.Marks({{QStringLiteral("Intro"), 5}, {QStringLiteral("Body"), 60}});
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    // The tooltip is shared by the whole application and hides with a delay, so one left from an
    // earlier row could pass for this one's.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    QHelpEvent help(QEvent::ToolTip, QPoint(x, 6), slider.mapToGlobal(QPoint(x, 6)));
    QApplication::sendEvent(&slider, &help);
    if (tip.isEmpty())
      QVERIFY(!QToolTip::isVisible() || QToolTip::text().isEmpty());
    else
      QTRY_COMPARE(QToolTip::text(), tip);
    QToolTip::hideText();
  }

  // Started: the slider, title, time format and chapters of the item; marks outside the item
  // stand at its edges; the chapter label follows the position.
  void started() {
    auto media = Media(125, {{"Before", -5}, {"Intro", 0}, {"Body", 60}, {"After", 500}});
    view->Started(media.get(), 640, 360);
    WFoot* foot = view->foot;
    QCOMPARE(foot->slider->maximum(), 125);
    QCOMPARE(foot->slider->value(), 0);
    QCOMPARE(foot->slider->available, 0.0);
    QCOMPARE(foot->title->text(), QString(QChar(0x200F)) + "Lesson");
    QCOMPARE(foot->time->format, QStringLiteral("m:ss"));
    QCOMPARE(foot->slider->marks.first().time, 0);
    QCOMPARE(foot->slider->marks.last().time, 125);
    QVERIFY(view->load->isHidden());
    foot->Playing(70);
    QCOMPARE(foot->slider->value(), 70);
    QVERIFY(foot->chapter->isVisible());
    QCOMPARE(foot->chapter->text(), QString(QChar(0x200F)) + "Body");
    foot->held = true;  // a held slider stays where the user holds it
    foot->Playing(80);
    QCOMPARE(foot->slider->value(), 70);
    QCOMPARE(foot->time->second, 80);
  }

  // The loading overlay hides the logo; the first frame ends it; HideAll returns to idle.
  void loadingAndIdle() {
    QVERIFY(view->logo->isVisible());
    view->Loading(0.0, QString());
    QVERIFY(view->load->isVisible());
    QVERIFY(view->logo->isHidden());
    // The view is not live yet, so a late frame must leave the overlay up. The same call ends the
    // loading once live is set.
    view->Paint(nullptr);  // from a stopped item
    QVERIFY(view->load->isVisible());
    view->live = true;
    view->Paint(nullptr);
    QVERIFY(view->load->isHidden());
    view->Loading(0.3, QString());
    view->HideAll();
    QVERIFY(view->load->isHidden());
    QVERIFY(view->logo->isVisible());
    QVERIFY(view->foot->isHidden());
    QVERIFY(view->side->isHidden());
  }
};

int main(int argc, char* argv[]) {
  // Declared first, env is destroyed last, after the application and the view. CONFS is set before
  // qExec because init() builds a view that takes its kind of surface from it.
  TestEnv env;
  QApplication app(argc, argv);
  InitResources();
  app.setStyleSheet(StyleSheet::Build());
  CONFS = new Configs;  // defaults: the software surface
  TstView test;
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_view.moc"
