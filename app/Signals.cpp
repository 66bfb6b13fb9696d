#include "app/Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace {

// The pipe from the handler to the main thread: [0] read there, [1] written by the handler.
// Both ends are non-blocking, so the handler never waits.
int pipeEnds[2] = {-1, -1};
// Set by the first signal; a signal that finds it set ends the process.
volatile sig_atomic_t noted = 0;

void Handle(int number) {
  if (noted) {
    // The default action, taken as this handler returns (the signal is blocked until then).
    std::signal(number, SIG_DFL);
    std::raise(number);
    return;
  }
  noted = 1;
  const int saved = errno;
  const char byte = char(number);
  if (::write(pipeEnds[1], &byte, 1) < 0) {
    // A full pipe holds a byte already: the main thread will hear of it.
  }
  errno = saved;
}

}  // namespace

Signals::Signals(QObject* parent) : QObject(parent) {
  if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  noted = 0;
  notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &Signals::Read);
  struct sigaction action = {};
  action.sa_handler = Handle;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // other threads' system calls go on
  for (const int number : Ending) sigaction(number, &action, nullptr);
}

Signals::~Signals() {
  if (!notifier) return;
  for (const int number : Ending) std::signal(number, SIG_DFL);
  delete notifier;
  notifier = nullptr;
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

void Signals::Read() {
  char byte = 0;
  int first = 0;
  while (::read(pipeEnds[0], &byte, 1) == 1)
    if (!first) first = static_cast<unsigned char>(byte);
  if (first) emit Received(first);
}
