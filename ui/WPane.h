// Frame of every side-panel pane: a coloured head (back button, title, pane buttons) above
// a kinetic scroll area holding the pane's content. Escape and Alt+Left press the back
// button; a pane that opens while the keyboard is in use takes the focus. Main thread.
#pragma once

#include <QWidget>

class BButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

class WPane : public QWidget {
  Q_OBJECT

 public:
  explicit WPane(QWidget* parent = nullptr);

  // Where the focus goes when the pane opens from the keyboard: its first row or control,
  // else its back button.
  virtual QWidget* Target();
  // Moves the focus to Target (now, and once more after the event loop has run, for a
  // pane that builds its content after it shows).
  void Enter();

  QVBoxLayout* layout;      // head frame, then scroll (spacing 0, margins 0)
  QFrame* headFrame;        // "SHead"
  QVBoxLayout* headLayout;  // inside headFrame; the search pane appends its bar here
  QWidget* head;            // the head row
  QHBoxLayout* row;         // back, 3 px, title, stretch, then the pane's own buttons
  BButton* back;
  QLabel* title;
  QScrollArea* scroll;
  QWidget* content;  // owned by scroll; panes that rebuild it replace it

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
};
