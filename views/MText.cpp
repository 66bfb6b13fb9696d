#include "views/MText.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include "courses/RichText.h"
#include "ui/Access.h"
#include "views/ImageFile.h"

namespace {

constexpr int LineHeight = 125;     // percent, of every block
constexpr int DocumentMargin = 20;  // pixels
constexpr int ImageGutter = 41;     // pixels kept free beside images (two margins and one)
constexpr int ImageTop = 5, ImageBottom = 10;
constexpr int MinDecodeWidth = 1024;  // pixels, when no screen is known
// Rows of one table laid out together: Qt lays a table out whole, but a page of several
// tables as the view scrolls, so a long table is shown as tables of this many rows
// (a 500-row table took 360 ms at once, 94 ms split).
constexpr int RowsPerTable = 50;

QTextBlockFormat Lines() {
  QTextBlockFormat f;
  f.setLineHeight(LineHeight, QTextBlockFormat::ProportionalHeight);
  return f;
}

}  // namespace

QString MText::Rows(const QString& html) {
  static const QRegularExpression tags(QStringLiteral("<(/?)(table|tr)\\b[^>]*>"),
                                       QRegularExpression::CaseInsensitiveOption);
  QString out;
  int from = 0, depth = 0, rows = 0;
  QString open;  // the outermost table's opening tag
  auto it = tags.globalMatch(html);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const bool closing = !m.capturedRef(1).isEmpty();
    if (m.capturedRef(2).compare(QLatin1String("table"), Qt::CaseInsensitive) == 0) {
      depth = std::max(0, depth + (closing ? -1 : 1));
      if (!closing && depth == 1) {
        open = m.captured();
        rows = 0;
      }
    } else if (!closing && depth == 1 && ++rows > RowsPerTable) {
      out += html.midRef(from, m.capturedStart() - from) + QStringLiteral("</table>") + open;
      from = m.capturedStart();
      rows = 1;
    }
  }
  if (from == 0) return html;
  return out + html.midRef(from);
}

const QRegularExpression& MText::Br() {
  static const QRegularExpression br(QStringLiteral("<br/?>\\s*<(pre|img)"));
  return br;
}

MText::MText(QWidget* parent) : QTextBrowser(parent) {
  setFrameShape(QFrame::NoFrame);
  setLayoutDirection(Qt::RightToLeft);  // until a text says otherwise
  setContextMenuPolicy(Qt::ActionsContextMenu);
  // Links are opened here, never followed inside the view (a file: link would load a file).
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &MText::Link);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
  QScrollerProperties props = QScroller::scroller(viewport())->scrollerProperties();
  props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                        QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
  props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                        QVariant::fromValue(QScrollerProperties::OvershootWhenScrollable));
  QScroller::scroller(viewport())->setScrollerProperties(props);
  document()->setDefaultStyleSheet(QStringLiteral("pre {white-space: normal}"));
  document()->setDocumentMargin(DocumentMargin);
  hide();
}

void MText::Link(const QUrl& url) {
  if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment())
    scrollToAnchor(url.fragment());  // a link inside the text
  else
    RichText::Open(url.toString());  // http, https and mailto only
}

