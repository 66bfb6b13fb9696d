// The one top-level window: frameless frame holding the player view and the side panel.
// Main thread only.
#pragma once

#include <QFontMetrics>
#include <QWidget>

class Win : public QWidget {
  Q_OBJECT
 public:
  Win();

  static QFontMetrics* fmetrics;
};
