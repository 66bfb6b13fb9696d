// The one top-level window: a frameless frame holding the player view and the side panel.
// It draws its own head bar, switches between a wide and a narrow layout, turns keyboard,
// mouse, focus and window-state events into player actions, owns the network manager of
// the small server requests, and builds every pane once. Main thread only.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QJsonObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

#include "courses/CourseHost.h"
#include "courses/ItemHost.h"
#include "courses/WContent.h"
#include "platform/ScreenSaver.h"
#include "player/MediaHost.h"
#include "player/MediaItem.h"
#include "player/Viewing.h"
#include "views/ExamHost.h"

class Decoder;
class QAbstractButton;
class QGridLayout;
class QJsonArray;
class QLabel;
class QNetworkAccessManager;
class QSizeGrip;
class QSlider;
class QSqlError;
class QTimer;
class Session;
class MNext;
class WHead;
class WMain;
class WSide;

class Win : public QFrame, public CourseHost, public ItemHost, public ExamHost, public MediaHost {
  Q_OBJECT

 public:
  Win();
  ~Win() override;

  // Font metrics of "qvfont" sized so that its average character is about 78 units wide;
  // names are elided with it to 2300 units (about 29 characters).
  static QFontMetrics*& fmetrics;  // NameMetrics::font

  // Side panel: toggles it; SideShow sets it and keeps the toggle icons in step.
  void SideTog();
  void SideShow(bool visible);

  // Pause toggle (Space, media play key, play button, double-click).
  void TogglePause() override;
  // Seek 10 s back or forward from the last reported second, within what is on disk.
  void Seek(bool forward);

  // Playback control, connected to the decoder and the player view's controls.
  void Start(WContent* item) override;
  void Stop(bool keepView, bool final) override;
  void Remove(WMedia* item) override;
  // The course was left: its last media item is forgotten, so that the media keys and the
  // desktop's controls no longer start it behind the course list.
  void Forget();
  void Jump(int second) override;
  void Gain(int value);
  void Rate(int value);
  void Started(WMedia* media, int width, int height);
  void Downloading(int second);
  void Playing(int second, bool seeked);
  void Error(int code, int subCode = 0, const QString& text = QString());
  // Course opening: one request to the course server, the library updated from the
  // answer, the course pane built; CourseLoad ends an attempt (code 0: no error).
  void Course(const QByteArray& lid, const QByteArray& cid, bool retry) override;
  void CourseLoad(int code, int subCode = 0, const QString& text = QString());
  // value as 8 big-endian bytes (QDataStream).
  template <typename T>
  static QByteArray Num2Buf(T value);
  // True while the exam shown last runs: then a dialog says so and the caller refuses
  // (closing the window, leaving the course, starting another item).
  bool ExamActive();
  // Reports a library error with the reset dialog, or a write refused for a full disk or a
  // read-only library with the write notice; false when error has no type.
  bool DbError(const QSqlError& error) override;

  // Player view: every overlay hidden and the idle logo shown; controls shown or one more
  // idle second counted; the error overlay with an error triple (the raisers' way to it).
  void HideAll();
  void Controls(bool show);
  void ShowError(int code, int subCode = 0, const QString& text = QString());

  // Server requests. Upload: a negative id is a kind number (-1 viewing report, -2 exam
  // result) and makes a new record around body; 0 or more sends the stored row id.
  void Upload(int id, QByteArray body, bool storeOnly) override;
  // Makes sure data/name is in the course folder, then calls done exactly once. The
  // folder is the open course's at the call (or the one given, taken as a copy). Only a
  // picture is stored, or with caption a WebVTT caption file (a media entry's "subs").
  void Image(const QString& name, const std::function<void()>& done);
  void Image(QDir folder, const QString& name, const std::function<void()>& done,
             bool caption = false);
  // Fetches every image that a tree of course entries names ("items", "img", "imgs"), and
  // the caption files of its media entries ("subs").
  void Images(const QJsonArray& items);
  void Images(QDir folder, const QJsonArray& items);
  // Opens the support page of the open course.
  void Support();

  // Progress (courses/WinProgress.cpp). Marks an item of the open course done or not done
  // by hand; starts the item after (step 1) or before (step -1) the current one (N and
  // Shift+N); opens a course and starts the item given at its stored position.
  void MarkDone(WContent* item, bool done) override;
  void Next(int step);
  void Continue(const QByteArray& lid, const QByteArray& cid, const QByteArray& item) override;
  MNext* upNext = nullptr;  // the up-next notice over the player view

  // The course list's host: the download list lets go of a course's files; the list is
  // built again a moment later.
  void ReleaseCourse(const QByteArray& lid, const QByteArray& cid) override;
  void HomeSoon() override;

