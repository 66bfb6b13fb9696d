// The library's "metas" table: per id and key a number and a buffer. Key 0 holds an item's
// stored position (seconds; an exam's end of its last failed attempt); the other keys are
// the learning progress's (courses/Progress.h). Main thread; one statement per call, on the
// default connection, in autocommit mode.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSqlError>
#include <QVector>

namespace Metas {

constexpr int PositionKey = 0;

struct Row {
  qint64 num = 0;
  QByteArray buf;
};

// The stored position of an item, 0 when none (or the library cannot be read).
qint64 Position(const QByteArray& id);
// REPLACE of the item's position row; the statement's error, or none.
QSqlError SetPosition(const QByteArray& id, qint64 num);

// The rows of key for those ids (one statement; ids are written into it as blob literals,
// so only hexadecimal digits reach it). Nothing when ids is empty or the read fails.
QHash<QByteArray, Row> Rows(int key, const QVector<QByteArray>& ids);
// Every row of key, their buf only; nothing when the read fails.
QHash<QByteArray, Row> Rows(int key);
// The buf of the row of id and key; false when there is none.
bool Get(const QByteArray& id, int key, Row* row);
// REPLACE INTO metas (id, key, num, buf); whether it ran.
bool Put(const QByteArray& id, int key, qint64 num, const QByteArray& buf);
// Deletes the row of id and key; whether it ran.
bool Remove(const QByteArray& id, int key);
// Deletes the rows of key for those ids (one statement; nothing when ids is empty).
void Remove(int key, const QVector<QByteArray>& ids);

}  // namespace Metas
