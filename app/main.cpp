// The tovimar program: start-up lives in the libraries; this only hands over to it.
#include <QApplication>
#include <memory>

#include "app/Build.h"
#include "app/Startup.h"
#include "ui/Win.h"

int main(int argc, char* argv[]) {
  Startup::Before();
  QApplication app(argc, argv);
  Startup startup;
  const int failed = startup.Run();
  if (failed >= 0) return failed;
  Build::InstallCa();
  auto window = std::make_unique<Win>();
  return app.exec();
}