  // The exam view's host: the open licence and the network manager for the check request,
  // and a passed exam stored in the licence's user data.
  QByteArray ExamLicence() const override;
  QNetworkAccessManager* ExamNet() const override { return net; }
  void ExamPassed(const QString& examId) override;

  // The course items' host: the download list's insert for the open course (the list's own
  // when it is built, which shows the row and starts it when the list may run), and the
  // open item's state for its accessible name.
  bool AddDownload(const QByteArray& mid, bool low, qint64 size, const QString& name) override;
  bool IsOpen(const WContent* item) const override { return current.data() == item; }
  bool Plays() const override;

  // The window's accessible name: the open item, the open course, the program.
  void Named();

  // What the desktop's media controls export (made by player/MediaControls, a child of
  // the window); null without a session bus.
  class Mpris* mpris = nullptr;
  // The media controls' host (player/WinMpris.cpp).
  WMedia* OpenMedia() const override;
  WMedia* LastMedia() const override;
  WMedia* Neighbour(int step) const override;
  bool CanSeek() const override;

  bool pinned = false;
  bool dragging = false;  // a left-button drag of the player view is in progress
  int narrow = -1;        // 1 narrow, 0 wide, -1 not yet laid out
  QPoint origin;          // screen position of the last mouse position while dragging
  QNetworkAccessManager* net;
  Session* session;  // what is open; made here, changed only through its methods
  Decoder* decoder = nullptr;
  // Items are widgets of the course pane, which a course rebuild deletes: the pointers
  // clear themselves then.
  QPointer<WContent> current;  // the item that is open
  QPointer<WMedia> media;      // the last media item started (kept for Retry, Redownload)
  QPointer<WContent> exam;     // prerequisite exam of the refused item, or the exam shown
  bool video = false;          // the current media is a video item (set when it starts)
  QSizeGrip* grip;
  QGridLayout* grid;
  WMain* view;  // the player view "main"
  WHead* head;
  WSide* side;

  // Shortcuts to the footer's controls.
  QAbstractButton* playButton;   // play/pause
  QSlider* seekSlider;           // position, seconds
  QSlider* gainSlider;           // volume 0..100
  QSlider* rateSlider;           // rate 0..35 (0.5x..4.0x)
  bool upgradeRequired = false;  // the update check found this build unsupported (550): the
                                 // side panel stays hidden for the rest of the run

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEvent(const QByteArray& type, void* message, long* result) override;
  // Tab and Shift+Tab: the head bar, the side panel's visible pane (head, then content),
  // the player view's content, the footer (ui/WinAccess.cpp).
  bool focusNextPrevChild(bool next) override;

 private:
  void BuildView();
  void Layout();
  void SideIcons();
  void Awake();  // holds or releases the display-sleep assertion after playing changed
  void PlayIcon();
  void Step(QSlider* slider, int steps);
  void Rescale();
  void Focus(bool active);
  void CloseWindow(QEvent* event);
  void Resend();
  void UpdateCheck();
  // Assistive technology (ui/WinAccess.cpp): the focus ring and the live region.
  void Accessibility();

  // Playback control.
  // Text items and exams are handed to their views here (an empty view until they exist).
  void ShowReading(WContent* item);
  // Makes the player view's video surface for the current settings (or keeps it) and has
  // the decoder's video graph make frames in that surface's format.
  void Surface();
  // The download list pauses its download of item mid while it plays, and resumes once
  // the decoder has let go of the item's file (ListReleased, on Decoder::Released).
  void ListPause(const QByteArray& mid);
  void ListResume();
  void ListReleased();
  // Whether the decoder's reports are the open item's: its Started has arrived.
  bool Live() const;
  // Decoder::Error: dropped when no item is open (it was stopped meanwhile).
  void Failed(int code, int subCode, const QString& text);

  // Progress: the open media item's stretches added at its stop, and where it stopped; its
  // end (done, then the up-next notice); a text item shown long enough is done; the course
  // pane's progress summed up for the course list once the pane is built.
  void Watched();
  void Ended();
  void Reading(WContent* item);
  void CourseProgress();
  // An item's progress changed in the library: the pane and the course's summary follow.
  void Progressed(const QByteArray& id);
  QTimer* readTimer = nullptr;
  bool resume = false;    // the next start resumes whatever the settings say
  QByteArray resumeItem;  // Continue: the item to start when its course is built
  quint64 resumeOpening = 0;

  // Exports the media controls and follows playback for them; MediaChanged tells them
  // that the playing state changed.
  void ExportMedia();
  void MediaChanged();

  ScreenSaver screen;
  bool listWaits = false;  // a stopped item's file is still the decoder's: the list waits
  MediaItem openItem;      // what playback needs of the open media item, copied at start
  Viewing viewing;         // of the open media item
};
