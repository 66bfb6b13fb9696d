// Rich text from the course server (a text item's body, separated by Fuzz::Separator from
// its title) through the safe filter and the text view: the "/img" rewriting, the line
// breaks before "pre" and "img" (one pass, as the text view makes it), the image blocks and their
// fitting to the view's width. No file may be opened outside the course's data folder: the target
// stops when one is. Nor may an input take long: the test command runs it with a time-out of
// a second, as markup is fitted to a budget before anything lays it out.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QResizeEvent>

#include "courses/RichText.h"
#include "fuzz/Fuzz.h"
#include "fuzz/Opens.h"
#include "views/MText.h"

namespace {

QString trap, dataDir;
MText* view = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::App();
  trap = Fuzz::Scratch();
  dataDir = trap + QStringLiteral("/course/data");
  QDir().mkpath(dataDir + QStringLiteral("/sub"));
  // Images inside the data folder, and files beside it that no text may reach.
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::blue);
  image.save(dataDir + QStringLiteral("/a.png"));
  image.save(dataDir + QStringLiteral("/sub/b.jpg"));
  image.save(trap + QStringLiteral("/course/secret.png"));
  image.save(trap + QStringLiteral("/outside.png"));
  // An SVG inside the data folder that names the files beside it: it may be shown, they
  // may not be opened.
  QFile svg(dataDir + QStringLiteral("/evil.svg"));
  if (svg.open(QIODevice::WriteOnly))
    svg.write(("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
               "width='20' height='10'><rect width='20' height='10' fill='red'/>"
               "<image width='5' height='5' xlink:href='" +
               trap +
               "/outside.png'/>"
               "<image width='5' height='5' xlink:href='../secret.png'/></svg>")
                  .toUtf8());
  svg.close();
  QFile css(trap + QStringLiteral("/course/style.css"));
  if (css.open(QIODevice::WriteOnly)) css.write("p {color: red}");
  css.close();
  view = new MText;  // lives until the process ends
  view->data = QDir(dataDir);
  view->resize(600, 400);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QList<QByteArray> parts = Fuzz::Parts(data, size, 2);
  const QString title = QString::fromUtf8(parts[0]);
  const QString text = QString::fromUtf8(parts[1]);
  Opens::Watch(dataDir, trap);
  // The item's description and name, as the course pane shows them.
  RichText::Safe(title, dataDir);
  RichText::Direction(title, Qt::LeftToRight);
  RichText::Plain(title);
  const QString body = RichText::Body(text, dataDir);
  view->Show(title, body);
  view->resize(300 + int(size % 500), 400);
  QResizeEvent resize(view->size(), QSize(600, 400));
  QCoreApplication::sendEvent(view, &resize);
  view->toPlainText();
  Opens::Unwatch();
  return 0;
}
