/*
 * Reads and overwrites the user column of one licence row, found by its bound lid.
 */
#include "app/Licences.h"

#include <QSqlQuery>
#include <QVariant>

namespace Licences {

QByteArray User(const QByteArray& lid) {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT user FROM licenses WHERE lid = ?"));
  q.addBindValue(lid);
  return q.exec() && q.next() ? q.value(0).toByteArray() : QByteArray();
}

QSqlError SetUser(const QByteArray& lid, const QByteArray& user) {
  QSqlQuery q;
  q.prepare(QStringLiteral("UPDATE licenses SET user=? WHERE lid=?"));
  q.addBindValue(user);
  q.addBindValue(lid);
  // An UPDATE that matches no row still succeeds, so an unknown lid gives no error.
  return q.exec() ? QSqlError() : q.lastError();
}

}  // namespace Licences
