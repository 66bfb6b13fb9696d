#include "courses/Batches.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <QTimer>
#include <limits>
#include <utility>

namespace {

constexpr int FirstRows = 6;  // made at once whatever the time: a pane's first screen
constexpr int FirstMs = 12;   // then rows are made at once for this long
constexpr int BatchMs = 8;    // each later batch: half a frame at 60 frames a second

}  // namespace

Batches::Batches(QWidget* p) : QObject(p), pane(p), timer(new QTimer(this)) {
  timer->setInterval(0);
  connect(timer, &QTimer::timeout, this, [this] {
    if (Open())
      Run(BatchMs, 1);
    else
      timer->stop();  // until the pane is shown or enabled again
  });
  pane->installEventFilter(this);
}

bool Batches::Open() const { return pane->isVisible() && pane->isEnabled(); }

bool Batches::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pane && !Done() &&
      (event->type() == QEvent::Show || event->type() == QEvent::EnabledChange) && Open())
    timer->start();
  return false;
}

void Batches::Start(int rows, std::function<void(int)> maker) {
  make = std::move(maker);
  next = 0;
  count = rows;
  Run(FirstMs, FirstRows);
}

void Batches::Finish() { Run(std::numeric_limits<int>::max(), count); }

void Batches::Stop() {
  next = count;
  timer->stop();
}

void Batches::Run(int budget, int least) {
  QElapsedTimer clock;
  clock.start();
  for (int made = 0; next < count && (made < least || clock.elapsed() < budget); ++made)
    make(next++);
  if (Done())
    timer->stop();
  else if (!timer->isActive())
    timer->start();
}
