// The player from start to end: start-up, the main window and its event loop, the signals
// that end it routed to the window's close path, and what the window asked for on its way
// out (a restart, a library reset). Main thread.
#pragma once

#include <functional>

class Win;

class Program {
 public:
  // Returns the process's exit code. ready, when given, gets the window once it is built,
  // before the event loop runs.
  static int Run(int argc, char* argv[], const std::function<void(Win&)>& ready = {});
};
