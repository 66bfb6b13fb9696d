#include "platform/ScreenSaver.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

constexpr const char* Service = "org.freedesktop.ScreenSaver";
constexpr const char* Path = "/org/freedesktop/ScreenSaver";
constexpr int CallTimeout = 500;  // milliseconds; never hold up playback for the bus

}  // namespace

ScreenSaver::~ScreenSaver() { Release(); }

void ScreenSaver::Inhibit(const QString& reason) {
  if (cookie) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusInterface iface(QString::fromLatin1(Service), QString::fromLatin1(Path),
                       QString::fromLatin1(Service), bus);
  if (!iface.isValid()) return;
  iface.setTimeout(CallTimeout);
  QDBusReply<uint> reply = iface.call(QStringLiteral("Inhibit"),
                                      QCoreApplication::applicationName(), reason);
  if (reply.isValid()) cookie = reply.value();
}

void ScreenSaver::Release() {
  if (!cookie) return;
  const uint c = cookie;
  cookie = 0;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusInterface iface(QString::fromLatin1(Service), QString::fromLatin1(Path),
                       QString::fromLatin1(Service), bus);
  if (!iface.isValid()) return;
  iface.setTimeout(CallTimeout);
  iface.call(QStringLiteral("UnInhibit"), c);
}
