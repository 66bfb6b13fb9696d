// The library's "downloads" table: the download list's entries, one per item and variant
// (a unique index refuses a second). Main thread; one statement per call on the default
// connection.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace DownloadRows {

struct Row {
  qint64 id = -1;
  QByteArray lid, cid, mid;
  bool low = false;
  qint64 size = 0;
  QString name;
};

// Every entry, in the table's order; nothing when the read fails.
QVector<Row> All();
// Adds an entry; its id, or -1 when it is listed already or the library refused it.
qint64 Insert(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid, bool low,
              qint64 size, const QString& name);
void Remove(qint64 id);

}  // namespace DownloadRows
