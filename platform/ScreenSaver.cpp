#include "platform/ScreenSaver.h"

#include <QCoreApplication>

#ifdef Q_OS_MACOS
#include <IOKit/pwr_mgt/IOPMLib.h>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace {

#ifdef Q_OS_MACOS
constexpr IOPMAssertionLevel AssertionLevel = 255;  // kIOPMAssertionLevelOn
#else
constexpr const char* Service = "org.freedesktop.ScreenSaver";
constexpr const char* Path = "/org/freedesktop/ScreenSaver";
constexpr int CallTimeout = 2000;  // milliseconds an answer may take before it counts as failed

// A plain method call: no introspection of the service, which would block.
QDBusMessage Call(const char* method) {
  return QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                        QString::fromLatin1(Service), QString::fromLatin1(method));
}
#endif

}  // namespace

ScreenSaver::~ScreenSaver() { Release(); }

void ScreenSaver::Answered(bool ok, unsigned value) {
  pending = false;
  if (!ok) return;  // a failed assertion is not reported and not released
  cookie = value;
  held = true;
  if (!wanted) Release();  // released while the request was under way
}

#ifdef Q_OS_MACOS

void ScreenSaver::Inhibit(const QString& reason) {
  wanted = true;
  if (held) return;
  CFStringRef name = reason.toCFString();
  IOPMAssertionID id = kIOPMNullAssertionID;
  const bool ok = IOPMAssertionCreateWithName(CFSTR("NoDisplaySleepAssertion"), AssertionLevel,
                                              name, &id) == kIOReturnSuccess;
  CFRelease(name);
  Answered(ok, id);
}

void ScreenSaver::Release() {
  wanted = false;
  if (!held) return;
  held = false;
  IOPMAssertionRelease(IOPMAssertionID(cookie));
}

#else

void ScreenSaver::Inhibit(const QString& reason) {
  wanted = true;
  if (held || pending) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage message = Call("Inhibit");
  message << QCoreApplication::applicationName() << reason;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, CallTimeout), &replies);
  pending = true;
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &replies,
                   [this](QDBusPendingCallWatcher* w) {
                     const QDBusPendingReply<uint> reply = *w;
                     w->deleteLater();
                     Answered(!reply.isError(), reply.isError() ? 0 : reply.value());
                   });
}

void ScreenSaver::Release() {
  wanted = false;
  if (!held) return;  // an outstanding request releases itself when it is answered
  held = false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage message = Call("UnInhibit");
  message << cookie;
  bus.asyncCall(message, CallTimeout);  // nothing to do with the answer
}

#endif
