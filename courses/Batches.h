// Makes the rows of a long pane in order, a batch at a time: at first as many as fill the
// window's height, the rest in batches of a few milliseconds from the event loop while the
// pane is visible and enabled, so that a long list shows at once and the window keeps
// painting and answering input while the rest is made. Main thread.
#pragma once

#include <QObject>
#include <functional>

class QTimer;
class WPane;

class Batches : public QObject {
 public:
  // pane: shows the rows in its content; batches wait while it is hidden or disabled (as
  // the side panel is while a course opens).
  explicit Batches(WPane* pane);

  // Starts over with rows 0 to count - 1, made in that order by make, which returns the
  // height the row takes (pixels); makes the first ones now. Rows of an earlier start that
  // were not made are dropped.
  void Start(int count, std::function<int(int)> make);
  // Makes every row not made yet, now.
  void Finish();
  // Drops the rows not made yet.
  void Stop();
  bool Done() const { return next >= count; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Makes rows until height pixels of them are made, then for budget milliseconds; at
  // least one row.
  void Run(int height, int budget);
  bool Open() const;
  // Makes the content as tall as its rows now: the scroll area would grow it only after the
  // content's layout had squeezed the rows into its old height, which could be painted.
  void Fit();

  WPane* pane;
  QTimer* timer;
  std::function<int(int)> make;
  int next = 0;   // the next row to make
  int count = 0;  // rows in all
};
