#include "views/ImageFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace ImageFile {

QString Checked(const QDir& folder, const QString& file) {
  if (file.isEmpty() || file.contains(QChar(0))) return QString();
  const QString root = QFileInfo(folder.absolutePath()).canonicalFilePath();
  if (root.isEmpty()) return QString();
  const QFileInfo info(QDir(root).filePath(file));
  const QString path = info.canonicalFilePath();  // empty when missing
  // With root /c/data, the added slash refuses /c/data2/a.png, which shares the bare prefix.
  if (path.isEmpty() || !path.startsWith(root + QLatin1Char('/'))) return QString();
  const QFileInfo target(path);
  // isFile is true only for regular files: no device, FIFO or socket.
  if (!target.isFile() || target.size() > MaxBytes) return QString();
  return path;
}

namespace {

constexpr int HeadBytes = 64;  // read to tell an SVG from other pictures

bool Fits(const QSize& size) {
  // Widened to 64 bits before multiplying: 65536 x 65536 does not fit an int.
  return size.isValid() && qint64(size.width()) * size.height() <= MaxPixels;
}

// Whether an inline picture is raster data, which Qt's SVG reader decodes without opening
// anything: a nested SVG would be read with its own references.
bool InlineRaster(const QStringRef& href) {
  const QString value = href.trimmed().toString();
  if (!value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return false;
  const int comma = value.indexOf(QLatin1Char(','));
  if (comma < 0) return false;
  const QByteArray payload = value.mid(comma + 1).toLatin1();
  const QByteArray bytes =
      value.leftRef(comma).contains(QLatin1String(";base64"), Qt::CaseInsensitive)
          ? QByteArray::fromBase64(payload)
          : QByteArray::fromPercentEncoding(payload);
  return bytes.startsWith("\x89PNG") || bytes.startsWith("\xFF\xD8\xFF") ||
         bytes.startsWith("GIF8") || bytes.startsWith("BM") ||
         (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP");
}

bool IsHref(const QXmlStreamAttribute& a) { return a.name() == QLatin1String("href"); }

// The SVG's bytes from a regular file of at most MaxSvgBytes; empty otherwise.
QByteArray SvgBytes(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || file.size() > MaxSvgBytes || !file.open(QIODevice::ReadOnly))
    return QByteArray();
  return file.readAll();
}

// The file's first bytes; empty when it is no regular file or cannot be read.
QByteArray Head(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.read(HeadBytes);
}

}  // namespace

bool SvgLike(const QByteArray& head) {
  if (head.startsWith("\x1F\x8B")) return true;                                 // gzip
  if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) return true;  // UTF-16
  if (head.startsWith(QByteArray("\0<", 2)) || head.startsWith(QByteArray("<\0", 2))) return true;
  int i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (i < head.size() && QChar::isSpace(uchar(head.at(i)))) ++i;
  return i < head.size() && head.at(i) == '<';
}

QByteArray Defused(const QByteArray& svg, bool* removed) {
  if (removed) *removed = false;
  bool taken = false;
  QXmlStreamReader in(svg);
  QByteArray out;
  QXmlStreamWriter w(&out);
  int skipped = 0;  // depth inside an element taken out
  while (!in.atEnd()) {
    switch (in.readNext()) {
      case QXmlStreamReader::StartDocument:
        w.writeStartDocument();
        break;
      case QXmlStreamReader::StartElement: {
        if (skipped) {
          ++skipped;
          break;
        }
        const QXmlStreamAttributes attributes = in.attributes();
        if (in.name() == QLatin1String("image")) {
          bool inline_ = false;
          for (const QXmlStreamAttribute& a : attributes)
            if (IsHref(a)) inline_ = InlineRaster(a.value());
          if (!inline_) {
            skipped = 1;
            taken = true;
            break;
          }
        }
        w.writeStartElement(in.qualifiedName().toString());
        for (const QXmlStreamNamespaceDeclaration& d : in.namespaceDeclarations())
          w.writeAttribute(d.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                : QStringLiteral("xmlns:") + d.prefix(),
                           d.namespaceUri().toString());
        for (const QXmlStreamAttribute& a : attributes) {
          if (IsHref(a) && !a.value().trimmed().startsWith(QLatin1Char('#')) &&
              !(in.name() == QLatin1String("image") && InlineRaster(a.value()))) {
            taken = true;
            continue;
          }
          w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        if (skipped)
          --skipped;
        else
          w.writeEndElement();
        break;
      case QXmlStreamReader::Characters:
        if (skipped) break;
        if (in.isCDATA())
          w.writeCDATA(in.text().toString());
        else
          w.writeCharacters(in.text().toString());
        break;
      case QXmlStreamReader::DTD:
      case QXmlStreamReader::ProcessingInstruction:
      case QXmlStreamReader::EntityReference:
        taken = true;
        break;
      default:  // comments, the end of the document
        break;
    }
  }
  if (in.hasError()) return QByteArray();
  w.writeEndDocument();
  if (removed) *removed = taken;
  return out;
}

bool Harmless(const QString& path) {
  if (!SvgLike(Head(path))) return true;
  bool removed = true;
  return !Defused(SvgBytes(path), &removed).isEmpty() && !removed;
}

namespace {

// The picture of an SVG file, rendered from its defused bytes to fit within bound; with
// a null bound only its size is read. Null (or invalid) when unreadable or too large.
QImage Svg(const QString& path, const QSize& bound, QSize* natural) {
  QSvgRenderer renderer(Defused(SvgBytes(path)));
  const QSize size = renderer.isValid() ? renderer.defaultSize() : QSize();
  if (natural) *natural = Fits(size) ? size : QSize();
  if (!Fits(size) || bound.isEmpty()) return QImage();
  QSize to = size;
  if (size.width() > bound.width() || size.height() > bound.height())
    to = size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  QImage image(to, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

}  // namespace

QSize Size(const QString& path) {
  if (path.isEmpty()) return QSize();
  if (SvgLike(Head(path))) {
    QSize size;
    Svg(path, QSize(), &size);
    return size;
  }
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);  // a name ending ".svg" would pick the SVG reader
  const QSize size = reader.size();
  return Fits(size) ? size : QSize();
}

QImage Read(const QString& path, const QSize& bound) {
  if (path.isEmpty()) return QImage();
  if (SvgLike(Head(path))) return Svg(path, bound, nullptr);
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  if (!Fits(size)) return QImage();
  if (size.width() > bound.width() || size.height() > bound.height())
    reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  return reader.read();
}

}  // namespace ImageFile
