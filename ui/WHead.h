// The head bar over the top of the player view: the application button and the window
// buttons (pin, minimise, maximise, normalise, full screen, close). The main window binds
// their actions and keeps their visibility in step with its state. Main thread.
#pragma once

#include <QFrame>

class BButton;
class QPushButton;

class WHead : public QFrame {
  Q_OBJECT

 public:
  explicit WHead(QWidget* parent);

  // "norm" while maximised or full screen, "max" unless maximised, "full" unless full screen.
  void State(Qt::WindowStates state);
  // Pin icon on or off.
  void Pinned(bool on);

  QPushButton* app;
  BButton* pin;
  BButton* min;
  BButton* max;
  BButton* norm;
  BButton* full;
  BButton* close;
};
