/*
 * Draws the captions due at the current playback time over the picture, from an image rendered
 * ahead of painting. The time comes from Frame, which converts a frame's timestamp, or from a
 * timer that polls the clock given to Follow; both end in Time, which looks up the cues and calls
 * Render only when their set changes. Render lays out the text and paints the image, Place
 * positions the widget, and paintEvent just copies the image.
 */
#include "player/MCaption.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double TextShare = 0.05;  // text height: 5 % of the picture's height
constexpr double WidthShare = 0.9;  // lines wrap at 90 % of the picture's width
constexpr int MinPixels = 12;       // smallest text, for small windows
const QColor Box(0, 0, 0, 170);     // translucent dark box behind each line
const QColor Ink(255, 255, 255);

}  // namespace

MCaption::MCaption(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  clockTimer.setInterval(ClockMs);
  connect(&clockTimer, &QTimer::timeout, this, [this] {
    if (clock) Time(clock());
  });
}

void MCaption::Track(const Captions::CueList* list) {
  cues = list;
  Refresh();
}

// Forces a new Render even if the cue indices stay the same, since another list can have other
// text under them. Setting now to -1 gets the old time past the early return in Time. If no cue is
// due, Time sees two empty sets and draws nothing, so the Render here clears the old image.
void MCaption::Refresh() {
  showing.clear();
  const qint64 t = now;
  now = -1;
  Time(t);
  if (showing.isEmpty()) Render();
}

void MCaption::Time(qint64 ms) {
  if (ms == now) return;
  now = ms;
  const QVector<int> at = cues && ms >= 0 ? cues->At(ms) : QVector<int>();
  if (at == showing) return;
  showing = at;
  Render();
}

// timeBase is in seconds per tick: pts 50 at 0.04 gives 2000 ms. Until it is set above 0, frames
// do not move the captions.
void MCaption::Frame(qint64 pts) {
  if (timeBase > 0) Time(qint64(std::llround(double(pts) * timeBase * 1000.0)));
}

void MCaption::Follow(std::function<qint64()> c) {
  clock = std::move(c);
  if (clock)
    clockTimer.start();
  else
    clockTimer.stop();
}

void MCaption::Area(const QRect& r) {
  if (r == picture) return;
  // Text size and wrap width depend only on the picture's size, so a mere move keeps the image.
  const bool resized = r.size() != picture.size();
  picture = r;
  if (resized)
    Render();
  else
    Place();
}

// Place compares the footer's y with the picture's, so both must be in the same parent's
// coordinates.
void MCaption::Lift(QWidget* f) {
  footer = f;
  f->installEventFilter(this);
}

bool MCaption::eventFilter(QObject*, QEvent* e) {
  switch (e->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
      Place();
      break;
    default:
      break;
  }
  return false;
}

