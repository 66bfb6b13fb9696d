/*
 * Binds the desktop's media controls to playback by filling an Mpris::Host with callbacks. The
 * state callback builds a fresh snapshot from host, session and sliders at each call, so no
 * playback state is cached here. Requests act on the host or move a slider, and once Register has
 * succeeded, decoder reports and slider changes trigger Changed. The callbacks hold plain
 * pointers, so host, session, window and sliders must outlive their use.
 */
#include "player/MediaControls.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSlider>
#include <QWidget>
#include <cmath>

#include "app/CourseRows.h"
#include "core/Session.h"
#include "courses/WContent.h"
#include "platform/Mpris.h"
#include "player/Decoder.h"
#include "player/MediaHost.h"

namespace {

constexpr double Micro = 1e6;  // microseconds per second

// A file of the course's "data" folder when the name is a plain file name and it is there.
QString Picture(const QDir& dir, const QString& name) {
  // A name with a directory part differs from its own fileName and is refused; ".." passes that
  // comparison, so it needs its own test.
  if (name.isEmpty() || QFileInfo(name).fileName() != name || name == QStringLiteral(".."))
    return QString();
  const QString path = dir.filePath(QStringLiteral("data/") + name);
  return QFileInfo(path).isFile() ? path : QString();
}

// The open course's info object from the library.
QJsonObject CourseInfo(const QByteArray& lid, const QByteArray& cid) {
  QByteArray info, data;
  if (!CourseRows::Description(lid, cid, &info, &data)) return QJsonObject();
  return QJsonDocument::fromJson(info).object();
}

}  // namespace

MediaControls::MediaControls(MediaHost* h, const Session* s, QWidget* window, QSlider* gain,
                             QSlider* rate, QObject* parent)
    : QObject(parent), host(h), session(s), gainSlider(gain), rateSlider(rate) {
  Mpris::Host m;
  m.state = [this] {
    Mpris::State st;
    WMedia* open = host->OpenMedia();
    // The slider counts tenths from 0.5: value 5 is normal speed, 10 is 1.5. The rate callback
    // below is the inverse, so change both together.
    st.rate = rateSlider->value() * 0.1 + 0.5;
    st.volume = gainSlider->value() * 0.01;
    st.canNext = host->Neighbour(1) != nullptr;
    st.canPrevious = host->Neighbour(-1) != nullptr;
    st.canPlay = open || host->LastMedia();
    // With nothing open, the remaining fields keep their defaults.
    if (!open) return st;
    st.status = session->playing() ? Mpris::State::Playing : Mpris::State::Paused;
    st.track = open->id;
    st.title = open->name;
    st.length = qint64(open->time) * qint64(Micro);
    st.position = qint64(session->position()) * qint64(Micro);
    st.canPause = true;
    st.canSeek = host->CanSeek();
    const QJsonObject info = CourseInfo(session->lid(), session->cid());
    st.album = info.value(QStringLiteral("name")).toString();
    // The item's own picture wins; the course's is the fallback.
    st.art = Picture(open->dir, open->img);
    if (st.art.isEmpty())
      st.art = Picture(session->dir(), info.value(QStringLiteral("img")).toString());
    return st;
  };
  m.raise = [window] {
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
  };
  m.quit = [window] { window->close(); };
  m.playPause = [this] {
    if (host->OpenMedia())
      host->TogglePause();
    else if (WMedia* last = host->LastMedia())
      host->Start(last);
  };
  m.play = [this] {
    if (host->OpenMedia()) {
      // The host only offers a toggle, so the playing test keeps a repeated play from pausing.
      if (!session->playing()) host->TogglePause();
    } else if (WMedia* last = host->LastMedia()) {
      host->Start(last);
    }
  };
  m.pause = [this] {
    if (host->OpenMedia() && session->playing()) host->TogglePause();
  };
  m.stop = [this] {
    if (host->OpenMedia()) host->Stop(false, false);
  };
  m.next = [this] {
    if (WMedia* n = host->Neighbour(1)) host->Start(n);
  };
  m.previous = [this] {
    if (WMedia* p = host->Neighbour(-1)) host->Start(p);
  };
  m.seek = [this](qint64 us) {
    // Whole seconds only: 12900000 us jumps to second 12.
    if (host->OpenMedia()) host->Jump(int(us / qint64(Micro)));
  };
  m.rate = [this](double r) { rateSlider->setValue(int(std::lround((r - 0.5) * 10))); };
  // Rounded, not truncated: 0.29 * 100 falls just below 29 in binary and would become 28.
  m.volume = [this](double v) { gainSlider->setValue(int(std::lround(v * 100))); };
  mpris = new Mpris(std::move(m), this);
}

bool MediaControls::Register(Decoder* decoder) {
  // Leaves before any connection is made when registration fails.
  if (!mpris->Register(QDBusConnection::sessionBus())) return false;
  // Queued reports of the decoder reach the window first (connected earlier), then here.
  connect(decoder, &Decoder::Started, mpris, &Mpris::Changed);
  // A seek is announced before the general change, and a negative second is never sent as a
  // position.
  connect(decoder, &Decoder::Playing, mpris, [this](int second, bool seeked) {
    if (seeked && second >= 0) mpris->Seeked(qint64(second) * qint64(Micro));
    mpris->Changed();
  });
  connect(gainSlider, &QSlider::valueChanged, mpris, &Mpris::Changed);
  connect(rateSlider, &QSlider::valueChanged, mpris, &Mpris::Changed);
  return true;
}
