// The tovimar program: start-up lives in the libraries; this only hands over to it.
#include <QApplication>
#include <QLabel>

#include "app/Build.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tovimar"));
  QApplication::setApplicationVersion(QString::fromLatin1(Build::Version));
  Build::InstallCa();
  QLabel w(QStringLiteral("Tovimar"));
  w.resize(800, 500);
  w.show();
  return app.exec();
}