void MCaption::Render() {
  if (showing.isEmpty() || !cues || picture.height() <= 0) {
    image = QImage();
    hide();
    return;
  }
  const int pixels = std::max(MinPixels, int(std::lround(picture.height() * TextShare)));
  QFont f = font();
  f.setPixelSize(pixels);
  const QFontMetricsF metrics(f);
  const double padX = pixels * 0.35, padY = pixels * 0.1;
  // The box's side padding counts towards the 90 %: a 1280 x 720 picture gives 36 pixel text, padX
  // 12.6 and wrap 1152 - 25.2 = 1126.8. The lower bound keeps the width positive in a very narrow
  // picture.
  const double wrap = std::max(double(pixels), picture.width() * WidthShare - 2 * padX);

  // Each cue line is laid out on its own, in its own direction, wrapped at wrap; every
  // visual line is shrunk to its text so that centring it centres the text.
  struct Row {
    QTextLayout* layout;
    int line;
  };
  // Owns the layouts that rows point into. Growing the vector moves the pointers, not the layouts,
  // so the rows stay valid.
  std::vector<std::unique_ptr<QTextLayout>> layouts;
  std::vector<Row> rows;
  double widest = 0;
  for (int index : qAsConst(showing)) {
    for (const Captions::Line& l : cues->Cues().at(index).lines) {
      auto layout = std::make_unique<QTextLayout>(l.text, f);
      QTextOption option;
      option.setTextDirection(l.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout->setTextOption(option);
      QVector<QTextLayout::FormatRange> formats;
      for (const Captions::Span& s : l.spans) {
        if (!s.style) continue;
        QTextCharFormat format;
        if (s.style & Captions::Bold) format.setFontWeight(QFont::Bold);
        if (s.style & Captions::Italic) format.setFontItalic(true);
        if (s.style & Captions::Underline) format.setFontUnderline(true);
        formats.append({s.start, s.length, format});
      }
      layout->setFormats(formats);
      layout->beginLayout();
      for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(wrap);
        // The narrower width must still hold the same text, or the line would break elsewhere;
        // rounding up and adding 1 leaves at least a pixel over.
        line.setLineWidth(std::ceil(line.naturalTextWidth()) + 1);
        widest = std::max(widest, line.width());
        rows.push_back({layout.get(), line.lineNumber()});
      }
      layout->endLayout();
      layouts.push_back(std::move(layout));
    }
  }
  if (rows.empty()) {
    image = QImage();
    hide();
    return;
  }
  const double rowHeight = metrics.height() + 2 * padY;
  // No more lines than the picture holds above its margin: the last one kept ends in an
  // ellipsis, laid out again from where it starts.
  const int fit = std::max(1, int((picture.height() - Margin(picture)) / rowHeight));
  if (int(rows.size()) > fit) {
    rows.resize(fit);
    const Row last = rows.back();
    const QTextLine line = last.layout->lineAt(last.line);
    const QString rest = last.layout->text().mid(line.textStart());
    auto layout = std::make_unique<QTextLayout>(metrics.elidedText(rest, Qt::ElideRight, wrap), f);
    layout->setTextOption(last.layout->textOption());
    layout->beginLayout();
    QTextLine one = layout->createLine();
    one.setLineWidth(wrap);
    one.setLineWidth(std::ceil(one.naturalTextWidth()) + 1);
    layout->endLayout();
    rows.back() = {layout.get(), 0};
    layouts.push_back(std::move(layout));
    // The widest line may be among those dropped or replaced, so the width is measured again.
    widest = 0;
    for (const Row& r : rows) widest = std::max(widest, r.layout->lineAt(r.line).width());
  }
  const QSize size(int(std::ceil(widest + 2 * padX)), int(std::ceil(rowHeight * rows.size())));
  const qreal ratio = devicePixelRatioF();
  // Allocated in device pixels but drawn in logical ones: at ratio 2, a size of 300 x 50 takes 600
  // x 100 pixels.
  image = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  p.setPen(Ink);
  double y = 0;
  for (const Row& r : rows) {
    const QTextLine line = r.layout->lineAt(r.line);
    const double w = line.width();
    const double x = (size.width() - w) / 2;
    QPainterPath box;
    box.addRoundedRect(QRectF(x - padX, y, w + 2 * padX, rowHeight), padY * 2, padY * 2);
    p.fillPath(box, Box);
    line.draw(&p, QPointF(x - line.x(), y + padY - line.y()));
    y += rowHeight;
  }
  p.end();
  // Place reads the widget's width and height, so the resize comes first; showing last avoids a
  // flash at the old position.
  resize(size);
  Place();
  show();
  update();
}

int MCaption::Margin(const QRect& picture) {
  return std::max(MinPixels, int(std::lround(picture.height() * TextShare))) / 2;
}

void MCaption::Place() {
  if (image.isNull()) return;
  const int margin = Margin(picture);
  // QRect::bottom() is the last row inside, hence the + 1. For a 720 high picture at 0 the margin
  // is 18 and bottom 702; a visible footer at 660 lowers that to 651.
  int bottom = picture.bottom() + 1 - margin;
  if (footer && footer->isVisible()) bottom = std::min(bottom, footer->y() - margin / 2);
  const int y = std::max(picture.top(), bottom - height());
  move(picture.center().x() - width() / 2 + 1, y);
}

void MCaption::paintEvent(QPaintEvent*) {
  if (image.isNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, image);
}
