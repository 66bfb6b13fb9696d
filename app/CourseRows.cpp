/*
 * Runs the SQL behind the course list, the opening of a course, its synchronisation and its
 * removal. A course is addressed by the pair lid and cid, and values are bound by position, so the
 * order of the bind calls must follow the placeholders. List, Open and Sync hand back the
 * statement's error; the other reads report failure and a missing row alike, and the single-row
 * writes go through Change, which reports nothing.
 */
#include "app/CourseRows.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// One change of a course row: value (when given) bound first, then the course's ids.
void Change(const QString& statement, const QByteArray& lid, const QByteArray& cid,
            const QVariant& value = QVariant()) {
  QSqlQuery q;
  q.prepare(statement);
  // Tests for a given value, not a null one: a null path is still valid and must fill its
  // placeholder, or the ids would move into the wrong ones.
  if (value.isValid()) q.addBindValue(value);
  q.addBindValue(lid);
  q.addBindValue(cid);
  q.exec();
}

}  // namespace

namespace CourseRows {

QSqlError List(int maxInfoBytes, QVector<Listed>* out) {
  QSqlQuery q;
  q.setForwardOnly(true);
  // length() of a text counts characters, so the cast to BLOB makes the limit one of bytes. A
  // longer info yields NULL, as the CASE has no ELSE. The inner join leaves out a course without
  // its licence row, and a course never opened (last is NULL) sorts to the end.
  q.exec(
      QStringLiteral("SELECT c.lid, c.cid, c.path, "
                     "CASE WHEN length(CAST(c.info AS BLOB)) <= %1 THEN c.info END, l.access "
                     "FROM courses AS c JOIN licenses AS l ON c.lid = l.lid ORDER BY c.last DESC")
          .arg(maxInfoBytes));
  if (q.lastError().type() != QSqlError::NoError) return q.lastError();
  while (q.next())
    out->append({q.value(0).toByteArray(), q.value(1).toByteArray(), q.value(4).toByteArray(),
                 q.value(2).toString(), q.value(3).toByteArray()});
  return QSqlError();
}

// There are three outcomes: an error with *found false, no error with *found false when no row
// matches, and no error with *found true. Only the last one fills *out.
QSqlError Open(const QByteArray& lid, const QByteArray& cid, int maxInfoBytes, Opened* out,
               bool* found) {
  QSqlQuery q;
  q.prepare(
      QStringLiteral(
          "SELECT CASE WHEN length(CAST(c.info AS BLOB)) <= %1 THEN c.info END, c.data, c.path, "
          "c.sync, l.user, l.access FROM courses AS c JOIN licenses AS l ON c.lid = l.lid "
          "WHERE c.lid = ? AND c.cid = ?")
          .arg(maxInfoBytes));
  q.addBindValue(lid);
  q.addBindValue(cid);
  *found = false;
  if (!q.exec()) return q.lastError();
  if (!q.next()) return QSqlError();
  *found = true;
  out->info = q.value(0).toByteArray();
  out->data = q.value(1).toByteArray();
  out->path = q.value(2).toString();
  // NULL is possible because courses copied from an old library are inserted without a stamp.
  out->sync = q.value(3).isNull() ? 0 : q.value(3).toLongLong();
  out->user = q.value(4).toByteArray();
  out->access = q.value(5).toByteArray();
  return QSqlError();
}

// The first error is kept in error and makes every later step but the rollback be skipped. An
// update that matches no row is not an error, so a course removed in the meantime still ends in a
// commit.
QSqlError Sync(const QByteArray& lid, const QByteArray& cid, const Synced& s) {
  if (!s.course && !s.licence) return QSqlError();
  QSqlQuery q;
  QSqlError error;
  if (!q.exec(QStringLiteral("BEGIN"))) error = q.lastError();
  if (s.course && error.type() == QSqlError::NoError) {
    q.prepare(
        QStringLiteral("UPDATE courses SET info=?, data=?, sync=? WHERE lid = ? AND cid = ?"));
    // Bound as text, as the info column is declared, while data is bound as raw bytes.
    q.addBindValue(QString::fromUtf8(s.info));
    q.addBindValue(s.data);
    q.addBindValue(s.stamp);
    q.addBindValue(lid);
    q.addBindValue(cid);
    if (!q.exec()) error = q.lastError();
  }
  if (s.licence && error.type() == QSqlError::NoError) {
    // Null means that the answer had no licence info and the stored one stays; an empty but
    // non-null value would overwrite it.
    if (!s.licenceInfo.isNull()) {
      q.prepare(QStringLiteral("UPDATE licenses SET user = ?, info = ? WHERE lid = ?"));
      q.addBindValue(s.user);
      q.addBindValue(QString::fromUtf8(s.licenceInfo));
    } else {
      q.prepare(QStringLiteral("UPDATE licenses SET user = ? WHERE lid = ?"));
      q.addBindValue(s.user);
    }
    // The lid is the last placeholder of both variants, so it is bound after either branch.
    q.addBindValue(lid);
    if (!q.exec()) error = q.lastError();
  }
  if (error.type() == QSqlError::NoError && !q.exec(QStringLiteral("COMMIT")))
    error = q.lastError();
  if (error.type() != QSqlError::NoError)
    q.exec(QStringLiteral("ROLLBACK"));  // SQLite may have ended the transaction already
  return error;
}

// List sorts by this value in descending order, so the course touched last comes first.
void Touch(const QByteArray& lid, const QByteArray& cid, qint64 msecs) {
  Change(QStringLiteral("UPDATE courses SET last = ? WHERE lid = ? AND cid = ?"), lid, cid, msecs);
}

QByteArray Data(const QByteArray& lid, const QByteArray& cid) {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT data FROM courses WHERE lid = ? AND cid = ?"));
  q.addBindValue(lid);
  q.addBindValue(cid);
  return q.exec() && q.next() ? q.value(0).toByteArray() : QByteArray();
}

// Unlike List and Open, this reads info whatever its length.
bool Description(const QByteArray& lid, const QByteArray& cid, QByteArray* info, QByteArray* data) {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT info, data FROM courses WHERE lid = ? AND cid = ?"));
  q.addBindValue(lid);
  q.addBindValue(cid);
  if (!q.exec() || !q.next()) return false;
  *info = q.value(0).toByteArray();
  *data = q.value(1).toByteArray();
  return true;
}

bool Place(const QByteArray& lid, const QByteArray& cid, QString* path, QByteArray* access) {
  QSqlQuery q;
  q.prepare(
      QStringLiteral("SELECT courses.path, licenses.access FROM courses JOIN licenses ON "
                     "courses.lid = licenses.lid WHERE courses.lid = ? AND courses.cid = ?"));
  q.addBindValue(lid);
  q.addBindValue(cid);
  if (!q.exec() || !q.next()) return false;
  *path = q.value(0).toString();
  *access = q.value(1).toByteArray();
  return true;
}

// Changes the stored folder only; no files are moved.
void SetPath(const QByteArray& lid, const QByteArray& cid, const QString& path) {
  Change(QStringLiteral("UPDATE courses SET path = ? WHERE lid = ? AND cid = ?"), lid, cid, path);
}

// Deletes just the course's row: its licence, its download entries and the files in its folder
// stay.
void Remove(const QByteArray& lid, const QByteArray& cid) {
  Change(QStringLiteral("DELETE FROM courses WHERE lid=? AND cid=?"), lid, cid);
}

}  // namespace CourseRows
