// The signals that ask the process to end (SIGTERM from a logout or a service manager,
// SIGINT from Ctrl+C in a terminal, SIGHUP when the terminal goes) turned into a Qt signal
// on the main thread, so that the player ends through its window's close path. A second
// one while the first is still being handled ends the process at once, as without this.
// One object per process, made and destroyed on the main thread; the handler runs on
// whichever thread the kernel picks and only writes one byte to a pipe.
#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

class Signals : public QObject {
  Q_OBJECT

 public:
  explicit Signals(QObject* parent = nullptr);
  // Gives the signals their default action back.
  ~Signals() override;

  // Whether the handlers are in place (false when the pipe could not be made).
  bool Routed() const { return notifier != nullptr; }

  static constexpr int Ending[] = {SIGTERM, SIGINT, SIGHUP};

 signals:
  // The first of them that arrived (its number), on the main thread.
  void Received(int number);

 private:
  void Read();

  QSocketNotifier* notifier = nullptr;
};
