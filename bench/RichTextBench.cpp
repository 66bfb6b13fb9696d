// tovimar-richtext: how long hostile and large course markup holds the main thread: the
// safe filter, a description label and the text view, each case timed from the call to
// the last event-loop turn it caused (the longest turn is what the window freezes for).
// Run under any display (QT_QPA_PLATFORM=offscreen will do).
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>

#include "courses/RichText.h"
#include "views/MText.h"

namespace {

QString Nested(int n) {
  QString s;
  for (int i = 0; i < n; ++i) s += QStringLiteral("<table><tr><td>x");
  s += QStringLiteral("deep");
  for (int i = 0; i < n; ++i) s += QStringLiteral("</td></tr></table>");
  return s;
}

QString Unclosed(int n) {
  QString s;
  for (int i = 0; i < n; ++i) s += QStringLiteral("<table><tr><td>x");
  return s;
}

QString Grid(int rows, int columns) {
  QString s = QStringLiteral("<table border=1>");
  for (int i = 0; i < rows; ++i) {
    s += QStringLiteral("<tr>");
    for (int j = 0; j < columns; ++j) s += QStringLiteral("<td>cell %1</td>").arg(j);
    s += QStringLiteral("</tr>");
  }
  return s + QStringLiteral("</table>");
}

QString Paragraphs(int n) {
  QString s;
  for (int i = 0; i < n; ++i)
    s += QStringLiteral(
        "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
        "eiusmod tempor incididunt ut labore et dolore magna aliqua.</p>");
  return s;
}

// Runs work, then the event loop for a while; prints the call's time and the longest turn.
void Measure(const char* name, const std::function<void()>& work) {
  QElapsedTimer clock;
  clock.start();
  work();
  const qint64 call = clock.elapsed();
  qint64 last = clock.elapsed(), worst = 0;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    worst = std::max(worst, clock.elapsed() - last);
    last = clock.elapsed();
  });
  tick.start();
  while (clock.elapsed() < call + 1500) QCoreApplication::processEvents();
  std::printf("%-34s call %6lld ms   longest turn after %4lld ms\n", name, call, worst);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString data = dir.path();
  struct Case {
    const char* name;
    QString html;
  };
  const Case labels[] = {{"description: 30 nested tables", Nested(30)},
                         {"description: 6 nested tables", Nested(6)},
                         {"description: 60 unclosed tables", Unclosed(60)},
                         {"description: 20x20 table", Grid(20, 20)},
                         {"description: 10x20 table", Grid(10, 20)},
                         {"description: 100 MB of words", QString(100 << 20, QLatin1Char('w'))}};
  for (const Case& c : labels)
    Measure(c.name, [&] {
      auto* label = new QLabel;
      label->setWordWrap(true);
      label->setText(RichText::Safe(c.html, data));
      label->resize(300, 100);
      label->show();
      label->adjustSize();
      QTimer::singleShot(1000, label, &QObject::deleteLater);
    });
  const Case pages[] = {{"text item: 20,000 x 20 table", Grid(20000, 20)},
                        {"text item: 3,000 x 20 table", Grid(3000, 20)},
                        {"text item: 250 x 20 table", Grid(250, 20)},
                        {"text item: 60 nested tables", Nested(60)},
                        {"text item: 5,000 paragraphs", Paragraphs(5000)}};
  MText view;
  view.data = QDir(data);
  view.resize(800, 600);
  // The course pane makes the body safe when the item's segment opens; the view shows it
  // when the item is clicked.
  for (const Case& c : pages) {
    QString body;
    Measure((std::string(c.name) + ", made safe").c_str(),
            [&] { body = RichText::Body(c.html, data); });
    Measure((std::string(c.name) + ", shown").c_str(),
            [&] { view.Show(QStringLiteral("Title"), body); });
  }
  return 0;
}
