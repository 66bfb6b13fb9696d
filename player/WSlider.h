// A horizontal slider of the footer: the position slider paints the played, the
// downloaded ("available") and the remaining part with gaps at chapter marks, refuses
// positions beyond what is on disk and names the chapter under the pointer. The volume
// and rate sliders use it without marks. All three take the keyboard from Tab (a click
// leaves the focus where it was) and tell assistive technology their value as read aloud.
// Main thread.
#pragma once

#include <QList>
#include <QSlider>
#include <QString>
#include <functional>
#include <memory>

class SClickable;

class WSlider : public QSlider {
  Q_OBJECT

 public:
  struct Mark {
    QString name;
    int time;  // seconds
  };

  WSlider(int minimum, int maximum, int value, QWidget* parent = nullptr);
  ~WSlider() override;

  // Chapter marks in order (empty for none), and the fraction 0..1 that is on disk.
  void Marks(const QList<Mark>& marks);
  void Available(double fraction);

  // The value as read aloud ("0:41 of 5:00", "40%", "1.5x"); the number when unset.
  QString Spoken() const;
  // Moves to target as a key does: the position slider stays within what is on disk.
  void Set(int target);

  double available = 1.0;
  QList<Mark> marks;
  std::function<QString(int value)> spoken;
  // The position slider: its keys seek (single step and page step, Home, End) within what
  // is on disk; Up and Down are left to the window (the volume).
  bool seeking = false;

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int X(int second, int width) const;  // x of a mark, its second clamped to 0..maximum
  std::unique_ptr<SClickable> clickable;
};
