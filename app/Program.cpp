#include "app/Program.h"

#include <QApplication>
#include <QPointer>
#include <QSqlDatabase>
#include <memory>

#include "app/Build.h"
#include "app/Library.h"
#include "app/Signals.h"
#include "app/Startup.h"
#include "ui/WDialog.h"
#include "ui/Win.h"

int Program::Run(int argc, char* argv[], const std::function<void(Win&)>& ready) {
  Startup::Before();
  QApplication app(argc, argv);
  Startup startup;
  const int failed = startup.Run();
  if (failed >= 0) return failed;
  Build::InstallCa();
  auto window = std::make_unique<Win>();
  // Ended from outside (a logout, a service manager, Ctrl+C): the window closes as by its
  // close button, so the playing item's position and viewing record are stored.
  Signals ending;
  QObject::connect(&ending, &Signals::Received, window.get(), &QWidget::close);
  if (ready) ready(*window);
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
