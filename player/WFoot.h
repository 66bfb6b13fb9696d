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
  // second as read aloud, in the label's mode: "0:41 of 5:00" or "4:19 left of 5:00".
  QString Spoken(int second) const;

  int duration = 0;  // seconds
  int second = 0;
  bool remaining = false;
  QString format = QStringLiteral("ss");

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString Clock(int seconds) const;  // in the item's format
};

// A footer widget whose slider opens (widening it) while the pointer is over it or the
// keyboard is in it, and closes when both have left.
class WFold : public QWidget {
  Q_OBJECT

 public:
  WFold(int closedWidth, QWidget* parent);

  // Whether the keyboard focus is on the widget's controls.
  bool Focused() const;

  WSlider* slider = nullptr;  // hidden while closed

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Opens the slider while the keyboard is on control.
  void Follow(QWidget* control);

 private:
  void Open();
  void Close(bool settle);  // settle: process the events the narrowing causes

  int closed;  // width in pixels without the slider
};

// Mute button with a volume slider that opens while the pointer or keyboard is on it.
class WGain : public WFold {
  Q_OBJECT

 public:
  explicit WGain(QWidget* parent);

  BButton* mute;

 public slots:
  // 50 when at 0 or below, else 0.
  void Toggle();
  // The icon's inner wave fades in from 0 to 50, the outer one from 50 to 100.
  void Change(int value);

 private:
  QByteArray svg;  // ":/img/volume.svg"
};

// Rate label with a rate slider that opens while the pointer or keyboard is on it. The
// label takes the keyboard from Tab; its arrow keys move the slider.
class WRate : public WFold {
  Q_OBJECT

 public:
  explicit WRate(QWidget* parent);

  // The rate of a slider value as shown: "1.0x".
  static QString Text(int value);
  // The label shows the rate of value.
  void Show(int value);

  QLabel* label;  // before the slider in the focus chain: it opens the slider

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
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
