#include "courses/RichText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QVector>
#include <algorithm>

#include "app/Configs.h"
#include "ui/NameMetrics.h"
#include "views/ImageFile.h"

namespace {

constexpr int NameWidth = 2300;  // units of the name metrics to which names are elided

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

// Every local reference the text makes: what parsing asks for (style sheets), and every
// picture and background its formats name, which is all that layout and painting would
// ask for. Nothing is laid out: a page of big tables takes far longer to lay out than to read.
QStringList References(const QString& html) {
  Probe doc;
  doc.setHtml(html);
  QStringList names = doc.asked;
  const QVector<QTextFormat> formats = doc.allFormats();
  for (const QTextFormat& f : formats) {
    if (f.isImageFormat()) names << f.toImageFormat().name();
    if (f.hasProperty(QTextFormat::BackgroundImageUrl))
      names << f.stringProperty(QTextFormat::BackgroundImageUrl);
  }
  return names;
}

// What Fit makes of a tag.
enum class Role { Other, Table, TablePart, Cell, List, Block, ListItem, Raw };

Role RoleOf(const QString& name) {
  static const QHash<QString, Role> roles{
      {QStringLiteral("table"), Role::Table},     {QStringLiteral("tr"), Role::TablePart},
      {QStringLiteral("thead"), Role::TablePart}, {QStringLiteral("tbody"), Role::TablePart},
      {QStringLiteral("tfoot"), Role::TablePart}, {QStringLiteral("caption"), Role::TablePart},
      {QStringLiteral("td"), Role::Cell},         {QStringLiteral("th"), Role::Cell},
      {QStringLiteral("ul"), Role::List},         {QStringLiteral("ol"), Role::List},
      {QStringLiteral("dl"), Role::Block},        {QStringLiteral("blockquote"), Role::Block},
      {QStringLiteral("div"), Role::Block},       {QStringLiteral("center"), Role::Block},
      {QStringLiteral("li"), Role::ListItem},     {QStringLiteral("style"), Role::Raw},
      {QStringLiteral("script"), Role::Raw},      {QStringLiteral("title"), Role::Raw}};
  return roles.value(name, Role::Other);
}

// The cells a cell tag stands for: its column span times its row span.
qint64 Span(const QStringRef& tag) {
  static const QRegularExpression span(
      QStringLiteral("\\b(col|row)span\\s*=\\s*[\"']?\\s*(\\d{1,9})"),
      QRegularExpression::CaseInsensitiveOption);
  qint64 cells = 1;
  auto it = span.globalMatch(tag);
  while (it.hasNext()) cells *= std::max(1, it.next().captured(2).toInt());
  return cells;
}

// The end of the tag that starts at from (one past its '>'), quoted values skipped; -1
// when it never ends.
int TagEnd(const QString& html, int from) {
  QChar quote;
  for (int i = from + 1; i < html.size(); ++i) {
    const QChar c = html.at(i);
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      // A quote opens a value only after '='; elsewhere it is just a character.
      int k = i - 1;
      while (k > from && html.at(k).isSpace()) --k;
      if (html.at(k) == QLatin1Char('=')) quote = c;
    } else if (c == QLatin1Char('>')) {
      return i + 1;
    }
  }
  return -1;
}

// A container Fit has seen open: its name, whether its tags were kept, and its role.
struct Container {
  QString name;
  Role role;
  bool kept;
};

// The local file a permitted name stands for; empty for a web address.
QString LocalFile(const QString& name) {
  const QUrl url(name);
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("file")) return url.toLocalFile();
  return scheme.isEmpty() ? name : QString();
}

bool Clean(const QString& html, const QString& dataDir) {
  const QStringList names = References(html);
  for (const QString& n : names) {
    if (!Permitted(n, dataDir)) return false;
    // A label reads the picture itself, and Qt's SVG reader opens every file the SVG names.
    const QString file = LocalFile(n);
    if (!file.isEmpty() && !ImageFile::Harmless(QDir::cleanPath(file))) return false;
  }
  return true;
}

