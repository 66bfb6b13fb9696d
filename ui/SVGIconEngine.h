// Icon engine that renders one SVG document held in memory at any size; the volume button
// makes a new one for each level. Main thread (painting).
#pragma once

#include <QByteArray>
#include <QIconEngine>

class SVGIconEngine : public QIconEngine {
 public:
  explicit SVGIconEngine(const QByteArray& svg);

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
  QIconEngine* clone() const override;
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;

 private:
  QByteArray data;  // implicitly shared with clones
};
