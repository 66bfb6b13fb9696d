/*
 * Answers the desktop's media controls over D-Bus and tells them what has changed. Two adaptors,
 * children of one Mpris object, carry the two interfaces: a read of changing data takes a fresh
 * State through Now(), while a call is checked where needed and queued with a zero timer, so the
 * host acts after the handler has returned. In the other direction Changed() gathers calls into
 * one Announce(), which compares the current properties with the last reported ones and sends the
 * difference; Seeked() sends at once. Both stay silent until Register() has gained a name.
 */
#include "platform/Mpris.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// Must equal the interface name in MprisPlayer's Q_CLASSINFO, or clients would not link the
// signals to that interface.
constexpr const char* PlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* Identity = "Tovimar";
constexpr const char* NoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// The form in which a property value is compared with its last report: object paths as
// their text (QVariant does not compare them), maps element by element.
QVariant Comparable(const QVariant& v) {
  if (v.userType() == qMetaTypeId<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
  if (v.userType() == QMetaType::QVariantMap) {
    // Works on a copy, so the caller's value keeps its D-Bus types. The recursion reaches the
    // track id inside Metadata.
    QVariantMap m = v.toMap();
    for (auto it = m.begin(); it != m.end(); ++it) it.value() = Comparable(it.value());
    return m;
  }
  return v;
}

}  // namespace

// org.mpris.MediaPlayer2: who the player is, raising and quitting it.
class MprisRoot : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ Empty)
  Q_PROPERTY(QStringList SupportedMimeTypes READ Empty)

 public:
  // The Mpris object is also the QObject parent and deletes the adaptor, so the plain pointer
  // stays valid.
  explicit MprisRoot(Mpris* m) : QDBusAbstractAdaptor(m), mpris(m) {}
  bool CanQuit() const { return true; }
  bool CanRaise() const { return true; }
  bool HasTrackList() const { return false; }
  QString Identity() const { return QString::fromLatin1(::Identity); }
  QString DesktopEntry() const { return QString::fromLatin1(Mpris::DesktopEntry); }
  QStringList Empty() const { return {}; }

 public slots:
  void Raise() { mpris->Request(mpris->host.raise); }
  void Quit() { mpris->Request(mpris->host.quit); }

 private:
  Mpris* mpris;
};

// org.mpris.MediaPlayer2.Player: the playing item and its controls.
class MprisPlayer : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(double Rate READ Rate WRITE SetRate)
  Q_PROPERTY(double MinimumRate READ MinimumRate)
  Q_PROPERTY(double MaximumRate READ MaximumRate)
  Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
  Q_PROPERTY(bool CanGoNext READ CanGoNext)
  Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
  Q_PROPERTY(bool CanPlay READ CanPlay)
  Q_PROPERTY(bool CanPause READ CanPause)
  Q_PROPERTY(bool CanSeek READ CanSeek)
  Q_PROPERTY(bool CanControl READ CanControl)

 public:
  explicit MprisPlayer(Mpris* m) : QDBusAbstractAdaptor(m), mpris(m) {}
  // Each getter that calls Now() asks the host again, so a client reading all properties runs
  // host.state many times; it should be quick and without side effects.
  QString PlaybackStatus() const { return Mpris::Status(mpris->Now()); }
  QVariantMap Metadata() const { return Mpris::Metadata(mpris->Now()); }
  qlonglong Position() const { return mpris->Now().position; }
  double Rate() const { return mpris->Now().rate; }
  // The change is queued, so a read straight after the write can still give the old rate.
  void SetRate(double r) { mpris->SetRate(r); }
  double MinimumRate() const { return Mpris::MinRate; }
  double MaximumRate() const { return Mpris::MaxRate; }
  double Volume() const { return mpris->Now().volume; }
  void SetVolume(double v) { mpris->SetVolume(v); }
  bool CanGoNext() const { return mpris->Now().canNext; }
  bool CanGoPrevious() const { return mpris->Now().canPrevious; }
  bool CanPlay() const { return mpris->Now().canPlay; }
  bool CanPause() const { return mpris->Now().canPause; }
  bool CanSeek() const { return mpris->Now().canSeek; }
  bool CanControl() const { return true; }

 public slots:
  void Next() { mpris->Request(mpris->host.next); }
  void Previous() { mpris->Request(mpris->host.previous); }
  void Pause() { mpris->Request(mpris->host.pause); }
  void PlayPause() { mpris->Request(mpris->host.playPause); }
  void Stop() { mpris->Request(mpris->host.stop); }
  void Play() { mpris->Request(mpris->host.play); }
  void Seek(qlonglong offset) { mpris->Seek(offset); }
  void SetPosition(const QDBusObjectPath& track, qlonglong position) {
    mpris->SetPosition(track.path(), position);
  }
  // No address can be opened: items come from the courses only.
  void OpenUri(const QString& uri) { Q_UNUSED(uri) }

 signals:
  // Declared so that introspection lists the signal; Mpris::Seeked builds the message itself.
  void Seeked(qlonglong position);

 private:
  Mpris* mpris;
};

