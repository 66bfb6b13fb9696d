// The error overlay's table of codes (message, icon, buttons, help link) and the loading
// overlay's states, with the English catalogue and the application's style.
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <QUrl>

#include "app/Build.h"
#include "resources/Resources.h"
#include "tests/harness/Browser.h"
#include "tests/harness/TestEnv.h"
#include "ui/MError.h"
#include "ui/MLoad.h"
#include "ui/StyleSheet.h"
#include "ui/WLoad.h"

namespace {}  // namespace

// Both overlays live in one shown parent widget and are reused by all tests, so each test sets the
// state it depends on. The error tests call Show() with a code, a sub-code and a text and then
// read the overlay's widgets, while loading() steps the other overlay through progress values.
// Links are followed through a Browser object registered as the https handler, which records the
// URL.
class TstOverlays : public QObject {
  Q_OBJECT

  QWidget view;
  // Children of view, which deletes them; the plain pointers own nothing.
  MError* error = nullptr;
  MLoad* load = nullptr;

  // The visible buttons as a mask of MError::Button bits.
  int Buttons() const {
    // isVisibleTo(error) tells whether a button would show with the overlay, whatever the state of
    // the windows above it. Collecting all five in one mask means that an unexpected extra button
    // fails a row just as a missing one does.
    int mask = 0;
    if (error->support->isVisibleTo(error)) mask |= MError::SUPPORT;
    if (error->retry->isVisibleTo(error)) mask |= MError::RETRY;
    if (error->redownload->isVisibleTo(error)) mask |= MError::REDOWNLOAD;
    if (error->exam->isVisibleTo(error)) mask |= MError::EXAM;
    if (error->course->isVisibleTo(error)) mask |= MError::COURSE;
    return mask;
  }

 private slots:
  void initTestCase() {
    view.resize(800, 500);
    error = new MError(&view);
    error->resize(view.size());
    load = new MLoad(&view);
    load->resize(view.size());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    domain = QStringLiteral("help.example.org/en");
  }