QString Trim(const QString& html, const RichText::Budget& budget, bool* shortened) {
  *shortened = false;
  QString out;
  bool changed = false;
  QVector<Container> stack;
  int tables = 0, blocks = 0;
  qint64 cells = 0;
  int at = 0;    // html before it is in out, or dropped
  int row = -1;  // where the last row of a kept table began
  bool cut = false;
  // The innermost open container of the roles asked, or null.
  auto innermost = [&stack](Role a, Role b) -> const Container* {
    for (int k = stack.size() - 1; k >= 0; --k)
      if (stack[k].role == a || stack[k].role == b) return &stack[k];
    return nullptr;
  };
  int i = 0;
  while (i < html.size()) {
    if (i >= budget.chars) {
      out += html.midRef(at, i - at);
      at = i;
      cut = true;
      break;
    }
    const int lt = html.indexOf(QLatin1Char('<'), i);
    if (lt < 0 || lt >= budget.chars) {
      if (html.size() <= budget.chars) break;  // the rest is words within the budget
      // Cut inside the words, not inside a character reference.
      int end = budget.chars;
      const int amp = html.lastIndexOf(QLatin1Char('&'), end - 1);
      if (amp >= std::max(i, end - 12) && html.indexOf(QLatin1Char(';'), amp) >= end) end = amp;
      out += html.midRef(at, std::max(end, at) - at);
      at = end;
      cut = true;
      break;
    }
    if (html.midRef(lt, 4) == QLatin1String("<!--")) {
      const int close = html.indexOf(QLatin1String("-->"), lt + 4);
      i = close < 0 ? html.size() : close + 3;
      continue;
    }
    const int end = TagEnd(html, lt);
    if (end < 0) break;  // no tag ends: the rest is words
    const bool closing = html.at(lt + 1) == QLatin1Char('/');
    int n = lt + (closing ? 2 : 1);
    while (n < end && (html.at(n).isLetterOrNumber())) ++n;
    const QString name = html.mid(lt + (closing ? 2 : 1), n - lt - (closing ? 2 : 1)).toLower();
    const Role role = RoleOf(name);
    i = end;
    if (name.isEmpty() || role == Role::Other) continue;
    if (role == Role::Raw) {
      if (!closing) {
        const int close = html.indexOf(QStringLiteral("</") + name, end, Qt::CaseInsensitive);
        i = close < 0 ? html.size() : close;
      }
      continue;
    }
    QString replacement;  // what a dropped tag leaves
    bool drop = false;
    if (role == Role::Table || role == Role::List || role == Role::Block) {
      if (closing) {
        int k = stack.size() - 1;
        while (k >= 0 && stack[k].name != name) --k;
        if (k < 0) continue;  // closes nothing open
        drop = !stack[k].kept;
        for (int j = stack.size() - 1; j >= k; --j) {
          if (stack[j].role == Role::Table)
            --tables;
          else
            --blocks;
        }
        stack.resize(k);
      } else {
        const bool table = role == Role::Table;
        const int depth = table ? ++tables : ++blocks;
        drop = depth > (table ? budget.tableDepth : budget.blockDepth);
        stack.append({name, role, !drop});
        if (drop && role == Role::List) replacement = QStringLiteral("<br>");
      }
    } else if (role == Role::ListItem) {
      const Container* list = innermost(Role::List, Role::List);
      drop = list && !list->kept;
      if (drop && !closing) replacement = QStringLiteral("<br>");
    } else {  // the parts and cells of a table
      const Container* table = innermost(Role::Table, Role::Table);
      drop = table && !table->kept;
      if (drop && !closing)
        replacement = role == Role::Cell ? QStringLiteral(" ") : QStringLiteral("<br>");
      // A table is as wide as its widest row: a cut row would count whole, so the cut
      // goes before the row that holds the cell past the budget.
      if (!drop && !closing && name == QLatin1String("tr")) row = lt;
      if (!drop && !closing && role == Role::Cell) {
        cells += std::min<qint64>(Span(html.midRef(lt, end - lt)), budget.cells + qint64(1));
        if (cells > budget.cells) {
          const int to = row >= at ? row : lt;
          out += html.midRef(at, to - at);
          at = to;
          cut = true;
          break;
        }
      }
    }
    if (!drop) continue;
    out += html.midRef(at, lt - at);
    out += replacement;
    at = end;
    changed = true;
  }
  if (!changed && !cut) return html;
  if (!cut) out += html.midRef(at);
  if (cut)
    for (int k = stack.size() - 1; k >= 0; --k)
      if (stack[k].kept) out += QStringLiteral("</") + stack[k].name + QLatin1Char('>');
  *shortened = true;
  return out;
}

