// The library's "uploads" table: upload records waiting for the course server, each kept
// until the server has taken it. Main thread; one statement per call on the default
// connection.
#pragma once

#include <QByteArray>
#include <QSqlError>
#include <QVector>

namespace Uploads {

struct Record {
  int id = -1;
  QByteArray body;
};

// Queues a record; its id, or -1 with the statement's error in *error when it was not
// stored.
int Add(const QByteArray& body, QSqlError* error);
// Deletes a record the server has taken.
void Remove(int id);
// Every queued record, in the table's order.
QVector<Record> All();

}  // namespace Uploads
