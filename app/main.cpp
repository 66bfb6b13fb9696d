// The tovimar program: start-up lives in the libraries; this only hands over to it.
#include <QApplication>
#include <QPointer>
#include <QSqlDatabase>
#include <memory>

#include "app/Build.h"
#include "app/Library.h"
#include "app/QuickExit.h"
#include "app/Startup.h"
#include "ui/WDialog.h"
#include "ui/Win.h"

namespace {

int Run(int argc, char* argv[]) {
  Startup::Before();
  QApplication app(argc, argv);
  Startup startup;
  const int failed = startup.Run();
  if (failed >= 0) return failed;
  Build::InstallCa();
  auto window = std::make_unique<Win>();
  const int result = app.exec();
  // The window's threads end with it; only then may a new instance take the library.
  window.reset();
  if (!Library::After()) {
    QPointer<WDialog> dialog = new WDialog();
    dialog->Button(QCoreApplication::translate("QObject", "Close APP"))
        ->Message(QCoreApplication::translate("QObject", "Restart Failed."));
    dialog->exec();
    delete dialog;
    return 1;
  }
  QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
  return result;
}

}  // namespace

int main(int argc, char* argv[]) { QuickExit(Run(argc, argv)); }
