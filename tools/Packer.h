// Turns a course source folder into a publisher folder. Runs on the program's one thread.
// The output is built in OUT.tmp-XXXXXX beside OUT and moved into place only when complete.
#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QTextStream>

#include "tools/Manifest.h"
#include "tools/MediaEncoder.h"

class Packer {
 public:
  Packer(QString source, QString out, QString preset, QTextStream& log);

  // Throws PackError; on failure OUT is left exactly as it was.
  void Run();

 private:
  QJsonObject PackCourse(const Course& c);
  QJsonObject PackMedia(const Course& c, const Entry& e);
  QJsonArray PackSubs(const Entry& e);  // converts and copies the caption files
  QJsonObject PackText(const Entry& e);
  QJsonObject PackExam(const Entry& e);
  QJsonArray PackLicences(const Manifest& m);
  void CheckTarget() const;
  void Install();

  QString source;   // absolute
  QString out;      // absolute, no trailing separator
  QString staging;  // OUT.tmp-XXXXXX while packing
  QString work;     // scratch for encoded containers, inside staging
  MediaEncoder encoder;
  QTextStream& log;
  QSet<QString> images;  // names to copy from source/img to OUT/img
};
