// What is open: the licence and course, the course's folder and its licence's user data,
// the count of openings, and the open media item's playback state (whether it began,
// reported, ended, its position, whether it plays). The window acts through it and widgets, views
// and controllers read it and follow its signals; only its own methods change it. Main thread; no
// widgets.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QJsonObject>
#include <QObject>
#include <QSqlError>
#include <QString>

class Session : public QObject {
  Q_OBJECT

 public:
  explicit Session(QObject* parent = nullptr);

  const QByteArray& lid() const { return lidValue; }  // licence of the open course
  const QByteArray& cid() const { return cidValue; }  // the open course
  const QDir& dir() const { return folder; }          // folder of the open course
  // A course is open or being opened (the course list is not usable meanwhile).
  bool courseOpen() const { return open; }
  const QString& courseName() const { return name; }    // as the course's info gives it
  const QJsonObject& userData() const { return user; }  // the licence's (the course pane's)
  // Counts course openings and item starts: a course image's completion belongs to the
  // opening whose count it carries, and only while no item has been started since.
  quint64 opening() const { return count; }

  // An opening begins: its count, or 0 when a course is open or being opened already.
  quint64 Claim();
  // The course being opened.
  void Select(const QByteArray& lid, const QByteArray& cid);
  void SetFolder(const QDir& dir);
  // The licence's user data as the library holds it now.
  void SetUserData(const QJsonObject& userData);
  // The course pane is built: its name and the licence's user data; CourseOpened.
  void Opened(const QString& courseName, const QJsonObject& userData);
  // An opening that failed or did not get as far as the request: nothing is open.
  void Abandon();
  // The course was left: CourseLeft.
  void Leave();
  // An item starts: a course image still on its way is no longer shown.
  void Supersede();
  // The open media item. Decoder reports carry no item, and those of an item stopped a
  // moment ago may still be queued when the next starts; the next item's Started (which
  // names it) comes after them: position, end and download reports count from there on.
  bool itemOpen() const { return item; }           // a media item is open (started, not stopped)
  bool begun() const { return began; }             // the open item's Started has arrived
  bool reported() const { return told; }           // the open item has reported a position
  bool ended() const { return end; }               // the open item played to its end
  int position() const { return second; }          // last second reported for the open item
  bool playing() const { return plays; }           // an item plays (not paused)
  const QByteArray& itemId() const { return id; }  // of the open (or last open) media item

  // A media item opens: nothing reported yet; ItemStarted.
  void StartItem(const QByteArray& itemId);
  // Its Started has arrived.
  void ItemBegun();
  // It reported a second; Position.
  void SetPosition(int second);
  // It played to its end; Ended.
  void End();
  // It stopped; Stopped. Its position stays readable until Rewind.
  void StopItem();
  void Rewind();  // position 0, nothing reported
  // Whether an item plays; Paused when that changed.
  void SetPlaying(bool playing);

  // An exam of the course was passed: its id joins the user data's "exams", which is stored
  // (the statement's error, or none).
  QSqlError Passed(const QString& examId);

 signals:
  void CourseOpened();
  void CourseLeft();
  void ItemStarted(const QByteArray& itemId);
  void Position(int second);
  void Paused(bool paused);
  void Stopped();
  void Ended();

 private:
  QByteArray lidValue, cidValue;
  QDir folder;
  bool open = false;
  QString name;
  QJsonObject user;
  quint64 count = 0;
  QByteArray id;
  bool item = false, began = false, told = false, end = false, plays = false;
  int second = 0;
};
