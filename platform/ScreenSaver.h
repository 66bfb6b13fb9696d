// Keeps the display awake while a video plays. On Linux the freedesktop ScreenSaver
// service on the session bus (without a bus or service it does nothing, silently); on
// macOS the IOKit power-management assertion. Main thread only.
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
  // Releases the assertion if the last Inhibit obtained one; a failed one is not released.
  void Release();
  bool Held() const { return held; }

 private:
  bool held = false;
  unsigned cookie = 0;  // the D-Bus cookie or the IOKit assertion id, valid while held
};
