// The text and image views under real widgets and fonts: line breaks before images, image
// widths and blocks, files that must not be read, links, and the picture view's geometry.
#include <sys/stat.h>
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include "app/Startup.h"
#include "courses/RichText.h"
#include "resources/Resources.h"
#include "tests/harness/AccessCheck.h"
#include "tests/harness/Browser.h"
#include "tests/harness/Fifo.h"
#include "tests/harness/TestEnv.h"
#include "ui/StyleSheet.h"
#include "views/ImageFile.h"
#include "views/MImage.h"
#include "views/MText.h"

namespace {

// Points at the TestEnv that lives on main's stack and is not owned here. Qt Test calls the slots
// without arguments, so they reach the scratch folder through this pointer. It is null until main
// sets it, so Folder and Picture must not be called before that.
TestEnv* env = nullptr;

// Only builds the path. The folder itself comes into being with the first call of Picture.
QString Folder() { return env->Scratch() + QStringLiteral("/course/data"); }

// A w x h picture in the course's data folder, one colour.
QString Picture(const QString& name, int w, int h, QColor colour = Qt::blue) {
  // Creates the whole path, parents included, and does nothing if it is there already.
  // QImage::save does not create folders.
  QDir().mkpath(Folder());
  const QString path = Folder() + QLatin1Char('/') + name;
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  image.save(path, "PNG");
  return path;
}

// Returns the width the document lays out for the k-th image, not the file's width. MText::images
// holds document positions, and an image takes up exactly one character there. k must be a valid
// index, so callers compare images.size() first or know that the text has an image.
int ImageWidth(MText& text, int k) {
  QTextCursor c(text.document());
  c.setPosition(text.images.at(k));
  // A cursor's charFormat is that of the character before its position, so the position has to end
  // up one past the image. Left at the image itself, it would give the format of the text in
  // front.
  c.setPosition(text.images.at(k) + 1, QTextCursor::KeepAnchor);
  return int(c.charFormat().toImageFormat().width());
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a _data twin runs
// once for each row of it, and a failed QCOMPARE or QVERIFY returns from the slot at once. The
// slots share one scratch folder, and a file that one of them writes is still there for those
// after it.
class TstReading : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the other slots. It also creates the data folder, which the SVG tests write
  // into without creating it themselves.
  void initTestCase() {
    Picture(QStringLiteral("w300.png"), 300, 120);
    Picture(QStringLiteral("w40.png"), 40, 40);
  }

  // The line break directly before an image or pre block goes, with the spaces after it.
  void lineBreaks_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("br, spaces, img") << "a<br>  \n <img src='x.png'>"
                                     << "a<img src='x.png'>";
    QTest::newRow("br/ then pre") << "a<br/><pre>b</pre>"
                                  << "a<pre>b</pre>";
    // Text stands between the break and the image, so the break belongs to the text and must
    // survive.
    QTest::newRow("br before text") << "a<br> b<img src='x.png'>"
                                    << "a<br> b<img src='x.png'>";
    // Covers a break at the very start of the body and a second one after an image, so the
    // cleaning has to find every match and not just the first.
    QTest::newRow("two of them") << "<br><img src='x'><br> <img src='y'>"
                                 << "<img src='x'><img src='y'>";
    // The match is case sensitive: only a lower case br is taken out.
    QTest::newRow("upper case tag stays") << "a<BR><img src='x'>"
                                          << "a<BR><img src='x'>";
  }
  void lineBreaks() {
    QFETCH(QString, body);
    QFETCH(QString, cleaned);
    MText text;
    // Show returns the body as cleaned, so the rule can be compared as a string without looking
    // into the document.
    QCOMPARE(text.Show(QStringLiteral("title"), body), cleaned);
  }

