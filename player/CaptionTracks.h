// The caption tracks of the open media item: the files its course description names (in
// the course's data folder, fetched when missing) and the text streams of its media file;
// the track chosen, the footer's CC menu, the C key's toggle, and the choice kept per
// course. The chosen track's cues go to the caption view. Main thread.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "player/Captions.h"

class MCaption;
class QAbstractButton;
class QMenu;

class CaptionTracks : public QObject {
  Q_OBJECT

 public:
  // Fetches a file of the description into the data folder, then calls done.
  using Fetch = std::function<void(const QString& name, const std::function<void()>& done)>;

  // view draws the chosen track; button (the footer's CC) shows while the item has tracks
  // and opens the menu.
  CaptionTracks(MCaption* view, QAbstractButton* button, QObject* parent);
  ~CaptionTracks() override;

  // A media item starts: its course (id), its description entry, the course's data folder.
  void Item(const QByteArray& cid, const QJsonObject& entry, const QDir& data, Fetch fetch);
  // The item stopped: no tracks, nothing drawn.
  void Clear();
  // The media file's text streams (Decoder::Texts) and their cues (Decoder::Cue).
  void Texts(const QStringList& langs, const QStringList& titles);
  void Cue(int stream, qint64 start, qint64 end, const QString& text);

  // Chooses a track by its place in Names (-1: Off) and keeps the choice for the course.
  void Choose(int index);
  // Off when a track shows; otherwise the track last chosen (by language), or the first.
  void Toggle();
  // Opens the CC menu above the button: "Off" and the tracks, the chosen one checked.
  void Menu();

  QStringList Names() const;
  int Chosen() const { return chosen; }
  QMenu* menu;

  // The choice kept for a course: empty when none was made; a language (or track name)
  // when captions are on; "-" and the last language when they were turned off.
  static QString Stored(const QByteArray& cid);
  static void Store(const QByteArray& cid, const QString& choice);

 private:
  struct Track {
    QString lang, name;
    QString file;     // in the data folder; empty for a stream of the media file
    int stream = -1;  // place among the media file's text streams
    bool loaded = false;
    bool fetching = false;
    Captions::CueList cues;
    QString Key() const { return lang.isEmpty() ? name : lang; }
  };

  int Find(const QString& key) const;
  void Pick();           // the track the course's choice, or the setting, asks for
  void Load(int index);  // reads (or fetches) a file track's cues
  void Show();           // the chosen track to the view, the button's state

  MCaption* view;
  QPointer<QAbstractButton> button;
  QByteArray cid;
  QDir data;
  Fetch fetch;
  quint64 item = 0;  // counts items: a fetch finishing later belongs to the item it was for
  std::vector<std::unique_ptr<Track>> tracks;  // description's files first, then streams
  int chosen = -1;
  QString last;  // key of the track last chosen, for the C key
};
