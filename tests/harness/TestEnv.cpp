/*
 * Points the process's XDG folders at a temporary tree, so programs started later inherit them,
 * and ends the process from the destructor once Finish has recorded an exit code.
 */
#include "tests/harness/TestEnv.h"

#include <QDir>
#include <QProcess>

#include "app/QuickExit.h"

TestEnv::TestEnv() {
  QDir().mkpath(DataHome());
  QDir().mkpath(Scratch());
  qputenv("XDG_DATA_HOME", DataHome().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (root.path() + QStringLiteral("/cache")).toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

TestEnv::~TestEnv() {
  if (!finished) return;
  // Deleted here because the process ends in the next call, before root's own destructor could do
  // it.
  root.remove();
  QuickExit(exitCode);
}

QString TestEnv::FixtureDir() {
  const QString dir = QStringLiteral(TOVIMAR_FIXTURE_DIR);
  QDir().mkpath(dir);
  return dir;
}

bool TestEnv::Strict() { return qEnvironmentVariableIntValue("TOVIMAR_TEST_STRICT") == 1; }

int TestEnv::Run(const QString& program, const QStringList& args, QByteArray* out, int timeoutMs) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted()) return -1;
  // Gives the program end of file on standard input, so it cannot wait for more.
  p.closeWriteChannel();
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    if (out) *out += p.readAll();
    return -1;
  }
  if (out) *out += p.readAll();
  // A crash gives -1 too, as a timeout does.
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
