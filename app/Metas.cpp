/*
 * Reads and writes rows addressed by id and key, one statement per call. Calls for a single id
 * bind it as a value; those for a list write the ids into the SQL through Literals. The key is an
 * int or a fixed 0, so it goes into the text without quoting.
 */
#include "app/Metas.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// The ids as SQL blob literals, "X'0a1b...', ...": written from the bytes, so only
// hexadecimal digits reach the statement. A long list of bound values would cost SQLite a
// search through its parameter names for each one.
QString Literals(const QVector<QByteArray>& ids) {
  QByteArray list;
  // Each id takes 24 hex digits, three characters for X and the quotes, and two for the separator:
  // 29 bytes, so three ids reserve 87.
  list.reserve(ids.size() * (12 * 2 + 5));  // item ids are 12 bytes
  for (const QByteArray& id : ids) {
    if (!list.isEmpty()) list += ", ";
    list += "X'" + id.toHex() + '\'';
  }
  return QString::fromLatin1(list);
}

}  // namespace

namespace Metas {

qint64 Position(const QByteArray& id) {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=0"));
  q.addBindValue(id);
  // No row, a failed read and a stored 0 all give 0.
  return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

QSqlError SetPosition(const QByteArray& id, qint64 num) {
  QSqlQuery q;
  // REPLACE writes a whole new row, so a buf held by the replaced row is not carried over.
  q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)"));
  q.addBindValue(id);
  q.addBindValue(num);
  return q.exec() ? QSqlError() : q.lastError();
}

QHash<QByteArray, Row> Rows(int key, const QVector<QByteArray>& ids) {
  QHash<QByteArray, Row> rows;
  if (ids.isEmpty()) return rows;
  QSqlQuery q;
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT id, num, buf FROM metas WHERE key = %1 AND id IN (%2)")
                  .arg(key)
                  .arg(Literals(ids))))
    return rows;
  // An id without a row gets no entry in the hash.
  while (q.next())
    rows.insert(q.value(0).toByteArray(), Row{q.value(1).toLongLong(), q.value(2).toByteArray()});
  return rows;
}

QHash<QByteArray, Row> Rows(int key) {
  QHash<QByteArray, Row> rows;
  QSqlQuery q;
  q.setForwardOnly(true);
  // num is not selected, so each Row carries 0 there whatever the table holds.
  if (!q.exec(QStringLiteral("SELECT id, buf FROM metas WHERE key = %1").arg(key))) return rows;
  while (q.next()) rows.insert(q.value(0).toByteArray(), Row{0, q.value(1).toByteArray()});
  return rows;
}

bool Get(const QByteArray& id, int key, Row* row) {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT buf FROM metas WHERE id = ? AND key = %1").arg(key));
  q.addBindValue(id);
  if (!q.exec() || !q.next()) return false;
  // Only buf is assigned: row->num keeps the caller's value, and a false return leaves the row
  // untouched.
  row->buf = q.value(0).toByteArray();
  return true;
}

bool Put(const QByteArray& id, int key, qint64 num, const QByteArray& buf) {
  QSqlQuery q;
  q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num, buf) VALUES (?, %1, ?, ?)").arg(key));
  q.addBindValue(id);
  q.addBindValue(num);
  q.addBindValue(buf);
  return q.exec();
}

bool Remove(const QByteArray& id, int key) {
  QSqlQuery q;
  q.prepare(QStringLiteral("DELETE FROM metas WHERE id = ? AND key = %1").arg(key));
  q.addBindValue(id);
  // Also true when no row matched.
  return q.exec();
}

void Remove(int key, const QVector<QByteArray>& ids) {
  if (ids.isEmpty()) return;
  QSqlQuery q;
  q.exec(QStringLiteral("DELETE FROM metas WHERE key = %1 AND id IN (%2)")
             .arg(key)
             .arg(Literals(ids)));
}

}  // namespace Metas
