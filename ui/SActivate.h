// The side-panel pane through which courses enter the library: an activation code sent to
// the course server, or a licence file opened or dropped onto the pane. Shown by
// WSide::Home while the library has no course and by the course list's "add" button.
// Main thread; the request runs on the main window's network manager.
#pragma once

#include "ui/WPane.h"

class Bounded;
class QLabel;
class QLineEdit;
class QNetworkReply;
class QPushButton;
class WLoad;
class Win;

class SActivate : public WPane {
  Q_OBJECT

 public:
  SActivate(Win* win, QWidget* parent);

  // Shows the pane with a clear status; back is offered only when there is a list to
  // return to.
  void Open(bool withBack);
  // Sends the code in the field (return in the field and the submit button).
  void Submit();
  // Reads a licence file and stores it (the file chooser and a drop end here).
  void OpenFile(const QString& path);
  // Asks for a licence file with the file chooser.
  void Choose();

  QLineEdit* code;
  QPushButton* submit;  // "submit"
  QPushButton* file;    // opens the file chooser
  QLabel* status;       // "error" for failures, "desc" while busy; hidden when clear
  WLoad* spinner;       // turns while the request runs
  bool busy = false;    // a request runs; input and drops are refused meanwhile

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Return in the code field submits it and goes no further (the window would take it
  // for its full-screen toggle).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Busy(bool on);
  void Status(const QString& text, bool error);
  void Finished(QNetworkReply* reply, Bounded* answer);
  // Stores a checked answer and shows the list; false when the text is malformed.
  bool Accept(const QByteArray& json);

  Win* win;
};
