#include "platform/ScreenSaver.h"

#include <QCoreApplication>

#ifdef Q_OS_MACOS
#include <IOKit/pwr_mgt/IOPMLib.h>
#else
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#endif

namespace {

#ifdef Q_OS_MACOS
constexpr IOPMAssertionLevel AssertionLevel = 255;  // kIOPMAssertionLevelOn
#else
constexpr const char* Service = "org.freedesktop.ScreenSaver";
constexpr const char* Path = "/org/freedesktop/ScreenSaver";
constexpr int CallTimeout = 500;  // milliseconds; never hold up playback for the bus
#endif

}  // namespace

ScreenSaver::~ScreenSaver() { Release(); }

#ifdef Q_OS_MACOS

void ScreenSaver::Inhibit(const QString& reason) {
  if (held) return;
  CFStringRef name = reason.toCFString();
  IOPMAssertionID id = kIOPMNullAssertionID;
  held = IOPMAssertionCreateWithName(CFSTR("NoDisplaySleepAssertion"), AssertionLevel, name, &id) ==
         kIOReturnSuccess;
  CFRelease(name);
  if (held) cookie = id;
}

void ScreenSaver::Release() {
  if (!held) return;
  held = false;
  IOPMAssertionRelease(IOPMAssertionID(cookie));
}

#else

void ScreenSaver::Inhibit(const QString& reason) {
  if (held) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusInterface iface(QString::fromLatin1(Service), QString::fromLatin1(Path),
                       QString::fromLatin1(Service), bus);
  if (!iface.isValid()) return;
  iface.setTimeout(CallTimeout);
  QDBusReply<uint> reply =
      iface.call(QStringLiteral("Inhibit"), QCoreApplication::applicationName(), reason);
  if (!reply.isValid()) return;
  cookie = reply.value();
  held = true;
}

void ScreenSaver::Release() {
  if (!held) return;
  held = false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusInterface iface(QString::fromLatin1(Service), QString::fromLatin1(Path),
                       QString::fromLatin1(Service), bus);
  if (!iface.isValid()) return;
  iface.setTimeout(CallTimeout);
  iface.call(QStringLiteral("UnInhibit"), cookie);
}

#endif
