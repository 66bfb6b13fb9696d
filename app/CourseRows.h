// The library's "courses" table (joined with "licenses" where a course needs its licence's
// access key or user data): the course list, an opening's row, the sync answer's writes, the
// storage folder, removal. Main thread; one statement per call on the default connection,
// but for the sync answer, whose two updates share one transaction.
#pragma once

#include <QByteArray>
#include <QSqlError>
#include <QString>
#include <QVector>

namespace CourseRows {

// A course of the list, newest opened first. info is null when it is longer than the
// limit the list was asked with.
struct Listed {
  QByteArray lid, cid, access;
  QString path;
  QByteArray info;
};
// Every course with its licence's access key; the statement's error, or none.
QSqlError List(int maxInfoBytes, QVector<Listed>* out);

// What an opening reads: the course's description (info null past the limit), storage
// folder and last sync stamp (0 when never), and its licence's user data and access key.
struct Opened {
  QByteArray info, data, user, access;
  QString path;
  qint64 sync = 0;
};
// The statement's error, or none; *found tells whether the course is in the library.
QSqlError Open(const QByteArray& lid, const QByteArray& cid, int maxInfoBytes, Opened* out,
               bool* found);

// What a sync answer changes: the course's description and stamp when course is set, the
// licence's user data (and its info when licenceInfo is not null) when licence is set.
struct Synced {
  bool course = false, licence = false;
  QByteArray info, data;  // compact JSON
  qint64 stamp = 0;
  QByteArray user, licenceInfo;
};
// Both updates in one transaction (BEGIN and COMMIT as statements, so their errors carry
// SQLite's code as the updates' do); a failure rolls back and is returned.
QSqlError Sync(const QByteArray& lid, const QByteArray& cid, const Synced& s);

// Stores when the course was last opened (ms since the epoch).
void Touch(const QByteArray& lid, const QByteArray& cid, qint64 msecs);
// The course's data array as stored (JSON text), empty when it has none.
QByteArray Data(const QByteArray& lid, const QByteArray& cid);
// The course's info and data as stored; false (and nothing set) when it is not there.
bool Description(const QByteArray& lid, const QByteArray& cid, QByteArray* info, QByteArray* data);
// The course's storage folder and its licence's access key; false when the course (or its
// licence) is not in the library.
bool Place(const QByteArray& lid, const QByteArray& cid, QString* path, QByteArray* access);
void SetPath(const QByteArray& lid, const QByteArray& cid, const QString& path);
void Remove(const QByteArray& lid, const QByteArray& cid);

}  // namespace CourseRows
