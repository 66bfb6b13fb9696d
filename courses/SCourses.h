// The course list, home pane of the side panel: one row per course of the library, most
// recently opened first, searchable by name and description. Built once; WSide::Home
// refills it: the courses are read at once, their rows made the first screen at once and
// the rest in batches from the event loop (a search covers the rows not made yet). Main
// thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include "courses/Progress.h"
#include "ui/WSPane.h"

class BButton;
class Batches;
class CourseHost;

class SCourses : public WSPane {
  Q_OBJECT

 public:
  SCourses(CourseHost* win, QWidget* parent);

  // Replaces the rows by the library's courses; returns how many there are (0 as well
  // after a library error, which Win::DbError reports).
  int Fill();
  // Shows the rows whose lower-case name or description contains the query.
  void Search(const QString& query) override;
  // Makes the rows not made yet, now.
  void Finish();

  CourseHost* win;
  BButton* add;       // shows the activation pane
  BButton* download;  // "Scheduled Downloads"
  BButton* setting;   // "Settings"

 private:
  // A course of the list, as read from the library.
  struct Entry {
    QByteArray lid, cid, access;
    QString path;
    QByteArray info;  // the course info's JSON text, read when the row is made
  };

  // Makes a row; returns the height it takes.
  int Make(int row);
  bool Matches(const QString& name, const QString& desc) const;

  QVector<Entry> entries;  // in the list's order
  // The courses' progress by Progress::CourseId.
  QHash<QByteArray, Progress::Summary> summaries;
  Batches* batches;
  QString query;  // the last search of these rows; rows made later follow it
};
