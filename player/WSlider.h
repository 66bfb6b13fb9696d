// A horizontal slider of the footer: the position slider paints the played, the
// downloaded ("available") and the remaining part with gaps at chapter marks, refuses
// positions beyond what is on disk and names the chapter under the pointer. The volume
// and rate sliders use it without marks. Main thread.
#pragma once

#include <QList>
#include <QSlider>
#include <QString>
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

  double available = 1.0;
  QList<Mark> marks;

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int X(int second, int width) const;  // x of a mark, its second clamped to 0..maximum
  std::unique_ptr<SClickable> clickable;
};
