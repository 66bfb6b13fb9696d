// The captions over the player view: the cues of the chosen track that show at the media
// time on screen, each line in a translucent dark box of its own, white, in its own
// direction, centred at the bottom of the picture and lifted above the footer while the
// footer shows. The lines are drawn once per change into an image that each repaint only
// copies. Main thread.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <functional>

#include "player/Captions.h"

class MCaption : public QWidget {
 public:
  explicit MCaption(QWidget* parent);

  // The cues to draw from (null: none). The list stays the caller's and must live until
  // the next call; Refresh after it changed.
  void Track(const Captions::CueList* cues);
  void Refresh();
  // The media time on screen, milliseconds (negative: none); redraws only when the cues
  // that show change.
  void Time(qint64 ms);
  // A painted video frame's timestamp, in units of timeBase.
  void Frame(qint64 pts);
  // Audio items have no frames: the time is read from clock (milliseconds, negative when
  // unknown) every ClockMs while it is set. Null stops.
  void Follow(std::function<qint64()> clock);
  // The picture's rectangle in the parent (the video surface's, or the whole view).
  void Area(const QRect& picture);
  // The footer: while it shows, the boxes stay above its top.
  void Lift(QWidget* footer);

  // The time last given and the cues showing at it (indexes into the track).
  qint64 Now() const { return now; }
  const QVector<int>& Showing() const { return showing; }

  double timeBase = 0;  // seconds per unit of the painted frames' timestamps
  static constexpr int ClockMs = 40;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Render();  // draws the showing cues into image and places the widget
  void Place();
  static int Margin(const QRect& picture);  // kept below the lines, pixels

  const Captions::CueList* cues = nullptr;
  qint64 now = -1;
  QVector<int> showing;  // indexes into cues
  QRect picture;
  QPointer<QWidget> footer;
  QImage image;  // the boxes and lines, at the device pixel ratio
  QTimer clockTimer;
  std::function<qint64()> clock;
};
