// Keeps the display awake while a video plays. On Linux the freedesktop ScreenSaver
// service on the session bus, called asynchronously with a short time-out, so that a
// hung or missing service never holds up the window (without a bus or service it does
// nothing, silently); on macOS the IOKit power-management assertion. Main thread only.
#pragma once

#include <QObject>
#include <QString>

class ScreenSaver {
 public:
  ScreenSaver() = default;
  ~ScreenSaver();
  ScreenSaver(const ScreenSaver&) = delete;
  ScreenSaver& operator=(const ScreenSaver&) = delete;

  // Asks for the assertion with the given reason; a second call while it is held or asked
  // for does nothing. Returns at once: the service's answer arrives later.
  void Inhibit(const QString& reason);
  // Releases the assertion: at once when it is held, or as soon as an outstanding request
  // obtains it. A failed request is not released.
  void Release();
  // The assertion is held (the service has answered the request).
  bool Held() const { return held; }
  // A request has been sent and its answer has not arrived yet.
  bool Pending() const { return pending; }

 private:
  void Answered(bool ok, unsigned value);

  bool wanted = false;   // the caller's last wish: held or released
  bool pending = false;  // an Inhibit call awaits its answer
  bool held = false;
  unsigned cookie = 0;  // the D-Bus cookie or the IOKit assertion id, valid while held
  QObject replies;      // context of the answer handlers; they go with this object
};
