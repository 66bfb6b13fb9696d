/*
 * Resolves a picture name to a canonical path, then measures or decodes the file there. An empty
 * path from Checked passes through Size and Read as an invalid size or a null image, so the calls
 * can be chained untested.
 */
#include "views/ImageFile.h"

#include <QFileInfo>
#include <QImageReader>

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

bool Fits(const QSize& size) {
  // Widened to 64 bits before multiplying: 65536 x 65536 does not fit an int.
  return size.isValid() && qint64(size.width()) * size.height() <= MaxPixels;
}

}  // namespace

QSize Size(const QString& path) {
  if (path.isEmpty()) return QSize();
  const QSize size = QImageReader(path).size();
  return Fits(size) ? size : QSize();
}

QImage Read(const QString& path, const QSize& bound) {
  if (path.isEmpty()) return QImage();
  QImageReader reader(path);
  const QSize size = reader.size();
  if (!Fits(size)) return QImage();
  if (size.width() > bound.width() || size.height() > bound.height())
    reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  return reader.read();
}

}  // namespace ImageFile
