// The loading overlay of the player view: a turning spinner with the progress of the
// current wait and, on trouble, a status text with a link to the network help page.
// Driven by the player view. Main thread.
#pragma once

#include <QColor>
#include <QFrame>

class QLabel;
class QPushButton;
class WLoad;

class MLoad : public QFrame {
  Q_OBJECT

 public:
  explicit MLoad(QWidget* parent);

  // Below 1: spinner with progress (0 without a percentage), text and help link when text
  // is not empty, overlay shown. 1 or more: Hide.
  void Loading(double progress, const QString& text);
  // Stops the spinner and hides the overlay, once until the next wait.
  void Hide();

  bool hidden = false;  // hidden by Hide since the last wait began
  WLoad* spinner;
  QLabel* label;
  QPushButton* help;  // "Network Help"

 private:
  QColor arc{QStringLiteral("#ddaa00")};  // the spinner's arc; outlives it
};
