/*
 * Stores bodies as rows and hands them back with the ids that Remove takes.
 */
#include "app/Uploads.h"

#include <QSqlQuery>
#include <QVariant>

namespace Uploads {

int Add(const QByteArray& body, QSqlError* error) {
  QSqlQuery q;
  q.prepare(QStringLiteral("INSERT INTO uploads (body) VALUES (?)"));
  q.addBindValue(body);
  const int id = q.exec() ? q.lastInsertId().toInt() : -1;
  // *error is written only on failure; after a successful insert it keeps its old content.
  if (id < 0) *error = q.lastError();
  return id;
}

void Remove(int id) {
  QSqlQuery q;
  q.prepare(QStringLiteral("DELETE FROM uploads WHERE id = ?"));
  q.addBindValue(id);
  q.exec();
}

QVector<Record> All() {
  QVector<Record> records;
  // The constructor runs the query at once; if that fails, the loop ends immediately.
  QSqlQuery q(QStringLiteral("SELECT * FROM uploads"));
  while (q.next())
    records.append(
        {q.value(QStringLiteral("id")).toInt(), q.value(QStringLiteral("body")).toByteArray()});
  return records;
}

}  // namespace Uploads
