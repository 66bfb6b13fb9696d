// The image view of the player view: one picture in the middle over a blurred, enlarged copy
// of itself (the course's picture while nothing plays, an audio item's while it plays).
// Main thread.
#pragma once

#include <QDir>
#include <QFrame>
#include <QPixmap>
#include <QRectF>

class MImage : public QFrame {
  Q_OBJECT

 public:
  explicit MImage(QWidget* parent = nullptr);

  // Shows the picture name of folder; an empty, unplain or unreadable name hides the view and
  // keeps the pictures.
  void Show(const QString& name);

  // Where a view of size w x h draws the blurred copy, and the square the picture is given.
  static QRectF Backdrop(int w, int h);
  static QRectF Frame(int w, int h);
  // The picture of size picture inside square: as large as fits with its aspect ratio kept,
  // centred (the square itself for a square picture).
  static QRectF Fit(const QRectF& square, QSize picture);

  QDir folder;      // the open course's "data" folder
  QPixmap picture;  // decoded at about the view's size
  QPixmap blurred;  // same size, made once per Show

 protected:
  void paintEvent(QPaintEvent* event) override;
};
