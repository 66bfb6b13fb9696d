// Keeps the display awake while a video plays. On Linux the freedesktop ScreenSaver
// service on the session bus; without a bus or service it does nothing, silently.
// Main thread only.
#pragma once

#include <QString>

class ScreenSaver {
 public:
  ScreenSaver() = default;
  ~ScreenSaver();
  ScreenSaver(const ScreenSaver&) = delete;
  ScreenSaver& operator=(const ScreenSaver&) = delete;

  // Holds the assertion with the given reason; a second call while held does nothing.
  void Inhibit(const QString& reason);
  // Releases the assertion if held.
  void Release();
  bool Held() const { return cookie != 0; }

 private:
  unsigned cookie = 0;  // 0 while no assertion is held
};
