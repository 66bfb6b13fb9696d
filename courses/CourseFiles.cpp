/*
 * Deletes a course's own files from its folder and leaves everything else there. Remove does
 * nothing unless Removable accepts the folder; it then deletes media files by name pattern, next
 * the pictures listed by Images, and last the emptied folders. Images gathers names through
 * Collect and keeps those that Plain accepts.
 */
#include "courses/CourseFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace CourseFiles {

namespace {

// canonicalFilePath resolves links but is empty for a path that does not exist; the absolute path
// then stands in, so comparisons still have a value.
QString Canonical(const QString& path) {
  const QFileInfo info(path);
  const QString c = info.canonicalFilePath();
  return QDir::cleanPath(c.isEmpty() ? info.absoluteFilePath() : c);
}

// A name from a course description is a file inside "data" only when it is a plain name.
bool Plain(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QChar(0));
}

// Missing keys read as empty arrays or strings, so the recursion ends at an item without "items";
// the empty names added here are dropped later by Plain.
void Collect(const QJsonArray& items, QStringList& out) {
  for (const QJsonValue& v : items) {
    const QJsonObject o = v.toObject();
    Collect(o.value(QStringLiteral("items")).toArray(), out);
    out << o.value(QStringLiteral("img")).toString();
    for (const QJsonValue& i : o.value(QStringLiteral("imgs")).toArray()) out << i.toString();
    for (const QJsonValue& s : o.value(QStringLiteral("subs")).toArray())
      out << s.toObject().value(QStringLiteral("file")).toString();
  }
}

}  // namespace

// Refuses only exact matches: the documents folder itself is refused, a course folder inside it
// passes.
bool Removable(const QString& path) {
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
  const QString target = Canonical(path);
  if (QDir(target).isRoot() || target == Canonical(QDir::homePath())) return false;
  static const QStandardPaths::StandardLocation kinds[] = {
      QStandardPaths::DesktopLocation,       QStandardPaths::DocumentsLocation,
      QStandardPaths::FontsLocation,         QStandardPaths::ApplicationsLocation,
      QStandardPaths::MusicLocation,         QStandardPaths::MoviesLocation,
      QStandardPaths::PicturesLocation,      QStandardPaths::TempLocation,
      QStandardPaths::HomeLocation,          QStandardPaths::AppLocalDataLocation,
      QStandardPaths::CacheLocation,         QStandardPaths::GenericDataLocation,
      QStandardPaths::RuntimeLocation,       QStandardPaths::ConfigLocation,
      QStandardPaths::DownloadLocation,      QStandardPaths::GenericCacheLocation,
      QStandardPaths::GenericConfigLocation, QStandardPaths::AppDataLocation,
      QStandardPaths::AppConfigLocation};
  for (QStandardPaths::StandardLocation kind : kinds) {
    const QStringList places = QStandardPaths::standardLocations(kind);
    for (const QString& place : places)
      if (!place.isEmpty() && Canonical(place) == target) return false;
  }
  return true;
}

// Names "a.png", "", "../b.png", "a.png" give just "a.png".
QStringList Images(const QJsonObject& info, const QJsonArray& data) {
  QStringList out{info.value(QStringLiteral("img")).toString()};
  Collect(data, out);
  QStringList plain;
  for (const QString& name : out)
    if (Plain(name) && !plain.contains(name)) plain << name;
  return plain;
}

// Returns -1 when the folder is refused, otherwise the number of files deleted, which may be 0;
// failed deletions are not counted.
int Remove(const QString& path, const QJsonObject& info, const QJsonArray& data) {
  if (!Removable(path)) return -1;
  static const QRegularExpression media(QStringLiteral("^[0-9a-f]{24}L?\\.qorv$"));
  QDir dir(path);
  int removed = 0;
  const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : files)
    if (media.match(name).hasMatch() && dir.remove(name)) ++removed;
  QDir images(dir.filePath(QStringLiteral("data")));
  const QStringList names = Images(info, data);
  for (const QString& name : names) {
    const QFileInfo file(images.filePath(name));
    // isFile follows links, so a broken link passes only through isSymLink; a directory with a
    // listed name is left alone.
    if ((file.isFile() || file.isSymLink()) && images.remove(name)) ++removed;
  }
  // The folders go only when nothing else is left in them.
  if (images.exists()) dir.rmdir(QStringLiteral("data"));
  // rmdir fails on a folder that is not empty, so a remaining "data" keeps the course folder too.
  dir.rmdir(dir.absolutePath());
  return removed;
}

}  // namespace CourseFiles
