// Isolation for a test program: its own data folder (XDG_DATA_HOME) and a scratch folder,
// both removed when the program ends. Create one first in main, before the QApplication,
// and end main with `return env.Finish(QTest::qExec(...))`: the process then ends as the
// player's does, without the destructors of static objects, once every local of main is
// gone.
#pragma once

#include <QString>
#include <QTemporaryDir>

class TestEnv {
 public:
  TestEnv();
  ~TestEnv();
  // Remembers the program's exit code; the destructor ends the process with it.
  int Finish(int code) {
    finished = true;
    exitCode = code;
    return code;
  }
  QString DataHome() const { return root.path() + QStringLiteral("/data"); }
  // The player's data folder inside DataHome ("Tovimar").
  QString AppData() const { return DataHome() + QStringLiteral("/Tovimar"); }
  QString Scratch() const { return root.path() + QStringLiteral("/scratch"); }

  // Folder of files generated once per build tree (media, certificates).
  static QString FixtureDir();
  // Strict mode (TOVIMAR_TEST_STRICT=1, set by scripts/test.sh, which starts every service
  // the suite needs): a test that lacks a service fails instead of skipping.
  static bool Strict();
  // Runs a program to completion; returns its exit code, or -1 if it did not start.
  // Standard output and error are appended to *out when given.
  static int Run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                 int timeoutMs = 300000);

 private:
  QTemporaryDir root;
  bool finished = false;
  int exitCode = 0;
};

// Skips the current test for a missing service or facility, or fails it in strict mode.
// Use in a QtTest test function instead of QSKIP.
#define TOVIMAR_SKIP(reason)              \
  do {                                    \
    if (TestEnv::Strict()) QFAIL(reason); \
    QSKIP(reason);                        \
  } while (false)
