// A side-panel pane that can be searched: the search button turns the head into a search
// field, and the pane filters its content 1.5 s after the user stops typing. Main thread.
#pragma once

#include "ui/WPane.h"

class QLineEdit;
class QTimer;
class WLoad;

class WSPane : public WPane {
  Q_OBJECT

 public:
  explicit WSPane(QWidget* parent = nullptr);

  // Clears the field without an edit notification and returns to the head state.
  void CloseSearch();

  QWidget* searchBar;  // "search"; hidden while the head is shown
  QLineEdit* searchEdit;
  BButton* searchClose;
  BButton* searchButton;
  WLoad* loader;  // takes the place of scroll while a search is pending
  QTimer* timer;  // single shot; the delay after the last edit

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Filters the pane's content; query is lower case, empty shows everything.
  virtual void Search(const QString& query) = 0;

 private:
  void Open();
  void Edited();
  void Run();
  void Close();
};
