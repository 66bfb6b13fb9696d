#include "courses/RichText.h"

#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFormat>
#include <QUrl>
#include <QVector>

#include "app/Configs.h"
#include "ui/Win.h"

namespace {

constexpr int NameWidth = 2300;  // units of Win::fmetrics to which names are elided

// A document that records every resource the rich text asks for and loads none of them.
// An image is answered with a placeholder: for an empty answer Qt would open the named
// file itself, and a FIFO or a device there would block the window.
class Probe : public QTextDocument {
 public:
  QStringList asked;

 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    asked << name.toString(QUrl::None);
    if (type != QTextDocument::ImageResource) return QVariant();
    QImage placeholder(1, 1, QImage::Format_ARGB32_Premultiplied);
    placeholder.fill(Qt::transparent);
    return placeholder;
  }
};

// Whether a resource name may be loaded: a web address (never fetched by rich text) or a
// local file inside dataDir.
bool Permitted(const QString& name, const QString& dataDir) {
  if (name.isEmpty()) return true;
  const QUrl url(name);
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return true;
  QString path;
  if (scheme == QLatin1String("file"))
    path = url.toLocalFile();
  else if (scheme.isEmpty())
    path = name;
  else
    return false;  // qrc, data and anything else
  if (dataDir.isEmpty() || !QDir::isAbsolutePath(path)) return false;
  const QString root = QDir::cleanPath(dataDir) + QLatin1Char('/');
  return QDir::cleanPath(path).startsWith(root);
}

// Every local reference the text makes once parsed and laid out.
QStringList References(const QString& html) {
  Probe doc;
  doc.setHtml(html);
  doc.setTextWidth(300);
  doc.size();  // lays out, which asks for the images
  QStringList names = doc.asked;
  const QVector<QTextFormat> formats = doc.allFormats();
  for (const QTextFormat& f : formats) {
    if (f.isImageFormat()) names << f.toImageFormat().name();
    if (f.hasProperty(QTextFormat::BackgroundImageUrl))
      names << f.stringProperty(QTextFormat::BackgroundImageUrl);
  }
  return names;
}

bool Clean(const QString& html, const QString& dataDir) {
  const QStringList names = References(html);
  for (const QString& n : names)
    if (!Permitted(n, dataDir)) return false;
  return true;
}

}  // namespace

namespace RichText {

QString Safe(const QString& html, const QString& dataDir) {
  if (!html.contains(QLatin1Char('<')) || Clean(html, dataDir)) return html;
  // Take out the image tags that refer elsewhere, and every other way of loading a file.
  static const QRegularExpression tag(QStringLiteral("<img\\b[^>]*>"),
                                      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression others(
      QStringLiteral("<link\\b[^>]*>|\\bbackground\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]*)|"
                     "url\\s*\\([^)]*\\)|@import[^;<]*;?"),
      QRegularExpression::CaseInsensitiveOption);
  QString out;
  int from = 0;
  auto it = tag.globalMatch(html);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += html.midRef(from, m.capturedStart() - from);
    if (Clean(m.captured(), dataDir)) out += m.captured();
    from = m.capturedEnd();
  }
  out += html.midRef(from);
  out.remove(others);
  if (Clean(out, dataDir)) return out;
  Probe doc;
  doc.setHtml(html);
  return doc.toPlainText().toHtmlEscaped();
}

QString Tip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  // Marked as rich text, with the markup characters escaped: shown as written.
  return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

QString Body(const QString& text, const QString& dataDir) {
  QString body = text;
  body.replace(QStringLiteral("/img"), dataDir);
  return Safe(body, dataDir);
}

QString Plain(const QString& html) {
  // Without a document of ours to ask, the fragment's own would read the style sheets
  // and backgrounds the text names.
  const Probe resources;
  return QTextDocumentFragment::fromHtml(html, &resources).toPlainText();
}

bool Allowed(const QString& link) {
  const QString scheme = QUrl(link).scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("mailto");
}

bool Open(const QString& link) { return Allowed(link) && QDesktopServices::openUrl(QUrl(link)); }

void Links(QLabel* label) {
  label->setOpenExternalLinks(false);
  QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { Open(link); });
}

Qt::LayoutDirection Interface() { return CONFS && CONFS->ltr ? Qt::LeftToRight : Qt::RightToLeft; }

QChar Mark() { return Mark(Interface()); }

QChar Mark(Qt::LayoutDirection direction) {
  return QChar(direction == Qt::RightToLeft ? 0x200F : 0x200E);
}

Qt::LayoutDirection Direction(const QString& html, Qt::LayoutDirection fallback) {
  // Plain's document answers the style sheets and backgrounds the markup names: the
  // fragment's own would open them, and a FIFO or a device there would block the window.
  return PlainDirection(Plain(html), fallback);
}

Qt::LayoutDirection PlainDirection(const QString& words, Qt::LayoutDirection fallback) {
  if (words.isRightToLeft()) return Qt::RightToLeft;
  // Not right to left: left to right, or no strong character at all, which a trailing
  // right-to-left mark tells apart.
  return QString(words + QChar(0x200F)).isRightToLeft() ? fallback : Qt::LeftToRight;
}

QString Elide(const QString& text) {
  return Win::fmetrics ? Win::fmetrics->elidedText(text, Qt::ElideRight, NameWidth) : text;
}

}  // namespace RichText
