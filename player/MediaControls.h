// The desktop's media controls (platform/Mpris) bound to playback: what they show is read
// from the session and the host, every request goes through the host's entry points (Start,
// Stop, the pause toggle, Jump) or the volume and rate sliders. Made by the composition
// root; it follows the decoder's reports and the sliders. Main thread.
#pragma once

#include <QObject>

class Decoder;
class MediaHost;
class Mpris;
class QSlider;
class QWidget;
class Session;

class MediaControls : public QObject {
  Q_OBJECT

 public:
  MediaControls(MediaHost* host, const Session* session, QWidget* window, QSlider* gain,
                QSlider* rate, QObject* parent = nullptr);

  // Exports the controls on the session bus and follows the decoder's reports; false, with
  // nothing exported, when there is no session bus.
  bool Register(Decoder* decoder);
  // The exported object (its name, its Changed when playback state changed).
  Mpris* Exported() const { return mpris; }

 private:
  MediaHost* host;
  const Session* session;
  QSlider* gainSlider;
  QSlider* rateSlider;
  Mpris* mpris;
};
