// The check every name from a course description passes before it is used as a file name
// inside the course's "data" folder: a plain file name, no folder part, no way out.
#pragma once

#include <QFileInfo>
#include <QString>

inline bool PlainName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QChar(0)) && !QFileInfo(name).isAbsolute();
}