  void table_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("amber");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("link");  // caption, empty when the link is hidden
    QTest::addColumn<QString>("anchor");
    const QString err = QStringLiteral("Error Help");
    const QString app = QStringLiteral("Download New Version");
    const QString up = QStringLiteral("../#p2");
    // Codes 1 and 18 are the two rows with the amber icon; the others expect the red one.
    QTest::newRow("1 new version")
        << 1 << 0 << ""
        << "A new version of the app is available." << true << true << 0 << app << up;
    QTest::newRow("4 audio") << 4 << 3 << ""
                             << "Error 3 occurred while playing audio." << false << true << 0 << err
                             << "settings#aud-err";
    QTest::newRow("5 exam") << 5 << 0 << ""
                            << "You have not passed the prerequisite exam for this lesson." << false
                            << true << int(MError::EXAM) << ""
                            << "";
    // The three file errors 11, 12 and 13 offer the same retry button and caption and differ in
    // the verb and the anchor, so a mixed-up code would show here.
    QTest::newRow("11 open") << 11 << 5 << ""
                             << "Error 5 occurred while opening the file." << false << true
                             << int(MError::RETRY) << err << "errors#fopen";
    QTest::newRow("12 read") << 12 << 99 << ""
                             << "Error 99 occurred while reading the file." << false << true
                             << int(MError::RETRY) << err << "errors#fread";
    QTest::newRow("13 write") << 13 << 7 << ""
                              << "Error 7 occurred while writing the file." << false << true
                              << int(MError::RETRY) << err << "errors#fwrite";
    // For this code the sub-code is an amount and the text a drive name: 120 and Disk become "at
    // least 120 MB on drive Disk". The left-to-right mark after the name has to come through
    // unchanged.
    QTest::newRow("14 space")
        << 14 << 120 << "Disk\u200E"
        << "There is not enough disk space. Free up at least 120 MB on drive Disk\u200E." << false
        << true << int(MError::RETRY) << err << "errors#fspace";
    // The sub-code is part of the anchor as well as of the message: 3 gives errors#net3, and
    // link() gets net7 from a sub-code of 7.
    QTest::newRow("18 offline")
        << 18 << 3 << ""
        << "Network error 3 while updating. You can still use the course offline, but its data may "
           "be out of date."
        << true << true << int(MError::COURSE) << "Network Error Help"
        << "errors#net3";
    QTest::newRow("550 unsupported")
        << 550 << 0 << ""
        << "This version of the app is no longer supported. Please download and install the new "
           "version."
        << false << true << 0 << app << up;
    QTest::newRow("580 unknown file")
        << 580 << 0 << ""
        << "The publisher has not uploaded this file or has removed it from the server." << false
        << false << 0 << ""
        << "";
    QTest::newRow("581 newer app") << 581 << 0 << ""
                                   << "This file requires a newer version of the app to be played."
                                   << false << true << 0 << app << up;
    QTest::newRow("582 incomplete")
        << 582 << 0 << ""
        << "This file has not been fully uploaded yet." << false << false << 0 << ""
        << "";
    // A supplied text is shown as it stands, so its %1 must not be taken for a placeholder. The
    // number 404 does not appear in the message.
    QTest::newRow("other code with text") << 404 << 0 << "Not here %1"
                                          << "Not here %1" << false << false << 0 << ""
                                          << "";
    QTest::newRow("other code without text")
        << 503 << 2 << ""
        << "Unknown error 503-2 occurred." << false << false << 0 << ""
        << "";
    // Without a text the code and sub-code are joined by a dash and both keep their sign, hence
    // -3, a dash and -4.
    QTest::newRow("negative code") << -3 << -4 << ""
                                   << "Unknown error -3--4 occurred." << false << false << 0 << ""
                                   << "";
    // Unlike the general message, the playback errors show a single dash before a negative
    // sub-code: 600 and -22 read 600-22, not 600--22.
    QTest::newRow("600 playback") << 600 << -22 << ""
                                  << "Error 600-22 occurred while playing the file." << false
                                  << true << int(MError::REDOWNLOAD | MError::RETRY) << ""
                                  << "";
    QTest::newRow("601 negated sub-code") << 601 << -5 << ""
                                          << "Error 601-5 occurred while playing the file." << false
                                          << true << int(MError::REDOWNLOAD | MError::RETRY) << ""
                                          << "";
  }
  void table() {
    QFETCH(int, code);
    QFETCH(int, sub);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(bool, amber);
    QFETCH(bool, bar);
    QFETCH(int, buttons);
    QFETCH(QString, link);
    QFETCH(QString, anchor);
    // A marker that no row expects from a link. After Show() it must be replaced when the row has
    // a link and still be there when it has none.
    error->anchor = QStringLiteral("earlier");
    error->Show(code, sub, text);
    QVERIFY(error->isVisible());
    QCOMPARE(error->message->text(), message);
    // Icons cannot be compared directly, so both are rendered to images. The expected one is drawn
    // at 80 by 80, which means the overlay has to use that size too.
    const QImage icon = error->icon->pixmap(Qt::ReturnByValue).toImage();
    const QImage expected =
        QIcon(amber ? QStringLiteral(":/img/errory.svg") : QStringLiteral(":/img/error.svg"))
            .pixmap(80, 80)
            .toImage();
    QCOMPARE(icon, expected);
    QCOMPARE(error->bar->isVisibleTo(error), bar);
    QCOMPARE(Buttons(), buttons);
    QCOMPARE(error->link->isVisibleTo(error), !link.isEmpty());
    if (!link.isEmpty()) QCOMPARE(error->link->text(), link);
    // A message without help link keeps the anchor of the one before.
    QCOMPARE(error->anchor, link.isEmpty() ? QStringLiteral("earlier") : anchor);
  }

  // Code 0 hides the overlay, and still sets the red icon first.
  void codeZero() {
    // Code 1 comes first because its icon is amber. Finding the red icon afterwards proves that
    // the call with code 0 set it, even though the overlay ends up hidden.
    error->Show(1, 0, QString());
    QVERIFY(error->isVisible());
    error->Show(0, 0, QString());
    QVERIFY(error->isHidden());
    QCOMPARE(error->icon->pixmap(Qt::ReturnByValue).toImage(),
             QIcon(QStringLiteral(":/img/error.svg")).pixmap(80, 80).toImage());
  }

  void link_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("url");
    QTest::newRow("file error") << 11 << "https://help.example.org/en/player/help/errors#fopen";
    QTest::newRow("network") << 18 << "https://help.example.org/en/player/help/errors#net7";
    QTest::newRow("version keeps its ../") << 1 << "https://help.example.org/en/player/help/../#p2";
  }
  void link() {
    QFETCH(int, code);
    QFETCH(QString, url);
    Browser browser;
    // Qt passes every https URL to the Open slot of this object instead of starting a browser. The
    // handler is removed before the object goes out of scope, since it would otherwise refer to a
    // destroyed receiver.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Open");
    // The same sub-code goes to every row, but it shows up in the network link alone, as net7.
    error->Show(code, 7, QString());
    QTest::mouseClick(error->link, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(browser.urls.size(), 1);
    QCOMPARE(browser.urls[0].toString(QUrl::None), url);
  }

  // The loading overlay: a wait with progress, its end, and a second end that changes nothing.
  void loading() {
    // An empty text means a plain wait: the spinner shows, while the label and the help button
    // stay hidden. The next call lowers the progress to 0.2 with a message, which brings both out.
    load->Loading(0.5, QString());
    QVERIFY(load->isVisible());
    QVERIFY(load->spinner->isVisible());
    QVERIFY(load->label->isHidden());
    QVERIFY(load->help->isHidden());
    load->Loading(0.2, QStringLiteral("Error 3 while downloading from http://c1"));
    QVERIFY(load->label->isVisible());
    QCOMPARE(load->label->text(), QStringLiteral("Error 3 while downloading from http://c1"));
    QVERIFY(load->help->isVisible());
    QCOMPARE(load->help->text(), QStringLiteral("Network Help"));
    load->Loading(1.0, QString());
    QVERIFY(load->isHidden());
    QVERIFY(load->spinner->isHidden());
    QVERIFY(load->hidden);
    // Showing the widget directly goes around Loading(), so the overlay still counts itself as
    // hidden. If the second end did any work, it would hide the widget again and the check below
    // would fail.
    load->show();  // what a second end must not touch
    load->Loading(1.0, QString());
    QVERIFY(load->isVisible());
    load->hide();

    Browser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Open");
    // click() triggers the button without a mouse event, so it works here although the overlay has
    // just been hidden.
    load->help->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // value(0) returns an empty URL when nothing was opened, so that case fails the comparison
    // instead of reading past the end of the list.
    QCOMPARE(browser.urls.value(0).toString(),
             QStringLiteral("https://help.example.org/en/player/"));
  }
};

int main(int argc, char* argv[]) {
  TestEnv env;
  QApplication app(argc, argv);
  // Comes before the style sheet and the catalogue, because the catalogue is loaded from a
  // resource path, as are the icons the tests compare.
  InitResources();
  app.setStyleSheet(StyleSheet::Build());
  QTranslator english;
  if (!english.load(QStringLiteral(":/qm/English.qm"))) qFatal("no English catalogue");
  // Installed before qExec starts, since initTestCase() builds the overlays and the expected
  // messages are in English. The translator is declared before the test object and so outlives its
  // widgets.
  QCoreApplication::installTranslator(&english);
  TstOverlays test;
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_overlays.moc"
