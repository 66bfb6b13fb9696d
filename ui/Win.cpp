#include "ui/Win.h"

QFontMetrics* Win::fmetrics = nullptr;

Win::Win() : QWidget(nullptr, Qt::FramelessWindowHint) {
  resize(800, 500);
  show();
}