// QDBusConnection has no default constructor, so bus starts under a name that no connection has
// and stays disconnected until Register. The adaptors must exist before the object is exported.
Mpris::Mpris(Host h, QObject* parent)
    : QObject(parent), host(std::move(h)), bus(QStringLiteral("tovimar-no-bus")) {
  new MprisRoot(this);
  new MprisPlayer(this);
}

// An empty name means that Register did not succeed and nothing is exported.
Mpris::~Mpris() {
  if (name.isEmpty()) return;
  bus.unregisterObject(QString::fromLatin1(Path));
  bus.unregisterService(name);
}

bool Mpris::Register(const QDBusConnection& connection) {
  if (!connection.isConnected()) return false;
  bus = connection;
  // Exported before the name is claimed, so a client that sees the name appear finds the object
  // there.
  if (!bus.registerObject(QString::fromLatin1(Path), this, QDBusConnection::ExportAdaptors))
    return false;
  // A second player process takes the instance name the protocol provides for it.
  const QString base = QString::fromLatin1(Service);
  // Process 4711 would try the plain name first, then the one ending in ".instance4711".
  const QStringList names{base, base + QStringLiteral(".instance") +
                                    QString::number(QCoreApplication::applicationPid())};
  for (const QString& n : names) {
    // Without queueing a taken name is refused at once, and the loop moves on to the next.
    const auto reply =
        bus.interface()->registerService(n, QDBusConnectionInterface::DontQueueService);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
      name = n;
      reported = Comparable(Properties(Now())).toMap();  // nobody has heard anything yet
      return true;
    }
  }
  bus.unregisterObject(QString::fromLatin1(Path));
  return false;
}

// Hex digits keep any id within the characters an object path allows: the bytes 5f 1a give
// "/org/tovimar/item/5f1a".
QString Mpris::TrackId(const QByteArray& id) {
  if (id.isEmpty()) return QString::fromLatin1(NoTrack);
  return QStringLiteral("/org/tovimar/item/") + QString::fromLatin1(id.toHex());
}

// Without a state function the default State stands in: stopped, no track, nothing permitted.
Mpris::State Mpris::Now() const { return host.state ? host.state() : State(); }

QString Mpris::Status(const State& s) {
  switch (s.status) {
    case State::Playing:
      return QStringLiteral("Playing");
    case State::Paused:
      return QStringLiteral("Paused");
    default:
      return QStringLiteral("Stopped");
  }
}

QVariantMap Mpris::Metadata(const State& s) {
  QVariantMap m;
  // Wrapped as QDBusObjectPath so that it travels as an object path, not as a string. It is
  // present even without an item.
  m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(TrackId(s.track))));
  if (s.track.isEmpty()) return m;
  // A length of 0 counts as unknown and is left out.
  if (s.length > 0) m.insert(QStringLiteral("mpris:length"), qlonglong(s.length));
  m.insert(QStringLiteral("xesam:title"), s.title);
  if (!s.album.isEmpty()) m.insert(QStringLiteral("xesam:album"), s.album);
  if (!s.art.isEmpty())
    m.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(s.art).toString());
  return m;
}

