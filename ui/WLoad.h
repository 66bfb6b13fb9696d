// Circular progress: a turning arc, with the percentage drawn when a progress is given.
// Used by the loading overlay, the search panes, the exam button and download rows.
// Main thread.
#pragma once

#include <QVariantAnimation>
#include <QWidget>

class WLoad : public QWidget {
  Q_OBJECT

 public:
  // arcColor is owned by the caller and must outlive the widget.
  WLoad(QWidget* parent, int diameter, int penWidth, int textPixelSize, QColor* arcColor);

  // progress 0..1 (0: no percentage); 1 or more stops the animation and hides the widget.
  void Show(double progress);

 public slots:
  void Animate(const QVariant& value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int diameter;
  int pen;
  int textSize;  // pixels; 0 for no text
  double progress = 0;
  double value = 0;  // 0..2, one grow-and-shrink cycle of the arc
  QVariantAnimation animation;
  QColor* color;
};