// Tables within tables and table cells of a document as Qt reads the markup.
struct Shape {
  int depth = 0;
  qint64 cells = 0;
};

Shape ShapeOf(const QString& html) {
  Probe doc;  // asks for nothing
  doc.setHtml(html);
  Shape shape;
  QVector<QPair<const QTextFrame*, int>> todo{{doc.rootFrame(), 0}};
  while (!todo.isEmpty()) {
    const auto [frame, depth] = todo.takeLast();
    for (const QTextFrame* child : frame->childFrames()) {
      int d = depth;
      if (const auto* table = qobject_cast<const QTextTable*>(child)) {
        d = depth + 1;
        shape.cells += qint64(table->rows()) * table->columns();
      }
      shape.depth = std::max(shape.depth, d);
      todo.append({child, d});
    }
  }
  return shape;
}

bool Within(const Shape& shape, const RichText::Budget& budget) {
  return shape.depth <= budget.tableDepth && shape.cells <= budget.cells;
}

QString Shortened() {
  return QStringLiteral("<p>") + RichText::Mark() +
         QCoreApplication::translate("RichText", "(shortened)") + QStringLiteral("</p>");
}

}  // namespace

namespace RichText {

QString Fit(const QString& html, const Budget& budget, bool* shortened) {
  if (shortened) *shortened = false;
  if (html.size() <= budget.chars && !html.contains(QLatin1Char('<'))) return html;
  // The markup as this reads it first; then as Qt reads it, which may nest what this took
  // for closed. What still exceeds the budget keeps only its words.
  bool trimmed = false;
  const QString out = Trim(html, budget, &trimmed);
  if (Within(ShapeOf(out), budget)) {
    if (!trimmed) return html;
    if (shortened) *shortened = true;
    return out + Shortened();
  }
  Probe doc;
  doc.setHtml(out);
  QString words = doc.toPlainText().left(budget.chars).toHtmlEscaped();
  words.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  if (shortened) *shortened = true;
  return words + Shortened();
}

QString Safe(const QString& text, const QString& dataDir, const Budget& budget) {
  const QString html = Fit(text, budget);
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
  // What is taken out may change how the rest reads (a tag that ended inside a quoted
  // value): the rest is fitted again.
  out = Fit(out, budget);
  if (Clean(out, dataDir)) return out;
  Probe doc;
  doc.setHtml(html);
  return Fit(doc.toPlainText().toHtmlEscaped(), budget);
}

QString Tip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  // Marked as rich text, with the markup characters escaped: shown as written.
  return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

QString Body(const QString& text, const QString& dataDir) {
  QString body = text;
  body.replace(QStringLiteral("/img"), dataDir);
  return Safe(body, dataDir, Page);
}

QString Plain(const QString& html) {
  // Without a document of ours to ask, the fragment's own would read the style sheets
  // and backgrounds the text names.
  const Probe resources;
  return QTextDocumentFragment::fromHtml(Fit(html, Label), &resources).toPlainText();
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
  return NameMetrics::font ? NameMetrics::font->elidedText(text, Qt::ElideRight, NameWidth) : text;
}

}  // namespace RichText