// Calling an empty std::function would throw, so a missing host entry is dropped here. The timer
// keeps its own copy of the action, and with this as context it does not run once the object is
// gone.
void Mpris::Request(const std::function<void()>& action) {
  if (!action) return;
  QTimer::singleShot(0, this, action);
}

void Mpris::Seek(qint64 offset) {
  const State s = Now();
  if (!s.canSeek) return;
  // At 5 s an offset of -10 s gives 0. At 55 s of 60, +10 s gives 65 s and asks for the next
  // track; exactly 60 s is still a seek.
  const qint64 target = std::max<qint64>(0, s.position + offset);
  // Past the end the protocol asks for the next track.
  if (s.length > 0 && target > s.length) {
    if (s.canNext) Request(host.next);
    return;
  }
  Request([this, target] {
    if (host.seek) host.seek(target);
  });
}

// Comparing the track id drops a request made for an item that has since changed. With a length of
// 0 only position 0 passes.
void Mpris::SetPosition(const QString& track, qint64 position) {
  const State s = Now();
  // A request for another track than the current one, or outside it, is ignored.
  if (!s.canSeek || track != TrackId(s.track) || position < 0 || position > s.length) return;
  Request([this, position] {
    if (host.seek) host.seek(position);
  });
}

void Mpris::SetRate(double rate) {
  // A rate of 0 means pause; others are kept inside the player's range.
  if (rate <= 0) {
    Request(host.pause);
    return;
  }
  // A rate of 8 becomes 4.0 and 0.1 becomes 0.5.
  rate = std::clamp(rate, MinRate, MaxRate);
  Request([this, rate] {
    if (host.rate) host.rate(rate);
  });
}

void Mpris::SetVolume(double volume) {
  volume = std::clamp(volume, 0.0, 1.0);
  Request([this, volume] {
    if (host.volume) host.volume(volume);
  });
}

// Several calls in one turn share one announcement, which reads the state only when it runs.
void Mpris::Changed() {
  if (name.isEmpty() || scheduled) return;
  scheduled = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared first, so that a Changed() made while the host reports its state queues another
    // round.
    scheduled = false;
    Announce();
  });
}

QVariantMap Mpris::Properties(const State& s) {
  return {
      {QStringLiteral("PlaybackStatus"), Status(s)},
      {QStringLiteral("Metadata"), Metadata(s)},
      {QStringLiteral("Rate"), s.rate},
      {QStringLiteral("Volume"), s.volume},
      {QStringLiteral("CanGoNext"), s.canNext},
      {QStringLiteral("CanGoPrevious"), s.canPrevious},
      {QStringLiteral("CanPlay"), s.canPlay},
      {QStringLiteral("CanPause"), s.canPause},
      {QStringLiteral("CanSeek"), s.canSeek},
  };
}

void Mpris::Announce() {
  const QVariantMap now = Properties(Now());
  QVariantMap changed;
  for (auto it = now.begin(); it != now.end(); ++it) {
    const QVariant c = Comparable(it.value());
    // A key not reported yet gives an invalid QVariant, which differs from the new value and so is
    // announced.
    if (reported.value(it.key()) == c) continue;
    reported.insert(it.key(), c);
    // The original value is sent, not the comparable form, in which the track id would be a plain
    // string.
    changed.insert(it.key(), it.value());
  }
  // A value that changed and changed back within the turn leaves nothing to send.
  if (changed.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(Path), QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("PropertiesChanged"));
  // The empty list is the signal's third argument, the properties invalidated without a new value.
  signal << QString::fromLatin1(PlayerInterface) << changed << QStringList();
  bus.send(signal);
}

// Clients work out the position from the rate and the time passed, so a jump has to be told to
// them separately.
void Mpris::Seeked(qint64 position) {
  if (name.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(Path), QString::fromLatin1(PlayerInterface), QStringLiteral("Seeked"));
  signal << qlonglong(position);
  bus.send(signal);
}

#include "Mpris.moc"
