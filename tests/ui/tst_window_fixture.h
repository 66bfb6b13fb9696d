// Shared set-up of the main-window tests: a private session bus when none is given, the
// library in the test's data folder, the configuration record, resources and style.
#pragma once

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QSqlQuery>
#include <QString>
#include <QTest>
#include <QTranslator>
#include <QVariant>
#include <csignal>

#include "app/Build.h"
#include "app/Configs.h"
#include "app/Library.h"
#include "resources/Resources.h"
#include "tests/harness/TestServer.h"
#include "ui/StyleSheet.h"

// Starts a dbus-daemon for the test's session bus unless the environment names one (own:
// even then, for a program whose services must not hear the other programs of the suite,
// unless TOVIMAR_TEST_KEEP_BUS says the bus given is the point); the daemon ends with the
// object. Create before the application object.
class PrivateBus {
 public:
  explicit PrivateBus(bool own = false) {
    if (own && !qEnvironmentVariableIsEmpty("TOVIMAR_TEST_KEEP_BUS")) own = false;
    if (!own && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    QProcess p;
    p.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--fork"),
             QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
    if (!p.waitForFinished(10000)) return;
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    if (lines.size() < 2) return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", lines[0].trimmed());
    pid = lines[1].trimmed().toLongLong();
  }
  ~PrivateBus() {
    if (pid > 0) ::kill(pid_t(pid), SIGTERM);
  }

 private:
  qint64 pid = 0;
};

// Opens the library and loads the configuration (as start-up does), once per program.
inline void PrepareShell(QApplication& app) {
  InitResources();
  app.setApplicationName(QStringLiteral("Tovimar"));
  app.setApplicationVersion(QString::fromLatin1(Build::Version));
  app.setStyleSheet(StyleSheet::Build());
  Build::InstallCa();
  Library::Open();
  Library::Prepare();
  CONFS = new Configs;
  CONFS->Load();
}

// Installs the English catalogue, as a test that reads the English texts needs.
inline bool InstallEnglish(QApplication& app, QTranslator& english) {
  if (english.load(QStringLiteral(":/qm/English")) && app.installTranslator(&english)) return true;
  qWarning("no English catalogue");
  return false;
}

// The start of a main-window test against the reference server, once its TestEnv, bus and
// application exist: the server on the publisher folder with a state file of the test's
// own, the library and configuration, left-to-right texts from the English catalogue.
// False when any of it failed (the server's output is in the log).
inline bool ServeAndPrepare(QApplication& app, TestServer& server, const QString& publisherDir,
                            const QString& publisher, const QString& state, QTranslator& english) {
  if (!server.Serve(publisherDir, publisher, {QStringLiteral("--state"), state})) return false;
  PrepareShell(app);
  CONFS->ltr = true;
  return InstallEnglish(app, english);
}

// The stored value of a configuration key, or an empty text when there is no row.
inline QString StoredConfig(const QString& key) {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT val FROM configs WHERE key = ?"));
  q.addBindValue(key);
  return q.exec() && q.next() ? q.value(0).toString() : QString();
}

// Saves the whole display as folder/name.png once pending painting is done, for a person to
// look at (the screenshot tests under Xvfb).
inline bool Shoot(const QString& folder, const QString& name) {
  QApplication::processEvents();
  QTest::qWait(300);
  return QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
}
