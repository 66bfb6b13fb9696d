// The footer of the player view with the playback controls: title and chapter, the time
// label, the position slider, play/pause, volume, rate and the side-panel button; and its
// small widgets LTime, WGain and WRate. The main window connects the controls. Main thread.
#pragma once

#include <QByteArray>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QList>

#include "player/WSlider.h"

class BButton;
class QPushButton;

// The time label: "second/duration", or "-remaining/duration" after a click.
class LTime : public QLabel {
  Q_OBJECT

 public:
  explicit LTime(QWidget* parent);

  // The item's duration in seconds; its format follows the duration's length.
  void Duration(int seconds);
  void Playing(int second);

  int duration = 0;  // seconds
  int second = 0;
  bool remaining = false;
  QString format = QStringLiteral("ss");

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// Mute button with a volume slider that opens while the pointer is over it.
class WGain : public QWidget {
  Q_OBJECT

 public:
  explicit WGain(QWidget* parent);

  BButton* mute;
  WSlider* slider;  // 0..100

 public slots:
  // 50 when at 0 or below, else 0.
  void Toggle();
  // The icon's inner wave fades in from 0 to 50, the outer one from 50 to 100.
  void Change(int value);

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QByteArray svg;  // ":/img/volume.svg"
};

// Rate label with a rate slider that opens while the pointer is over it.
class WRate : public QWidget {
  Q_OBJECT

 public:
  explicit WRate(QWidget* parent);

  WSlider* slider;  // 0..35: 0.5x..4.0x
  QLabel* label;

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

class WFoot : public QFrame {
  Q_OBJECT

 public:
  explicit WFoot(QWidget* parent);

  // A new item: its name, duration (seconds) and chapter marks.
  void Item(const QString& name, int duration, const QList<WSlider::Mark>& marks);
  // Moves the slider (unless held), the time label and the chapter label to second.
  void Playing(int second);

  QIcon playIcon;
  QIcon pauseIcon;
  WSlider* slider;  // position, seconds; reports only on release
  LTime* time;
  QLabel* title;
  QLabel* chapter;
  int shownChapter = -1;  // index of the mark named by the chapter label, -1 for none
  bool held = false;      // the slider is pressed
  BButton* play;
  WGain* gain;
  WRate* rate;
  QPushButton* cc;  // captions: shown while the item has caption tracks, opens their menu
  BButton* side;
};
