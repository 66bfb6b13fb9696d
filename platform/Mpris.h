// The desktop's media controls (MPRIS2 on the session bus: media keys, the panel's media
// widget, the lock screen, headset buttons). Exports the root and the Player interface at
// /org/mpris/MediaPlayer2 under the name org.mpris.MediaPlayer2.tovimar, shows what its
// host reports and hands every request to the host, one event-loop turn after the caller
// got its reply (a request may open a dialog). Without a session bus it does nothing.
// Main thread only.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

class Mpris : public QObject {
  Q_OBJECT

 public:
  // What the controls show; read from the host whenever a property is asked for.
  struct State {
    enum Status { Stopped, Paused, Playing } status = Stopped;
    QByteArray track;     // the item's id; empty when there is no item
    QString title;        // the item's name
    QString album;        // the course's name
    QString art;          // a local picture file, or empty
    qint64 length = 0;    // microseconds
    qint64 position = 0;  // microseconds
    double rate = 1.0;    // 0.5 .. 4.0
    double volume = 0.5;  // 0 .. 1
    bool canPlay = false;
    bool canPause = false;
    bool canSeek = false;
    bool canNext = false;
    bool canPrevious = false;
  };

  // The host's entry points. Seek is absolute, in microseconds, inside the track.
  struct Host {
    std::function<State()> state;
    std::function<void()> raise, quit, playPause, play, pause, stop, next, previous;
    std::function<void(qint64)> seek;
    std::function<void(double)> rate, volume;
  };

  static constexpr const char* Service = "org.mpris.MediaPlayer2.tovimar";
  static constexpr const char* Path = "/org/mpris/MediaPlayer2";
  static constexpr const char* DesktopEntry = "tovimar";  // the installed tovimar.desktop
  static constexpr double MinRate = 0.5;
  static constexpr double MaxRate = 4.0;

  explicit Mpris(Host host, QObject* parent = nullptr);
  ~Mpris() override;

  // Exports the object and claims the name (or the name with ".instance<pid>" while another
  // player holds it). False, with nothing left behind, when there is no bus.
  bool Register(const QDBusConnection& bus);
  // The name held, or empty.
  QString Name() const { return name; }

  // Something the controls show may have changed: PropertiesChanged with what differs
  // from the last report, sent once per event-loop turn (Position is never announced).
  void Changed();
  // Playback jumped to a new position (microseconds): the Seeked signal.
  void Seeked(qint64 position);

  // The track id of an item: an object path outside the reserved /org/mpris space.
  static QString TrackId(const QByteArray& id);

  // The requests of the Player interface, checked as the protocol asks and queued to the
  // host. Called by the bus adaptor; public for the adaptors only.
  void Request(const std::function<void()>& action);
  void Seek(qint64 offset);
  void SetPosition(const QString& track, qint64 position);
  void SetRate(double rate);
  void SetVolume(double volume);

  State Now() const;
  static QVariantMap Metadata(const State& s);
  static QString Status(const State& s);
  // The Player properties that PropertiesChanged announces (all but Position).
  static QVariantMap Properties(const State& s);

  Host host;

 private:
  // Sends PropertiesChanged for what differs between the last report and now.
  void Announce();

  QDBusConnection bus;
  QString name;
  bool scheduled = false;  // an Announce is queued
  QVariantMap reported;    // the Player properties as last announced (comparable form)
};
