// The course list, home pane of the side panel: one row per course of the library, most
// recently opened first, searchable by name and description. Built once; WSide::Home
// refills it. Main thread.
#pragma once

#include "ui/WSPane.h"

class BButton;
class Win;

class SCourses : public WSPane {
  Q_OBJECT

 public:
  SCourses(Win* win, QWidget* parent);

  // Replaces the rows by the library's courses; returns how many there are (0 as well
  // after a library error, which Win::DbError reports).
  int Fill();
  // Shows the rows whose lower-case name or description contains the query.
  void Search(const QString& query) override;

  Win* win;
  BButton* add;       // shows the activation pane
  BButton* download;  // "Scheduled Downloads"
  BButton* setting;   // "Settings"
};
