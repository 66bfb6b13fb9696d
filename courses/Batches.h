// Makes the rows of a long pane in order, a batch at a time: at first enough for the pane to
// show (a few rows, then for a few milliseconds), the rest in batches of a few milliseconds
// from the event loop while the pane is visible and enabled, so that a long list shows at once and the
// window keeps painting and answering input while the rest is made. Main thread.
#pragma once

#include <QObject>
#include <functional>

class QTimer;
class QWidget;

class Batches : public QObject {
 public:
  // pane: the widget that shows the rows; batches wait while it is hidden or disabled (as
  // the side panel is while a course opens).
  explicit Batches(QWidget* pane);

  // Starts over with rows 0 to count - 1, made in that order by make; makes the first ones
  // now. Rows of an earlier start that were not made are dropped.
  void Start(int count, std::function<void(int)> make);
  // Makes every row not made yet, now.
  void Finish();
  // Drops the rows not made yet.
  void Stop();
  bool Done() const { return next >= count; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Makes rows for budget milliseconds, and at least least rows.
  void Run(int budget, int least);
  bool Open() const;

  QWidget* pane;
  QTimer* timer;
  std::function<void(int)> make;
  int next = 0;   // the next row to make
  int count = 0;  // rows in all
};
