#include "courses/Batches.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <limits>
#include <utility>

#include "ui/WPane.h"

namespace {

// Each later batch, milliseconds: a row takes a few more, and the frame painted after it
// still fits in a sixtieth of a second.
constexpr int BatchMs = 3;

}  // namespace

Batches::Batches(WPane* p) : QObject(p), pane(p), timer(new QTimer(this)) {
  timer->setInterval(0);
  connect(timer, &QTimer::timeout, this, [this] {
    if (Open())
      Run(0, BatchMs);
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

void Batches::Start(int rows, std::function<int(int)> maker) {
  make = std::move(maker);
  next = 0;
  count = rows;
  Run(pane->window()->height(), 0);  // no taller than the pane can show
}

void Batches::Finish() { Run(std::numeric_limits<int>::max(), 0); }

void Batches::Stop() {
  next = count;
  timer->stop();
}

void Batches::Run(int height, int budget) {
  if (Done()) return;
  QElapsedTimer clock;
  clock.start();
  int made = 0;
  do {
    made += make(next++);
  } while (next < count && (made < height || clock.elapsed() < budget));
  Fit();
  if (Done())
    timer->stop();
  else if (!timer->isActive())
    timer->start();
}

void Batches::Fit() {
  QWidget* content = pane->content;
  const int width = content->width();
  const int height = content->heightForWidth(width);
  if (width > 0 && height > content->height()) content->resize(width, height);
}