  // avail = width - 1 - 41 with images; a file that may not be read gets width 0.
  void imageWidths_data() {
    QTest::addColumn<QString>("src");
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("width");
    const QString w300 = Folder() + QStringLiteral("/w300.png");
    QTest::newRow("300 in 1000") << w300 << 1000 << 300;
    // 200 - 1 - 41 = 158 is less than the natural 300, so the image shrinks. In the row above, 958
    // are available and the picture keeps its 300, as images are not enlarged.
    QTest::newRow("300 in 200") << w300 << 200 << 158;
    // The same file given as a URL must pass the same check and get the same width as its plain
    // path.
    QTest::newRow("file: url") << QUrl::fromLocalFile(w300).toString() << 1000 << 300;
    QTest::newRow("missing file") << Folder() + QStringLiteral("/none.png") << 1000 << 0;
    // A device that never ends: reading it as a picture would not come to a stop.
    QTest::newRow("/dev/zero") << "/dev/zero" << 1000 << 0;
    QTest::newRow("outside the data folder")
        << env->Scratch() + QStringLiteral("/outside.png") << 1000 << 0;
    // The path starts with the data folder's own name, so comparing prefixes would not be enough
    // to refuse it.
    QTest::newRow("way out of the folder")
        << Folder() + QStringLiteral("/../outside.png") << 1000 << 0;
    // The name lies inside the folder but the link's target does not, so the target has to decide.
    QTest::newRow("link out of the folder") << Folder() + QStringLiteral("/link.png") << 1000 << 0;
    // Opening a FIFO for reading blocks until something writes to it, so a view that tried would
    // hang the test instead of failing it.
    QTest::newRow("FIFO in the folder") << Folder() + QStringLiteral("/fifo.png") << 1000 << 0;
    QTest::newRow("resource") << ":/skin/logo" << 1000 << 0;
  }
  void imageWidths() {
    QFETCH(QString, src);
    QFETCH(int, view);
    QFETCH(int, width);
    // Readable pictures in the wrong places.
    QImage(80, 80, QImage::Format_RGB32).save(env->Scratch() + QStringLiteral("/outside.png"));
    // These lines run again for every row. From the second row on, the link and the FIFO exist
    // already, the calls fail and the first ones stay in use.
    QFile::link(env->Scratch() + QStringLiteral("/outside.png"),
                Folder() + QStringLiteral("/link.png"));
    ::mkfifo(QFile::encodeName(Folder() + QStringLiteral("/fifo.png")).constData(), 0600);

    MText text;
    // The data folder has to be set before Show, which decides from it which files may be read.
    text.data = QDir(Folder());
    text.resize(view, 400);
    text.Show(QStringLiteral("t"), QStringLiteral("<p>before <img src=\"%1\"> after</p>").arg(src));
    // A refused image still counts as an image with a position of its own. Only its width is 0.
    QCOMPARE(text.images.size(), 1);
    QCOMPARE(ImageWidth(text, 0), width);
    // A refused file is never read: the document holds one transparent pixel for it.
    const QImage loaded =
        text.document()->resource(QTextDocument::ImageResource, QUrl(src)).value<QImage>();
    // The pictures here are wider than one pixel, so a width above 1 tells a loaded file from the
    // placeholder.
    QCOMPARE(loaded.width() > 1, width > 0);

    // A resize refits from the cached natural width.
    text.resize(view + 100, 400);
    // For the 200 view this gives min(300, 300 - 42) = 258, up from 158. For the 1000 view it
    // stays at 300, and a refused file stays at 0.
    QCOMPARE(ImageWidth(text, 0), width ? std::min(300, view + 100 - 42) : 0);
  }

