// tovimar-pack SOURCE_DIR OUT_DIR: packs a course source into a publisher folder
// (docs/course-source.md, docs/publisher-folder.md).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

#include "tools/Packer.h"

// Exit codes: 0 for success or help, 1 for a failed pack, 2 for a bad command line, 130 for an
// interrupted pack.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tovimar-pack"));
  QCommandLineParser cli;
  cli.setApplicationDescription(
      QStringLiteral("Packs a course source folder into a publisher folder."));
  cli.addHelpOption();
  const QCommandLineOption preset(QStringLiteral("preset"),
                                  QStringLiteral("x264 speed preset (default medium)."),
                                  QStringLiteral("name"), QStringLiteral("medium"));
  cli.addOption(preset);
  cli.addPositionalArgument(QStringLiteral("SOURCE_DIR"),
                            QStringLiteral("folder holding manifest.json"));
  cli.addPositionalArgument(QStringLiteral("OUT_DIR"), QStringLiteral("publisher folder to write"));
  QTextStream err(stderr);
  // A bad command line exits 2 (QCommandLineParser::process would exit 1).
  if (!cli.parse(app.arguments())) {
    err << "tovimar-pack: " << cli.errorText() << "\n" << cli.helpText();
    return 2;
  }
  // parse() only records --help, unlike process(), so it is acted on here, before the arguments
  // are counted; showHelp ends the program and does not return.
  if (cli.isSet(QStringLiteral("help"))) cli.showHelp(0);
  if (cli.positionalArguments().size() != 2) {
    err << cli.helpText();
    return 2;
  }
  static const QStringList presets = {
      QStringLiteral("ultrafast"), QStringLiteral("superfast"), QStringLiteral("veryfast"),
      QStringLiteral("faster"),    QStringLiteral("fast"),      QStringLiteral("medium"),
      QStringLiteral("slow"),      QStringLiteral("slower"),    QStringLiteral("veryslow")};
  // Checked here so that a mistyped name is reported at once and not by the first encode.
  if (!presets.contains(cli.value(preset))) {
    err << "tovimar-pack: unknown preset \"" << cli.value(preset) << "\"\n";
    return 2;
  }
  // An interrupted pack removes its unfinished folder on the way out.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, [](int) { packInterrupted = 1; });
  QTextStream log(stdout);
  try {
    // Packer sees the flag set by the handler and throws; unwinding to the catch below runs the
    // destructors that remove the unfinished folder.
    Packer(cli.positionalArguments()[0], cli.positionalArguments()[1], cli.value(preset), log)
        .Run();
  } catch (const PackError& e) {
    // Brings the progress lines out before the error message, as the two streams are buffered
    // separately.
    log.flush();
    err << "tovimar-pack: " << e.Message() << "\n";
    // 130 is the shell convention for a program ended by SIGINT (128 + 2); SIGTERM and SIGHUP
    // share it here.
    return packInterrupted ? 130 : 1;
  }
  return 0;
}
