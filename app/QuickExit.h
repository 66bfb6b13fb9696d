// Ends the process once everything of its own is torn down, without the destructors of
// static objects. Qt Multimedia's PulseAudio engine is one: it disconnects from the sound
// server on the exiting thread while its own main-loop thread still runs, and that race
// aborts the process in the sound library now and then.
#pragma once

#include <unistd.h>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

[[noreturn]] inline void QuickExit(int code) {
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  // The leak check would have run at exit; it must still see this run's leaks.
  __lsan_do_leak_check();
#endif
  _exit(code);
}
