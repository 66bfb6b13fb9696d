// The desktop's media controls bound to playback control: what they show is read from the
// window's playback state, and every request goes through the entry points the footer and
// the keyboard use (Start, Stop, the pause toggle, Jump, the volume and rate sliders).
#include <QAbstractButton>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSlider>
#include <QVariant>
#include <cmath>

#include "app/CourseRows.h"
#include "core/Session.h"
#include "courses/SCourse.h"
#include "courses/WContent.h"
#include "platform/Mpris.h"
#include "player/Decoder.h"
#include "ui/WSide.h"
#include "ui/Win.h"

namespace {

constexpr double Micro = 1e6;  // microseconds per second

// The media item after (step 1) or before (step -1) the current item in the course pane's
// order, or the last media item started when nothing is open; null when there is none.
WMedia* Neighbour(Win* w, int step) {
  WContent* anchor = w->current;
  if (!anchor) anchor = w->media;
  if (!anchor || !w->side->course) return nullptr;
  return w->side->course->Neighbour(anchor, step);
}

// A file of the course's "data" folder when the name is a plain file name and it is there.
QString Picture(const QDir& dir, const QString& name) {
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

WMedia* Win::OpenMedia() const {
  if (!current || current->type != WContent::MEDIA || !decoder || decoder->stop) return nullptr;
  return static_cast<WMedia*>(static_cast<WContent*>(current));
}

void Win::MediaControls() {
  Mpris::Host host;
  host.state = [this] {
    Mpris::State s;
    WMedia* m = OpenMedia();
    s.rate = rateSlider->value() * 0.1 + 0.5;
    s.volume = gainSlider->value() * 0.01;
    s.canNext = Neighbour(this, 1) != nullptr;
    s.canPrevious = Neighbour(this, -1) != nullptr;
    s.canPlay = m || media;
    if (!m) return s;
    s.status = session->playing() ? Mpris::State::Playing : Mpris::State::Paused;
    s.track = m->id;
    s.title = m->name;
    s.length = qint64(m->time) * qint64(Micro);
    s.position = qint64(session->position()) * qint64(Micro);
    s.canPause = true;
    s.canSeek = decoder->opened;
    const QJsonObject info = CourseInfo(session->lid(), session->cid());
    s.album = info.value(QStringLiteral("name")).toString();
    s.art = Picture(m->dir, m->img);
    if (s.art.isEmpty()) s.art = Picture(session->dir(), info.value(QStringLiteral("img")).toString());
    return s;
  };
  host.raise = [this] {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
  };
  host.quit = [this] { close(); };
  host.playPause = [this] {
    if (OpenMedia())
      TogglePause();
    else if (media)
      Start(media);
  };
  host.play = [this] {
    if (OpenMedia()) {
      if (!session->playing()) TogglePause();
    } else if (media) {
      Start(media);
    }
  };
  host.pause = [this] {
    if (OpenMedia() && session->playing()) TogglePause();
  };
  host.stop = [this] {
    if (OpenMedia()) Stop(false, false);
  };
  host.next = [this] {
    if (WMedia* m = Neighbour(this, 1)) Start(m);
  };
  host.previous = [this] {
    if (WMedia* m = Neighbour(this, -1)) Start(m);
  };
  host.seek = [this](qint64 us) {
    if (OpenMedia()) Jump(int(us / qint64(Micro)));
  };
  host.rate = [this](double r) { rateSlider->setValue(int(std::lround((r - 0.5) * 10))); };
  host.volume = [this](double v) { gainSlider->setValue(int(std::lround(v * 100))); };

  auto* controls = new Mpris(std::move(host), this);
  if (!controls->Register(QDBusConnection::sessionBus())) {
    delete controls;  // no session bus: the player runs without media controls
    return;
  }
  mpris = controls;
  // Queued reports of the decoder reach the window first (connected earlier), then here.
  connect(decoder, &Decoder::Started, mpris, &Mpris::Changed);
  connect(decoder, &Decoder::Playing, mpris, [this](int second, bool seeked) {
    if (seeked && second >= 0) mpris->Seeked(qint64(second) * qint64(Micro));
    mpris->Changed();
  });
  connect(gainSlider, &QSlider::valueChanged, mpris, &Mpris::Changed);
  connect(rateSlider, &QSlider::valueChanged, mpris, &Mpris::Changed);
}

void Win::MediaChanged() {
  Named();
  if (mpris) mpris->Changed();
}