QString MText::Show(const QString& title, const QString& body) {
  images.clear();
  QString cleaned = body;
  cleaned.replace(Br(), QStringLiteral("<\\1"));
  // The page is made in a document of its own and then given to the view, which lays a new
  // document out as it scrolls: each change to the shown one (the line heights of every
  // block, the image blocks) would lay out at once all it touched and all before it. Its
  // parent is the shown one's, whose resource requests reach loadResource; the view deletes
  // the document it replaces.
  QTextDocument* shown = document();
  auto* doc = new QTextDocument(shown->parent());
  doc->setDefaultStyleSheet(shown->defaultStyleSheet());
  doc->setDocumentMargin(shown->documentMargin());
  doc->setDefaultFont(shown->defaultFont());
  doc->setDefaultTextOption(shown->defaultTextOption());
  doc->setUndoRedoEnabled(false);
  // The title is the item's name, markup from the course server too: the page as a whole
  // is fitted to the budget (its unclosed tags could nest the body deeper).
  doc->setHtml(RichText::Fit(QStringLiteral("<h2 style='text-align: center;'>") + title +
                                 QStringLiteral("</h2>") + Rows(cleaned),
                             RichText::Page));
  Collect(doc);
  Access::Name(this, RichText::Plain(title));

  QTextCursor cursor(doc);
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(Lines());

  // Each image gets a centred block of its own; images that follow each other share one.
  QTextBlockFormat centred;
  centred.setTopMargin(ImageTop);
  centred.setBottomMargin(ImageBottom);
  centred.setAlignment(Qt::AlignHCenter);
  for (int k = images.size() - 1; k >= 0; --k) {  // from the end, so earlier positions hold
    const int at = images[k];
    if (k + 1 >= images.size() || images[k + 1] != at + 1) {
      cursor.setPosition(at + 1);
      cursor.insertBlock(Lines());
    }
    if (k == 0 || images[k - 1] != at - 1) {
      cursor.setPosition(at);
      cursor.insertBlock(centred);
    }
  }
  Collect(doc);
  // Each paragraph reads in the direction of its own words (the document's default text
  // direction stays automatic); the view takes the direction of the body, else the title's.
  QTextCursor words(doc->begin().next());
  words.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  setLayoutDirection(RichText::PlainDirection(
      words.selectedText(), RichText::PlainDirection(doc->begin().text(), RichText::Interface())));
  FitImages(doc);
  setDocument(doc);
  show();
  return cleaned;
}

void MText::Collect(const QTextDocument* doc) {
  images.clear();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.charFormat().isImageFormat()) continue;
      for (int i = 0; i < f.length(); ++i) images << f.position() + i;
    }
}

QString MText::LocalPath(const QString& name) const {
  const QUrl url(name);
  if (url.isLocalFile()) return url.toLocalFile();
  if (url.scheme().isEmpty()) return url.path();
  return QString();  // no other scheme is read
}

void MText::resizeEvent(QResizeEvent* event) {
  FitImages(document());
  if (event) QTextBrowser::resizeEvent(event);
}

void MText::FitImages(QTextDocument* doc) {
  int avail = width() - 1;
  if (!images.isEmpty()) avail -= ImageGutter;
  avail = std::max(avail, 0);
  QTextCursor cursor(doc);
  for (const int at : images) {
    cursor.setPosition(at);
    cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
    QTextImageFormat f = cursor.charFormat().toImageFormat();
    if (!f.isValid()) continue;
    int natural = f.property(QTextFormat::UserProperty).toInt();
    if (natural == 0) {
      // -1: unreadable, so the file is not asked again.
      const QSize size = ImageFile::Size(ImageFile::Checked(data, LocalPath(f.name())));
      natural = size.isValid() ? size.width() : -1;
      f.setProperty(QTextFormat::UserProperty, natural);
    }
    f.setQuality(100);
    f.setWidth(std::min(std::max(natural, 0), avail));
    cursor.setCharFormat(f);
  }
}

QVariant MText::loadResource(int type, const QUrl& name) {
  // No style sheets or pages: an empty text, not null, or the document would read the file.
  if (type != QTextDocument::ImageResource) return QStringLiteral(" ");
  const QString path = ImageFile::Checked(data, LocalPath(name.toString()));
  int bound = MinDecodeWidth;
  if (QScreen* screen = QGuiApplication::primaryScreen())
    bound = std::max(bound, int(screen->size().width() * screen->devicePixelRatio()));
  QImage image = ImageFile::Read(path, QSize(bound, bound * 16));
  if (image.isNull()) {
    // Not null, or the document would read the file itself: one transparent pixel.
    image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
  }
  return image;
}
