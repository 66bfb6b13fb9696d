// A video surface of the player view: shows the frames that Decoder::Paint hands over.
// MVideoC paints RGB32 or converted 4:2:0 frames with QPainter, MVideoG draws YUV 4:2:0
// frames with OpenGL.
// Main thread only; the surface owns the frame it shows.
#pragma once

struct AVFrame;
class QPoint;
class QSize;
class QWidget;

class MVideo {
 public:
  virtual ~MVideo();
  // Moves the surface to point and fixes its size.
  virtual void Size(const QPoint& point, const QSize& size) = 0;
  // Shows the surface for a video of width x height; a width of 0 only hides it.
  virtual void Show(int width, int height) = 0;
  // Takes ownership of frame (may be null: black) and frees the previous one.
  virtual void Paint(AVFrame* frame) = 0;

  // A new surface for the current settings: MVideoG when vgpu is on and the window system
  // has OpenGL in this process, else MVideoC.
  static MVideo* Make(QWidget* parent);
  // Whether the surface kind, vhwd or vquality changed since this surface was made.
  bool Stale() const;
  // Whether this is the OpenGL surface (it takes 4:2:0 planes at the video's size, the
  // other frames scaled to its own size).
  bool Gpu() const { return gpu; }

  QWidget* widget = nullptr;  // the surface itself
  int videoWidth = 0;         // video size from the last Show
  int videoHeight = 0;

 protected:
  MVideo();
  void Drop();  // frees the current frame

  AVFrame* frame = nullptr;  // owned

 private:
  bool gpu, hwd;  // settings the surface was made with
  int quality;
};
