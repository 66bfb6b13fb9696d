// What the course list and its rows need of the window: opening a course (and continuing
// it at an item), the download list letting go of a course's files, the list shown again
// after a course left the library, and library errors reported. The main window implements
// it. Main thread.
#pragma once

#include <QByteArray>

class QSqlError;

class CourseHost {
 public:
  virtual void Course(const QByteArray& lid, const QByteArray& cid, bool retry) = 0;
  virtual void Continue(const QByteArray& lid, const QByteArray& cid, const QByteArray& item) = 0;
  // The download list stops writing the course's files (they are being deleted).
  virtual void ReleaseCourse(const QByteArray& lid, const QByteArray& cid) = 0;
  // The course list is built again a moment later (not from inside a row's own handler).
  virtual void HomeSoon() = 0;
  virtual bool DbError(const QSqlError& error) = 0;

 protected:
  ~CourseHost() = default;
};
