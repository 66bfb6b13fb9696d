// What "Delete Files" may remove from a course folder: the course's own media files and
// the images its description names, then the emptied folders. A folder that is not a
// course's own (the root, the home folder, a standard location) is refused whole.
// Main thread.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace CourseFiles {

// Whether path may hold a course's files to be removed: absolute, not the root, the home
// folder or one of the system's standard locations.
bool Removable(const QString& path);

// Image and caption file names the course info and data name ("img", "imgs", "subs", nested
// "items"), each a plain file name.
QStringList Images(const QJsonObject& info, const QJsonArray& data);

// Removes the media files (24 hexadecimal digits, optional "L", ".qorv") from path and the
// named images from path/data, then data and path when they are empty. Returns the number
// of files removed, or -1 when the folder is refused.
int Remove(const QString& path, const QJsonObject& info, const QJsonArray& data);

}  // namespace CourseFiles
