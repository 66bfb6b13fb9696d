// The player view: the large area in which an item is presented. It stacks the video
// surface, the image view, the loading and error overlays and the idle logo, with the head
// bar, the side toggle and the footer floating over them; the controls hide themselves
// while a video plays. Passive: playback control and the decoder's signals drive it.
// Main thread.
#pragma once

#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class BButton;
class CaptionTracks;
class MCaption;
class MError;
class MExam;
class MImage;
class MLoad;
class MText;
class MVideo;
class QLabel;
class WFoot;
class WHead;
class WMedia;
struct AVFrame;

// The idle logo: the product logo and the version, on black.
class WLogo : public QWidget {
  Q_OBJECT

 public:
  explicit WLogo(QWidget* parent);
};

class WMain : public QWidget {
  Q_OBJECT

 public:
  explicit WMain(QWidget* parent);

  // Builds the overlays, the views and the footer; ends idle (HideAll).
  void Init();
  // Every content and overlay hidden, the surface too; the idle logo shows.
  void HideAll();
  // true: user input or a playback event shows the controls; false: one more idle second,
  // the third in a row hides them (while media is shown), unless the keyboard is on them.
  void Controls(bool show);
  // Whether the keyboard is on a control of the footer, the head bar or the side toggle
  // over the view: the focus is there and came from the keyboard (Tab, a shortcut, the
  // program), not from the window's activation or a click.
  bool KeyboardOnControls() const;
  // A frame from the decoder (owned from here on) for the surface; ends the loading.
  // Dropped unless live.
  void Paint(AVFrame* frame);
  // The decoder's wait: fraction 0..1 (1 ends it) and a status text.
  void Loading(double progress, const QString& text);
  // A media item is up: slider, labels, and the surface or the image; width and height of
  // its video, 0 x 0 without video (the previous size is kept).
  void Started(const WMedia* media, int width, int height);
  // Makes the video surface, or a new one when the settings it was made with changed.
  void Surface();
  // Shows the picture name of the course's data folder in the image view (empty: hides it).
  void Image(const QString& name);
  // The side panel's state and the window's layout, for the side-toggle icons.
  void Side(bool visible);
  void Narrow(bool on);
  // Lays the parts out for the current size.
  void Place();

  bool initialised = false;
  bool narrow = false;
  bool sideOpen = true;
  bool shown = false;    // a media item has started and not been cleared
  bool started = false;  // an item has been started once (the side icons follow from then)
  bool audio = false;    // the item started last is an audio item
  int videoWidth = 1280, videoHeight = 720;
  int idle = 0;  // consecutive idle seconds
  // The open item's playback has begun: its frames are painted. Frames still queued from
  // an item that was stopped would end the next item's loading overlay early.
  bool live = false;
  QString courseImage;      // the open course's picture
  QDir imageDir;            // the open course's "data" folder
  MVideo* video = nullptr;  // null until a course is opened
  MLoad* load = nullptr;
  MImage* image = nullptr;  // the image view
  MExam* exam = nullptr;    // the exam view
  MText* text = nullptr;    // the text view
  WHead* head;
  WFoot* foot = nullptr;
  MError* error = nullptr;
  WLogo* logo;
  BButton* side = nullptr;            // side toggle over the view
  MCaption* caption = nullptr;        // the captions over the picture
  CaptionTracks* captions = nullptr;  // the open item's caption tracks and the choice
  // The control the keyboard was on when HideAll hid it; the focus waits on the view
  // meanwhile and returns to it (or to play) when the next item shows its footer.
  QPointer<QWidget> parked;
  bool keyed = false;  // the focus last came to a control from the keyboard

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SideIcons();
  void Watch(QWidget* content);          // the logo goes when content shows
  bool Control(const QWidget* w) const;  // in the footer, the head bar or the side toggle

  QIcon sideIcons[3];  // panel hidden, panel beside, panel below
};
