// The theme and the shared building blocks on real widgets (offscreen): the style sheet
// against its golden text, fonts and icons from the resources, WDialog geometry, buttons,
// dragging and the library error dialog, BButton, SVGIconEngine and SClickable.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QSlider>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include "app/Configs.h"
#include "app/Library.h"
#include "app/Startup.h"
#include "resources/Resources.h"
#include "tests/harness/TestEnv.h"
#include "ui/BButton.h"
#include "ui/Icon.h"
#include "ui/SClickable.h"
#include "ui/SVGIconEngine.h"
#include "ui/StyleSheet.h"
#include "ui/WDialog.h"

namespace {

// Filled by Collect while it is installed. styleSheetParses empties the list first, so warnings
// from earlier tests do not count.
QStringList warnings;
// The handler that was active before Collect. Collect forwards to it and the test reinstalls it
// afterwards, so it must be set before a message arrives.
QtMessageHandler previousHandler = nullptr;

// Keeps warnings for the test but passes messages of every type on, so the test log still shows
// them.
void Collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg) warnings << text;
  previousHandler(type, context, text);
}

// Runs pending deleteLater() calls at once. Qt otherwise holds them until control returns to the
// event loop, which does not happen inside a test function.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

class TestTheme : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the tests. The font and icon tests need the registered resources, and the
  // font tests the three fonts loaded from them.
  void initTestCase() {
    InitResources();
    QCOMPARE(Startup::Fonts(), 3);
  }

  void styleSheetText() {
    // The path is a macro set by the build. The comparison covers the whole text, so a change of
    // white space in the sheet also needs a new golden file.
    QFile golden(TOVIMAR_THEME_GOLDEN);
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(StyleSheet::Build(), QString::fromUtf8(golden.readAll()));
  }

  // Qt reports a sheet it cannot parse as a warning that mentions the style sheet, not as an error
  // value. The messages are therefore collected while the sheet is set and a widget is polished
  // and shown with it.
  void styleSheetParses() {
    warnings.clear();
    previousHandler = qInstallMessageHandler(Collect);
    qApp->setStyleSheet(StyleSheet::Build());
    QWidget w;
    QLabel label(QStringLiteral("x"), &w);
    w.show();
    QCoreApplication::processEvents();
    qInstallMessageHandler(previousHandler);
    QVERIFY2(warnings.filter(QStringLiteral("style")).isEmpty(), qPrintable(warnings.join('\n')));
    // A sheet that was ignored would also give no warnings. The label's colour shows that the
    // rules took effect.
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(StyleSheet::Text));
  }

  void fonts_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("text");
    QTest::newRow("regular symbols")
        << "qvfont" << int(QFont::Normal) << QStringLiteral("\ue000\ue001\ue002\ue003\ue004");
    QTest::newRow("bold symbols") << "qvfont" << int(QFont::Bold)
                                  << QStringLiteral("\ue000\ue001\ue002\ue003\ue004");
    QTest::newRow("Persian and Latin")
        << "qvfont" << int(QFont::Normal) << QStringLiteral("آزمون پیش نیاز Exam 123 ۱۲۳");
    QTest::newRow("thin digits") << "Roboto" << int(QFont::Thin) << QStringLiteral("00:12:59");
  }
  void fonts() {
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(QString, text);
    QFont font(family, 20, weight);
    const QFontInfo info(font);
    // QFontInfo describes the font that was matched, not the one requested, so a silent fallback
    // to another family fails here.
    QCOMPARE(info.family(), family);
    const QRawFont raw = QRawFont::fromFont(font);
    QVERIFY(raw.isValid());
    QCOMPARE(raw.familyName(), family);
    // QRawFont stands for one font face without fallback fonts, so a glyph borrowed from another
    // font does not count. Going through single QChars is enough because the sample texts hold no
    // surrogate pairs.
    for (const QChar c : text)
      if (!c.isSpace()) QVERIFY2(raw.supportsCharacter(c), qPrintable(QString(c)));
    // Both sides are booleans: the bold row needs a face of at least Bold and the normal rows one
    // below it. This catches one face being used for both weights.
    if (family == QLatin1String("qvfont"))
      QCOMPARE(raw.weight() >= QFont::Bold, weight == QFont::Bold);
  }

  void resourcesExist_data() {
    QTest::addColumn<QString>("path");
    // Each name becomes a row of its own, for example "pin" with the path :/img/pin.svg, so a
    // failure names the missing icon.
    for (const char* name :
         {"a1l",     "a1r",       "add",     "arrow",   "arrow_b", "aud",      "close",
          "dls",     "download",  "error",   "errory",  "exm",     "full",     "grip",
          "help",    "max",       "min",     "norm",    "pause",   "pause_on", "pin",
          "pin_on",  "play",      "play_on", "refresh", "search",  "setting",  "side",
          "side_on", "side_on_v", "txt",     "vid",     "volume"})
      QTest::newRow(name) << QStringLiteral(":/img/%1.svg").arg(QLatin1String(name));
    QTest::newRow("icon") << ":/skin/icon";
    QTest::newRow("logo") << ":/skin/logo";
  }
  void resourcesExist() {
    QFETCH(QString, path);
    // The renderer proves that the file is valid SVG. The pixmap below goes through Qt's image
    // loading, which is a separate way in and can fail by itself.
    QSvgRenderer svg(path);
    QVERIFY(svg.isValid());
    QVERIFY(!QPixmap(path).isNull());  // found by content, with or without a suffix
  }

  // The counts depend on the exact spelling: "opacity:0;" without the space would give 0 and fail.
  // svgEngine replaces the same text to show the hidden part, so the two must stay in step.
  void volumeWaves() {
    QFile f(":/img/volume.svg");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray svg = f.readAll();
    QCOMPARE(svg.count("opacity: 1;"), 1);
    QCOMPARE(svg.count("opacity: 0;"), 1);
  }

  void iconCache() {
    Icon::Init();
    // Cached pixmaps are sized in device pixels: at a ratio of 2, a 13 by 13 icon must be 26 by
    // 26. A missing key yields a null pixmap of size 0 by 0, so the size checks also prove that
    // the keys exist.
    const qreal ratio = qApp->devicePixelRatio();
    for (const char* key : {"vid", "aud", "exm", "txt", "dls"})
      QCOMPARE(Icon::Icons.value(key).size(), QSize(13, 13) * ratio);
    for (const char* key : {"uw", "dw", "ub", "db"})
      QCOMPARE(Icon::Icons.value(key).size(), QSize(15, 15) * ratio);
    // A half turn maps pixels exactly onto pixels, so the two images can be compared without a
    // tolerance.
    const QTransform turn = QTransform().rotate(180);
    QCOMPARE(Icon::Get("dw").toImage(),
             Icon::Get("uw").transformed(turn, Qt::FastTransformation).toImage());
    // Without this check a symmetrical or empty image would pass the comparison above.
    QVERIFY(Icon::Get("uw").toImage() != Icon::Get("dw").toImage());
    QVERIFY(Icon::Get("nothing").isNull());
  }

  // The dialog is centred on its parent's window when it appears: after the window moved
  // since the dialog was made, and after its message made it taller.
  void dialogCentredOnParent_data() {
    QTest::addColumn<QPoint>("moved");  // the parent's move between making and showing
    QTest::addColumn<QString>("text");
    QTest::newRow("as made") << QPoint() << "Hello";
    QTest::newRow("parent moved") << QPoint(-240, 130) << "Hello";
    QTest::newRow("long message")
        << QPoint() << QString("A long message that wraps over many lines. ").repeated(12);
  }
  void dialogCentredOnParent() {
    QFETCH(QPoint, moved);
    QFETCH(QString, text);
    QWidget parent;
    parent.setGeometry(300, 200, 900, 700);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QWidget child(&parent);  // the dialog centres on the parent's window
    auto* dialog = new WDialog(&child);
    // The centre at construction, kept to show later that the dialog really had to move.
    const QPoint made = dialog->frameGeometry().center();
    if (!moved.isNull()) {
      const QPoint from = parent.pos();
      // The window system may apply the move later. The dialog must not be shown before it has
      // happened, or it would be centred on the old position. In the moved row the parent goes
      // from 300,200 to 60,330.
      parent.move(from + moved);
      QTRY_COMPARE(parent.pos(), from + moved);
    }
    dialog->Button("OK")->Message(text, true);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    if (!moved.isNull())
      QVERIFY2((made - parent.frameGeometry().center()).manhattanLength() > 2,
               "the case does not tell a centred dialog from one left where it was made");
    const QPoint centre = dialog->frameGeometry().center();
    const QPoint target = parent.frameGeometry().center();
    // manhattanLength is the sum of the horizontal and vertical distances. Two pixels are allowed
    // because the centre of a rectangle is rounded to whole pixels.
    QVERIFY2((centre - target).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    QVERIFY(dialog->isModal());
    QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog->width() >= 330);
    delete dialog;
  }

  // With no parent there is nothing to centre on, so the position must stay as it was. The
  // modality then covers the whole application, unlike the window-modal error dialog tested
  // further down.
  void dialogWithoutParentStays() {
    WDialog dialog;
    const QPoint before = dialog.pos();
    dialog.Button("OK")->Message("Hello");
    QCOMPARE(dialog.pos(), before);
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
  }

  void messageHeight_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << "Ok.";
    QTest::newRow("long") << QString("A long message that wraps over many lines. ").repeated(12);
  }
  void messageHeight() {
    QFETCH(QString, text);
    qApp->setStyleSheet(StyleSheet::Build());  // the button row's height comes from the sheet
    QWidget window;  // a dialog with a parent is laid out once at its making, before its text
    window.resize(800, 600);
    window.show();
    // Runs the four combinations of opening at once or later, with and without a parent, because
    // the layout happens at a different moment in each.
    for (const auto& [open, parent] : {std::pair{false, false}, std::pair{true, false},
                                       std::pair{false, true}, std::pair{true, true}}) {
      WDialog dialog(parent ? &window : nullptr);
      dialog.Button("OK")->Message(text, open);
      auto* label = qobject_cast<QLabel*>(dialog.body);
      QVERIFY(label);
      QCOMPARE(label->text(), "<div>" + text + "</div>");
      QVERIFY(label->wordWrap());
      QCOMPARE(dialog.isVisible(), open);
      // The height must be final before the dialog is shown. If showing it changed the height, a
      // dialog centred earlier would end up off centre.
      const int fixed = dialog.height();
      dialog.show();  // as a caller's exec() would
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      QCOMPARE(dialog.height(), fixed);
      QVERIFY(label->height() >= 80);
      // The rest of the dialog takes 41 pixels, so a label at its minimum of 80 gives a dialog of
      // 121.
      QCOMPARE(dialog.height(), label->height() + 41);
      // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row
      // below it: no gap and no overlap.
      QCOMPARE(dialog.buttons->geometry().top(), label->geometry().bottom() + 1);
      // The long text has 516 characters and the short one 3, so this applies to the long row
      // alone and shows that wrapping made the label grow.
      if (text.size() > 100) QVERIFY(label->height() > 120);
    }
  }

  void buttons_data() {
    QTest::addColumn<bool>("withAction");
    QTest::addColumn<bool>("escape");
    QTest::newRow("action") << true << false;
    QTest::newRow("empty action") << false << false;
    QTest::newRow("escape") << true << true;
  }
  void buttons() {
    QFETCH(bool, withAction);
    QFETCH(bool, escape);
    int runs = 0;
    // A guarded pointer, because clicking a button deletes the dialog. It turns null at that
    // moment, which the checks below rely on.
    QPointer<WDialog> dialog = new WDialog();
    bool visibleDuringAction = true;
    dialog
        ->Button("Yes", withAction ? std::function<void()>([&] {
                   // Counts the runs and notes whether the dialog was still on screen. It must be
                   // hidden before the action starts, so that an action that takes long or opens
                   // another window does not leave it standing.
                   ++runs;
                   visibleDuringAction = dialog && dialog->isVisible();
                 })
                                   : std::function<void()>())
        ->Button("No")
        ->Message("Sure?", true);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->buttons->findChildren<QPushButton*>().size(), 2);
    if (escape) {
      QTest::keyClick(dialog, Qt::Key_Escape);
    } else {
      // The first button is "Yes". In the empty action row it holds an empty std::function, and
      // calling that would throw, so the click must close the dialog without calling it.
      dialog->buttons->findChildren<QPushButton*>().first()->click();
    }
    QVERIFY(dialog);  // deletion is deferred
    QVERIFY(!dialog->isVisible());
    FlushDeletes();
    QCOMPARE(runs, withAction && !escape ? 1 : 0);
    if (runs) QVERIFY(!visibleDuringAction);
    QCOMPARE(dialog.isNull(), !escape);  // Escape only closes
    // Needed after Escape, where the dialog is still alive. In the other rows the pointer is null
    // and the delete does nothing.
    delete dialog;
  }

  void dragging() {
    WDialog dialog;
    dialog.Message("Drag me", true);
    dialog.move(100, 100);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    // Moves carry the button that is held; Qt drops button-less moves without tracking.
    auto send = [&](QEvent::Type type, Qt::MouseButton button, QPoint global) {
      // In Qt a move event names no button of its own and lists the held ones separately, while a
      // release lists none as held. The events are built to match.
      const Qt::MouseButton held = type == QEvent::MouseMove ? Qt::NoButton : button;
      QMouseEvent e(type, dialog.mapFromGlobal(global), global, held,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
      QApplication::sendEvent(&dialog, &e);
    };
    const QPoint press = start + QPoint(20, 20);
    send(QEvent::MouseButtonPress, Qt::LeftButton, press);
    send(QEvent::MouseMove, Qt::LeftButton, press + QPoint(30, 15));
    // Both moves are measured from the press point, so the window must end at 50,40 from its
    // start. Adding the two up would give 80,55.
    send(QEvent::MouseMove, Qt::LeftButton, press + QPoint(50, 40));
    // The window system applies moves asynchronously.
    QTRY_COMPARE(dialog.pos(), start + QPoint(50, 40));
    send(QEvent::MouseButtonRelease, Qt::LeftButton, press + QPoint(50, 40));
    // The event still claims that the left button is held, so the window stays put only if the
    // release ended the drag.
    send(QEvent::MouseMove, Qt::LeftButton, press + QPoint(90, 90));
    // That nothing happens cannot be polled for, so a late move gets 50 ms to show up.
    QTest::qWait(50);
    QCOMPARE(dialog.pos(), start + QPoint(50, 40));
    send(QEvent::MouseButtonPress, Qt::RightButton, press);
    send(QEvent::MouseMove, Qt::RightButton, press + QPoint(5, 5));
    QTest::qWait(50);
    QCOMPARE(dialog.pos(), start + QPoint(50, 40));
  }

  void databaseErrorDialog() {
    QTemporaryDir home;
    // Must be set before the library is opened, so that its file lies in the temporary folder and
    // the reset below deletes nothing else.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QVERIFY(Library::Open());
    Library::Prepare();
    CONFS = new Configs();

    QWidget window;
    window.resize(600, 400);
    window.show();
    // An error without a type means success: the call returns false and makes no dialog.
    QVERIFY(!WDialog::DbError(&window, QSqlError()));
    QCOMPARE(window.findChildren<WDialog*>().size(), 0);

    // StatementError has the value 2, which is the number in the expected text. Of the two
    // messages the driver's is shown.
    const QSqlError error("driver said no", "db said no", QSqlError::StatementError);
    QVERIFY(WDialog::DbError(&window, error));
    const auto dialogs = window.findChildren<WDialog*>();
    QCOMPARE(dialogs.size(), 1);
    QPointer<WDialog> dialog = dialogs.first();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);  // opened without blocking
    auto* label = qobject_cast<QLabel*>(dialog->body);
    QVERIFY(label);
    QCOMPARE(label->text(),
             QStringLiteral("<div><div>DB 2 Error.</div><div>driver said no</div></div>"));
    const auto buttons = dialog->buttons->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), QStringLiteral("Reset APP"));

    // The button resets the library: the file goes and a new instance is started.
    QTemporaryDir bin;
    const QString program = bin.path() + "/tovimar";
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Stands in for the application. When run, it creates the file "started" beside itself, which
    // the test can wait for.
    script.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    // Closed before it is run, because a program file still open for writing cannot be executed on
    // Linux.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Library::SetProgram(program);
    buttons.first()->click();
    // Set back right after the click, so that the script is not used beyond this test.
    Library::SetProgram(QString());
    FlushDeletes();
    QVERIFY(dialog.isNull());
    QVERIFY(!QFile::exists(Library::File()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin.path() + "/started"), 30000);
    delete CONFS;
    CONFS = nullptr;
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
  }

  void bbutton_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("padding");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("style");
    // A height of 0 means a square button: the width 30 gives 30 by 30. The "wide" row passes 20
    // and gets 42 by 20.
    QTest::newRow("square") << 0 << 0 << QSize(30, 30) << QString();
    QTest::newRow("footer") << 0 << 14 << QSize(42, 42) << "QPushButton {padding-bottom: 14}";
    QTest::newRow("wide") << 20 << 0 << QSize(42, 20) << QString();
  }
  void bbutton() {
    QFETCH(int, height);
    QFETCH(int, padding);
    QFETCH(QSize, size);
    QFETCH(QString, style);
    BButton b("search", "Find", 18, size.width(), height, padding);
    QCOMPARE(b.size(), size);
    // Equal minimum and maximum sizes keep a layout from stretching the button.
    QCOMPARE(b.minimumSize(), size);
    QCOMPARE(b.maximumSize(), size);
    QCOMPARE(b.iconSize(), QSize(18, 18));
    QVERIFY(!b.icon().isNull());
    QVERIFY(!b.icon().pixmap(18).isNull());
    QCOMPARE(b.toolTip(), QStringLiteral("Find"));
    // The button shows an icon without text, so the tool tip also serves as the name that a screen
    // reader announces.
    QCOMPARE(b.accessibleName(), QStringLiteral("Find"));
    // Tab reaches it; a click leaves the keyboard focus where it was.
    QCOMPARE(b.focusPolicy(), Qt::TabFocus);
    QCOMPARE(b.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(b.styleSheet(), style);
  }

  void svgEngine() {
    QFile f(":/img/volume.svg");
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Makes the hidden part of the drawing visible, so that the whole icon is painted.
    const QByteArray svg = f.readAll().replace("opacity: 0;", "opacity: 1;");
    auto* engine = new SVGIconEngine(svg);
    QIcon icon(engine);  // owns the engine
    const QPixmap p = icon.pixmap(QSize(48, 48));
    QCOMPARE(p.size(), QSize(48, 48) * qApp->devicePixelRatio());
    const QImage image = p.toImage();
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);  // transparent background
    int painted = 0;
    // Counts pixels that are more than half opaque, so faint edges do not count. Over 100 of them
    // shows that something was really drawn.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 128;
    QVERIFY(painted > 100);
    // The clone belongs to the caller, unlike the engine inside the icon. It must paint the same
    // pixels from its own data.
    QScopedPointer<QIconEngine> copy(engine->clone());
    QCOMPARE(copy->pixmap(QSize(48, 48), QIcon::Normal, QIcon::Off).toImage(),
             engine->pixmap(QSize(48, 48), QIcon::Normal, QIcon::Off).toImage());
  }

  void clickJumps() {
    // Declared before the slider, so it is destroyed after it. A widget does not take ownership of
    // the style it is given.
    SClickable style;
    QCOMPARE(style.styleHint(QStyle::SH_Slider_AbsoluteSetButtons), int(Qt::LeftButton));
    // Hints that the class does not change must still come from the application's style.
    QCOMPARE(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay),
             qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
    QSlider slider(Qt::Horizontal);
    slider.setStyle(&style);
    // A style sheet makes Qt wrap the widget's style in another one. The click rule has to work
    // through that wrapper too.
    slider.setStyleSheet("QSlider {height: 12px}");
    slider.setRange(0, 100);
    slider.resize(400, 20);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    // 300 of 400 pixels is 75 percent, so the value should be about 75. The width of the handle
    // shifts it slightly, hence the tolerance of 3. A page step, 10 by default, would leave it far
    // below.
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
    QVERIFY2(qAbs(slider.value() - 75) <= 3, qPrintable(QString::number(slider.value())));
  }
};

int main(int argc, char* argv[]) {
  TestEnv env;
  // Comes before the application object is made. That order must be kept for settings which Qt
  // reads while constructing it.
  Startup::Before();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tovimar"));
  TestTheme test;
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_theme.moc"
