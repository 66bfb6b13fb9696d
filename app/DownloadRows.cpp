/*
 * Reads, adds and deletes the rows of the download list; the id that Insert returns, or All reads,
 * is what Remove takes.
 */
#include "app/DownloadRows.h"

#include <QSqlQuery>
#include <QVariant>

namespace DownloadRows {

QVector<Row> All() {
  QVector<Row> rows;
  QSqlQuery q;
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT id, lid, cid, mid, low, size, name FROM downloads")))
    return rows;
  // Columns are read by position, so the SELECT list and the members of Row must keep the same
  // order.
  while (q.next())
    rows.append({q.value(0).toLongLong(), q.value(1).toByteArray(), q.value(2).toByteArray(),
                 q.value(3).toByteArray(), q.value(4).toInt() != 0, q.value(5).toLongLong(),
                 q.value(6).toString()});
  return rows;
}

qint64 Insert(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid, bool low,
              qint64 size, const QString& name) {
  QSqlQuery q;
  q.prepare(
      QStringLiteral("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, ?, "
                     "?, ?)"));
  q.addBindValue(lid);
  q.addBindValue(cid);
  q.addBindValue(mid);
  // Part of the unique index: one mid can be listed twice, once with 0 and once with 1.
  q.addBindValue(low ? 1 : 0);
  q.addBindValue(size);
  q.addBindValue(name);
  if (!q.exec()) return -1;
  return q.lastInsertId().toLongLong();
}

void Remove(qint64 id) {
  QSqlQuery q;
  q.prepare(QStringLiteral("DELETE FROM downloads WHERE id=?"));
  q.addBindValue(id);
  q.exec();
}

}  // namespace DownloadRows