  // Each image stands in a centred block of its own; adjacent images share one; the text
  // around them continues in ordinary blocks of 125 % line height.
  void imageBlocks() {
    MText text;
    text.data = QDir(Folder());
    text.resize(800, 600);
    const QString a = Folder() + QStringLiteral("/w40.png");
    text.Show(
        QStringLiteral("t"),
        QStringLiteral("<p>one <img src='%1'><img src='%1'> two <img src='%1'> three</p>").arg(a));
    QCOMPARE(text.images.size(), 3);
    const QTextBlock pair = text.document()->findBlock(text.images[0]);
    QCOMPARE(text.document()->findBlock(text.images[1]).blockNumber(), pair.blockNumber());
    // An image is one character in a block's text, so size 2 also shows that the space before the
    // first image did not move into this block.
    QCOMPARE(pair.text().size(), 2);  // the two images and nothing else
    // The mask drops the vertical flags, so that only the horizontal alignment is compared.
    QCOMPARE(pair.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(pair.blockFormat().topMargin(), 5.0);
    QCOMPARE(pair.blockFormat().bottomMargin(), 10.0);
    const QTextBlock single = text.document()->findBlock(text.images[2]);
    QVERIFY(single.blockNumber() > pair.blockNumber());
    QCOMPARE(single.text().size(), 1);
    QCOMPARE(single.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The spaces next to the images stay with the words they were written beside, which is why
    // "one " keeps its trailing one and " two " keeps both.
    QCOMPARE(pair.previous().text(), QStringLiteral("one "));
    QCOMPARE(pair.next().text(), QStringLiteral(" two "));
    QCOMPARE(single.next().text(), QStringLiteral(" three"));
    for (const QTextBlock& b : {pair.previous(), pair.next(), single.next()}) {
      QCOMPARE(b.blockFormat().lineHeight(), 125.0);
      QCOMPARE(b.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
      // Only centring is ruled out. Left or right is left open.
      QVERIFY((b.blockFormat().alignment() & Qt::AlignHCenter) == 0);
    }
  }

  void noImageUnchangedByResize() {
    MText text;
    text.resize(600, 400);
    text.Show(QStringLiteral("t"), QStringLiteral("<p>only <b>words</b></p><pre>x  y</pre>"));
    QVERIFY(text.images.isEmpty());
    // The HTML holds contents and formats but not line wrapping, so a plain new layout leaves it
    // the same while any rewritten format would show up as a difference. The view then goes both
    // narrower and wider than the 600 it started with.
    const QString before = text.document()->toHtml();
    text.resize(300, 400);
    text.resize(900, 500);
    QCOMPARE(text.document()->toHtml(), before);
  }

  // A picture is decoded at about the screen's width, not at the size the server sent.
  void largePictureDecodedSmall() {
    const QString big = Picture(QStringLiteral("big.png"), 6000, 60);
    MText text;
    text.data = QDir(Folder());
    text.resize(500, 400);
    text.Show(QStringLiteral("t"), QStringLiteral("<img src='%1'>").arg(big));
    // The laid out width still follows the view, 500 - 42 = 458, whatever size the picture was
    // decoded at.
    QCOMPARE(ImageWidth(text, 0), 500 - 42);
    const QImage loaded =
        text.document()->resource(QTextDocument::ImageResource, QUrl(big)).value<QImage>();
    QVERIFY(!loaded.isNull());
    // Compared only with the file's own width, because the exact decoded width depends on the
    // screen the test runs on.
    QVERIFY2(loaded.width() < 6000, qPrintable(QString::number(loaded.width())));
  }

  // Links open in the browser for http, https and mailto only; nothing is followed inside.
  void links_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.org/page" << true;
    QTest::newRow("http") << "http://example.org/" << true;
    QTest::newRow("mailto") << "mailto:a@example.org" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    // Without a scheme, a text browser would by default try to load this as its next page.
    QTest::newRow("relative file") << "notes.html" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
  }
  void links() {
    QFETCH(QString, href);
    QFETCH(bool, opened);
    Browser browser;
    const QStringList schemes{"http", "https", "mailto", "file", "data"};
    // file and data are caught as well, so that a link opened by mistake is counted here and does
    // not start a program on the desktop. QDesktopServices calls the slot by its name, "Open".
    for (const QString& s : schemes) QDesktopServices::setUrlHandler(s, &browser, "Open");
    MText text;
    text.resize(600, 400);
    text.show();
    text.Show(QStringLiteral("t"), QStringLiteral("<p><a href='%1'>LINKWORD</a></p>").arg(href));
    QVERIFY(QTest::qWaitForWindowExposed(&text));
    // Taken before the click. If the view followed the link itself, the document would be replaced
    // and the comparison at the end would fail.
    const QString html = text.document()->toHtml();
    QTextCursor found = text.document()->find(QStringLiteral("LINKWORD"));
    QVERIFY(!found.isNull());
    // Drops the selection and puts the cursor between "LI" and "NKWORD", so that the click lands
    // well inside the link and not on its edge.
    found.setPosition(found.selectionStart() + 2);
    const QPoint at = text.cursorRect(found).center();
    // cursorRect is in viewport coordinates, so the click has to go to the viewport and not to the
    // view around it.
    QTest::mouseClick(text.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (opened) QTRY_COMPARE_WITH_TIMEOUT(browser.urls.size(), 1, 5000);
    QTest::qWait(300);  // a followed link would have loaded by now
    for (const QString& s : schemes) QDesktopServices::unsetUrlHandler(s);
    // Exactly one, so a click that opened the same link twice would fail too.
    QCOMPARE(browser.urls.size(), opened ? 1 : 0);
    if (opened) QCOMPARE(browser.urls.first(), QUrl(href));
    QCOMPARE(text.document()->toHtml(), html);
    // A text browser sets its source when it navigates. Still empty, it shows that no page was
    // loaded.
    QVERIFY(text.source().isEmpty());
  }

  // Read by keyboard and screen reader: the text view is named after the item (plain, no
  // direction marks), Tab walks its links in order and Return opens the one reached, as a
  // click does; the picture view is named.
  void keyboardReading_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QString>("opened");
    // The right-to-left mark in front must not reach the accessible name.
    QTest::newRow("first link") << "\u200Flesson one"
                                << "lesson one" << 1 << "https://example.org/a";
    // The name loses both the embedding marks around the title and the bold tags within it. The
    // second Tab must reach the mailto link.
    QTest::newRow("second link, marked title") << "\u202Bدرس <b>دوم</b>\u202C"
                                               << "درس دوم" << 2 << "mailto:b@example.org";
  }
  void keyboardReading() {
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(int, tabs);
    QFETCH(QString, opened);
    Browser browser;
    for (const char* scheme : {"https", "mailto"})
      QDesktopServices::setUrlHandler(scheme, &browser, "Open");
    // A failing check returns early, and this guard still removes the handlers then. It is
    // declared after browser and so runs before browser is destroyed, which leaves no handler
    // pointing at a dead object.
    const auto restore = qScopeGuard([] {
      for (const char* scheme : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
    });
    MText text;
    text.resize(600, 400);
    text.show();
    text.Show(title, QStringLiteral("<p><a href='https://example.org/a'>first</a> and "
                                    "<a href='mailto:b@example.org'>second</a></p>"));
    // Being exposed is enough for a mouse click, but keyboard focus needs the active window.
    QVERIFY(QTest::qWaitForWindowActive(&text));
    QCOMPARE(AccessCheck::Name(&text), name);
    QVERIFY(text.focusPolicy() & Qt::TabFocus);
    text.setFocus(Qt::TabFocusReason);
    // With the focus on the view and no link chosen yet, the first Tab reaches the first link, so
    // the number of Tabs is the number of the link.
    for (int i = 0; i < tabs; ++i) QTest::keyClick(&text, Qt::Key_Tab);
    QTest::keyClick(&text, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(browser.urls.size(), 1, 5000);
    QCOMPARE(browser.urls.first(), QUrl(opened));

    MImage picture;
    // The picture view must have its name from the start, before any picture is shown.
    QVERIFY(!AccessCheck::Name(&picture).isEmpty());
  }

  // In a 1000 x 500 view the picture is 334 x 334 at (333, 83) and the blurred copy covers
  // (-16, -250) with size 1016 x 1032.
  void pictureGeometry_data() {
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<QRectF>("backdrop");
    // The square is centred: (1000 - 334) / 2 = 333 and (500 - 334) / 2 = 83. The backdrop ends at
    // -16 + 1016 = 1000 and at -250 + 1032 = 782, so it covers the view on both axes.
    QTest::newRow("1000x500") << QSize(1000, 500) << QRectF(333, 83, 334, 334)
                              << QRectF(-16, -250, 1016, 1032);
    QTest::newRow("500x1000") << QSize(500, 1000) << QRectF(83, 333, 334, 334)
                              << QRectF(-266, 0, 1016, 1032);
    // 15 + 60 + 15 = 90, the same margin on all sides. The backdrop from -1 with width 91 ends
    // exactly at 90.
    QTest::newRow("square 90") << QSize(90, 90) << QRectF(15, 15, 60, 60) << QRectF(-1, 0, 91, 92);
  }
  void pictureGeometry() {
    QFETCH(QSize, view);
    QFETCH(QRectF, frame);
    QFETCH(QRectF, backdrop);
    // Frame and Backdrop are static and need only the two sizes, so the numbers are checked
    // without a widget.
    QCOMPARE(MImage::Frame(view.width(), view.height()), frame);
    QCOMPARE(MImage::Backdrop(view.width(), view.height()), backdrop);

    // Painted: a square picture fills its square exactly.
    const QString red = Picture(QStringLiteral("red.png"), 64, 64, Qt::red);
    MImage image;
    image.folder = QDir(Folder());
    image.resize(view);
    image.Show(QStringLiteral("red.png"));
    QVERIFY(!image.isHidden());
    QImage shot(view, QImage::Format_RGB32);
    // Gives every pixel a known colour that is not red, so a place left unpainted cannot pass for
    // the picture.
    shot.fill(Qt::black);
    image.render(&shot);
    // A QRect's bottomRight is its last pixel, here (666, 416) for the first row, so the corners
    // tested are the outermost pixels of the square.
    const QRect f = frame.toRect();
    for (const QPoint& p : {f.topLeft(), f.bottomRight(), f.center()})
      QCOMPARE(QColor(shot.pixel(p)), QColor(Qt::red));
    // Two pixels outside the square lies the backdrop. It comes from the same red picture, so this
    // also requires that it does not look like the picture itself.
    QVERIFY(QColor(shot.pixel(f.topLeft() - QPoint(2, 2))) != QColor(Qt::red));
  }

  // A picture keeps its aspect ratio inside its square, centred: the longer side fills it.
  void pictureAspect_data() {
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRectF>("drawn");
    // The width fills the 334 and the height is 334 * 720 / 1280 = 187.875, rounded to 188. The
    // top is 83 + (334 - 188) / 2 = 156.
    QTest::newRow("16:9 in 1000x500")
        << QSize(1000, 500) << QSize(1280, 720) << QRectF(333, 156, 334, 188);
    // The same picture on its side: now the height fills the square, and the left edge is 333 +
    // (334 - 188) / 2 = 406.
    QTest::newRow("9:16 in 1000x500")
        << QSize(1000, 500) << QSize(720, 1280) << QRectF(406, 83, 188, 334);
    QTest::newRow("square in 1000x500")
        << QSize(1000, 500) << QSize(300, 300) << QRectF(333, 83, 334, 334);
    // 334 * 600 / 800 = 250.5 becomes 251. The 83 rows left over are halved to 41.5, and the top
    // is the whole number 374.
    QTest::newRow("4:3 in 500x1000")
        << QSize(500, 1000) << QSize(800, 600) << QRectF(83, 374, 334, 251);
  }
  void pictureAspect() {
    QFETCH(QSize, view);
    QFETCH(QSize, picture);
    QFETCH(QRectF, drawn);
    QCOMPARE(MImage::Fit(MImage::Frame(view.width(), view.height()), picture), drawn);

    // Painted: red inside the drawn rectangle, the backdrop above and beside it.
    Picture(QStringLiteral("aspect.png"), picture.width(), picture.height(), Qt::red);
    QWidget parent;
    parent.resize(view);
    MImage image(&parent);
    image.folder = QDir(Folder());
    image.resize(view);
    image.Show(QStringLiteral("aspect.png"));
    QImage shot(view, QImage::Format_RGB32);
    shot.fill(Qt::black);
    image.render(&shot);
    const QRect d = drawn.toRect().adjusted(1, 1, -1, -1);  // a pixel in from each edge
    for (const QPoint& p : {d.topLeft(), d.bottomRight(), d.center()})
      QCOMPARE(QColor(shot.pixel(p)), QColor(Qt::red));
    // Tests two opposite corners of the full square, two pixels in. In the first row (335, 85)
    // lies above the picture, which starts at 156, so it must not be red. Only where the picture
    // fills the square must it be red. A QRectF's bottomRight lies one past the last pixel, hence
    // the subtraction.
    const QRectF square = MImage::Frame(view.width(), view.height());
    for (const QPoint& p :
         {square.topLeft().toPoint() + QPoint(2, 2), square.bottomRight().toPoint() - QPoint(2, 2)})
      QCOMPARE(QColor(shot.pixel(p)) == QColor(Qt::red), drawn == square);
  }

  // A text's direction is its first strong character's, rich text read as the words it
  // shows (without loading what it names); none: the fallback.
  void direction_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("direction");  // with a left-to-right fallback
    const int ltr = Qt::LeftToRight, rtl = Qt::RightToLeft;
    QTest::newRow("English") << "Which tone?" << ltr;
    QTest::newRow("Persian") << "کدام صدا؟" << rtl;
    // Digits and the full stop have no strong direction, so the first Arabic letter decides.
    QTest::newRow("Arabic after digits") << "12. ما هذا" << rtl;
    // Scanned as raw markup, the Latin "p" of the first tag would make this left-to-right.
    QTest::newRow("tags are not words") << "<p><b>سوال</b> about</p>" << rtl;
    QTest::newRow("an entity is not a word") << "&laquo;&nbsp;سوال" << rtl;
    // -1 is neither of the two directions and stands for whatever fallback was passed in.
    QTest::newRow("digits only") << "2 + 2 = ?" << -1;
    // Persian digits are not strong characters either, although they belong to a right-to-left
    // script.
    QTest::newRow("Persian digits only") << "۱۲۳" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("a picture that is never read") << "<img src='/dev/zero'> 42" << -1;
  }
  void direction() {
    QFETCH(QString, text);
    QFETCH(int, direction);
    // Each row runs with both fallbacks: a text with a strong character must ignore the fallback,
    // one without must return it.
    for (const Qt::LayoutDirection fallback : {Qt::LeftToRight, Qt::RightToLeft})
      QCOMPARE(int(RichText::Direction(text, fallback)), direction < 0 ? int(fallback) : direction);
  }

  // The view reads in the direction of its text's words: of the body, else the title, else
  // the interface; each paragraph keeps its own.
  void textDirection_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("view");
    // The first entry is the title's paragraph, the others are the body's in order.
    QTest::addColumn<QList<int>>("blocks");
    const int ltr = Qt::LeftToRight, rtl = Qt::RightToLeft;
    QTest::newRow("English") << "Welcome"
                             << "<p>Welcome to the course.</p>" << ltr << QList<int>{ltr, ltr};
    QTest::newRow("Persian") << "خوش آمدید"
                             << "<p>به دوره خوش آمدید.</p>" << rtl << QList<int>{rtl, rtl};
    // The body's first words turn the view right-to-left, while the title above and the English
    // paragraph below stay left-to-right.
    QTest::newRow("Persian body under an English title")
        << "Welcome"
        << "<p>به دوره خوش آمدید.</p><p>English follows.</p>" << rtl << QList<int>{ltr, rtl, ltr};
    // 2024 and the colon are skipped, so "Welcome" decides for the view although the title and the
    // last paragraph are Persian.
    QTest::newRow("English body under a Persian title")
        << "خوش آمدید"
        << "<p>2024: <b>Welcome</b>.</p><p>متن</p>" << ltr << QList<int>{rtl, ltr, rtl};
    QTest::newRow("digits only: the title's") << "Numbers"
                                              << "<p>1 2 3</p>" << ltr << QList<int>{ltr, ltr};
  }
  void textDirection() {
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(int, view);
    QFETCH(QList<int>, blocks);
    MText text;
    text.resize(600, 400);
    text.Show(title, body);
    QCOMPARE(int(text.layoutDirection()), view);
    QList<int> got;
    // Blocks without text are left out, as the list of expected directions names only those with
    // words.
    for (QTextBlock b = text.document()->begin(); b.isValid(); b = b.next())
      if (!b.text().isEmpty()) got << int(b.textDirection());
    QCOMPARE(got.mid(0, 1), blocks.mid(0, 1));  // the title
    // Takes only as many paragraphs as the row lists. If the view has fewer, the shorter list
    // fails the comparison.
    QCOMPARE(got.mid(1, blocks.size() - 1), blocks.mid(1));
  }

  void pictureShow_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::newRow("readable") << "w300.png" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("missing") << "none.png" << false;
    // The picture view takes a bare file name, so a name with a path in it is refused.
    QTest::newRow("not a plain name") << "../outside.png" << false;
    QTest::newRow("absolute") << "/dev/zero" << false;
    QTest::newRow("FIFO") << "fifo.png" << false;
  }
  void pictureShow() {
    QFETCH(QString, name);
    QFETCH(bool, shown);
    ::mkfifo(QFile::encodeName(Folder() + QStringLiteral("/fifo.png")).constData(), 0600);
    QWidget parent;
    parent.resize(400, 300);
    MImage image(&parent);
    image.folder = QDir(Folder());
    image.resize(400, 300);
    // A child counts as visible only if its parent is shown, so without this isVisible would be
    // false in every row.
    parent.show();
    // Puts a good picture in place first, so that the rows which are refused have something to
    // keep and something to hide.
    image.Show(QStringLiteral("w40.png"));
    QVERIFY(image.isVisible());
    // The key changes when the picture is replaced, so an equal key shows that it was not touched,
    // without comparing pixels.
    const qint64 before = image.picture.cacheKey();
    image.Show(name);
    QCOMPARE(image.isVisible(), shown);
    if (!shown) QCOMPARE(image.picture.cacheKey(), before);  // the pictures stay
    // The picture and its blurred copy must change together or not at all, also after a refusal.
    QCOMPARE(image.blurred.size(), image.picture.size());
  }

  // An SVG in the course's data folder that names other files: every reader of pictures
  // (the picture view, exams, the text view, labels) shows it without them, and never
  // opens what it names; here a FIFO outside the data folder, which would block a reader
  // that has no writer.
  void svgReferences_data() {
    QTest::addColumn<QString>("inner");  // %1: the FIFO's path, %2: its name from data/
    QTest::addColumn<QString>("name");
    QTest::newRow("image, absolute") << "<image xlink:href='%1' width='10' height='10'/>"
                                     << "a.svg";
    QTest::newRow("image, relative") << "<image xlink:href='%2' width='10' height='10'/>"
                                     << "b.svg";
    QTest::newRow("image, file URL") << "<image href='file://%1' width='10' height='10'/>"
                                     << "c.svg";
    QTest::newRow("image in an inline SVG")
        << "<image width='10' height='10' xlink:href='data:image/svg+xml;base64,%3'/>"
        << "d.svg";
    QTest::newRow("use of another file") << "<use xlink:href='%1#x'/>"
                                         << "e.svg";
    // The file's ending claims a PNG, so the contents and not the name have to reveal the SVG.
    QTest::newRow("SVG named as a PNG") << "<image xlink:href='%1' width='10' height='10'/>"
                                        << "f.png";
  }
  void svgReferences() {
    QFETCH(QString, inner);
    QFETCH(QString, name);
    const QString fifoPath = env->Scratch() + QStringLiteral("/course/fifo.png");
    Fifo fifo(fifoPath);
    QVERIFY(fifo.Made());
    const QString nested = QString::fromLatin1(
        ("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
         "<image xlink:href='" +
         fifoPath + "' width='5' height='5'/></svg>")
            .toUtf8()
            .toBase64());
    QFile svg(Folder() + QLatin1Char('/') + name);
    QVERIFY(svg.open(QIODevice::WriteOnly));
    svg.write(QStringLiteral("<?xml version='1.0'?>\n"
                             "<svg xmlns='http://www.w3.org/2000/svg' "
                             "xmlns:xlink='http://www.w3.org/1999/xlink' width='40' height='20'>"
                             "<rect width='40' height='20' fill='#f00'/>%4</svg>")
                  .arg(inner.arg(fifoPath, QStringLiteral("../fifo.png"), nested))
                  .toUtf8());
    // Closing writes out what is still buffered. The readers below open the file by its path and
    // would otherwise find it cut short.
    svg.close();
    const QString path = ImageFile::Checked(QDir(Folder()), name);
    // Checked accepts the file because it is a regular one inside the folder. What the SVG refers
    // to is a matter for the readers that follow.
    QVERIFY(!path.isEmpty());
    const QSize size = ImageFile::Size(path);
    const QImage picture = ImageFile::Read(path, QSize(400, 400));
    // The text view, and a label given the safe text.
    MText text;
    text.data = QDir(Folder());
    text.resize(400, 300);
    const QString html = QStringLiteral("<p>a<img src='%1'>b</p>").arg(path);
    text.Show(QStringLiteral("T"), RichText::Body(html, Folder()));
    // Forces layout and painting, so that any image the view or the label would load has been
    // asked for before the FIFO is checked.
    text.grab();
    const QString safe = RichText::Safe(html, Folder());
    QLabel label(safe);
    label.show();
    label.grab();
    // Has to come after all the readers, as it counts every time one of them opened the FIFO.
    QCOMPARE(fifo.Opened(), 0);
    // A label loads the images of its rich text by itself, so the name of an SVG that is not
    // harmless must be gone from the text it gets.
    QVERIFY(!safe.contains(name));
    QVERIFY(!ImageFile::Harmless(path));
    QCOMPARE(size, QSize(40, 20));
    // The 400 x 400 passed to Read is an upper limit: a smaller picture keeps its size.
    QCOMPARE(picture.size(), QSize(40, 20));
    QCOMPARE(QColor(picture.pixel(20, 10)), QColor(Qt::red));  // the SVG's own drawing
  }

  // Defusing keeps what an SVG draws, and a harmless SVG passes into labels as it is.
  void svgDefused_data() {
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<bool>("harmless");
    QTest::addColumn<bool>("readable");
    const QByteArray head =
        "<svg xmlns='http://www.w3.org/2000/svg' "
        "xmlns:xlink='http://www.w3.org/1999/xlink' width='8' height='8'>";
    QImage dot(2, 2, QImage::Format_RGB32);
    dot.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    dot.save(&buffer, "PNG");
    // References with # point into the same file, so they name nothing outside it and leave the
    // SVG harmless.
    QTest::newRow("drawing only") << head +
                                         "<defs><linearGradient id='g'/></defs>"
                                         "<rect width='8' height='8' fill='url(#g)'/>"
                                         "<use xlink:href='#g'/></svg>"
                                  << true << true;
    QTest::newRow("inline PNG")
        << head + "<image width='8' height='8' xlink:href='data:image/png;base64," +
               png.toBase64() + "'/></svg>"
        << true << true;
    // The document type declares an entity that names a file. That makes the SVG not harmless, yet
    // Read must still give a picture.
    QTest::newRow("document type")
        << "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY e SYSTEM '/etc/hostname'>]>" + head +
               "<text>&e;</text></svg>"
        << false << true;
    QTest::newRow("style sheet instruction")
        << "<?xml-stylesheet type='text/css' href='/etc/x.css'?>" + head + "</svg>" << false
        << true;
    QTest::newRow("not XML") << QByteArray("<svg <<<") << false << false;
    // The length is given because the bytes end in a zero, at which a plain C string would stop
    // one byte short.
    QTest::newRow("gzip") << QByteArray("\x1f\x8b\x08\x00", 4) << false << false;
    // Not an SVG at all, so there is nothing to defuse. The file is called defused.img, which
    // leaves only its contents to tell the type.
    QTest::newRow("a PNG") << png << true << true;
  }
  void svgDefused() {
    QFETCH(QByteArray, svg);
    QFETCH(bool, harmless);
    QFETCH(bool, readable);
    QFile file(Folder() + QStringLiteral("/defused.img"));
    // Each row writes the same file again. WriteOnly empties it first, so nothing of a longer row
    // is left behind.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(svg);
    file.close();
    const QString path = ImageFile::Checked(QDir(Folder()), QStringLiteral("defused.img"));
    QCOMPARE(ImageFile::Harmless(path), harmless);
    QCOMPARE(!ImageFile::Read(path, QSize(100, 100)).isNull(), readable);
    const QString html = QStringLiteral("<img src='%1'>").arg(path);
    // Safe hands a harmless image's HTML back character for character, and must change it in the
    // other rows.
    QCOMPARE(RichText::Safe(html, Folder()) == html, harmless);
  }

  // A long table is shown as tables of a few rows, which the view lays out as they scroll.
  void longTable() {
    QString html = QStringLiteral("<table border=1>");
    for (int i = 0; i < 500; ++i) html += QStringLiteral("<tr><td>%1</td><td>b</td></tr>").arg(i);
    html += QStringLiteral("</table><p>after</p>");
    MText text;
    text.resize(400, 300);
    text.Show(QStringLiteral("T"), RichText::Body(html, Folder()));
    int tables = 0, rows = 0;
    // Looks only at the top level, so the parts of the long table have to stand one after another
    // and not inside each other.
    for (QTextFrame* f : text.document()->rootFrame()->childFrames())
      if (auto* t = qobject_cast<QTextTable*>(f)) {
        ++tables;
        rows += t->rows();
        // The limit for one part. 500 rows at 50 each give the 10 tables expected below, and the
        // sum of 500 shows that no row was lost or repeated at a cut.
        QVERIFY(t->rows() <= 50);
      }
    QCOMPARE(tables, 10);
    QCOMPARE(rows, 500);
    QVERIFY(text.toPlainText().contains(QStringLiteral("499")));
    // What followed the table must still come after its last part.
    QVERIFY(text.toPlainText().endsWith(QStringLiteral("after")));
  }

  // A large picture is decoded at about the view's size.
  void pictureDecodedAtViewSize() {
    Picture(QStringLiteral("huge.png"), 5000, 2500);
    QWidget parent;
    parent.resize(800, 600);
    MImage image(&parent);
    image.folder = QDir(Folder());
    image.resize(800, 600);
    image.Show(QStringLiteral("huge.png"));
    QVERIFY(!image.picture.isNull());
    // The narrower fit wins: 800 / 5000 = 0.16 against 600 / 2500 = 0.24, so 5000 x 2500 becomes
    // 800 x 400.
    QCOMPARE(image.picture.width(), 800);
    QCOMPARE(image.picture.height(), 400);
  }
};

// The order matters: env has to be set before qExec, and fonts and style sheet need the
// QApplication and must be in place before the first widget, because the tests measure laid out
// text. testEnv is declared first and so outlives app. qExec returns the number of failures, and
// Finish turns it into the exit code.
int main(int argc, char* argv[]) {
  TestEnv testEnv;
  env = &testEnv;
  QApplication app(argc, argv);
  InitResources();
  Startup::Fonts();
  app.setStyleSheet(StyleSheet::Build());
  TstReading test;
  return testEnv.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_reading.moc"
