// The server's own records in its SQLite file: uploads as received and graded exam attempts.
// One connection guarded by one mutex; every handler thread may call it.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <mutex>

struct sqlite3;

class State {
 public:
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State();

  // Opens or creates the file and its tables. On failure returns false with *error.
  bool Open(const QString& path, QString* error);

  struct Attempt {
    QByteArray exam;  // 12-byte item id
    int correct = 0;
    int total = 0;
    bool passed = false;
  };

  // Stores one upload record, and with it the graded exam attempt when given, in one
  // transaction. nowMs: milliseconds since the epoch. Returns false when nothing was stored.
  bool AddUpload(int kind, const QByteArray& lid, const QByteArray& cid, const QByteArray& payload,
                 const QByteArray& body, const Attempt* attempt, qint64 nowMs);

  // [{"kind", "lid", "cid", "payload", "body"}], oldest first; ids and bytes in hexadecimal.
  QJsonArray Uploads();
  // Ids of the exams passed under a licence, first pass first, each once.
  QList<QByteArray> Passed(const QByteArray& lid);
  // Time (ms since the epoch) of the last failed attempt of an exam under a licence; 0: none.
  qint64 LastFailed(const QByteArray& lid, const QByteArray& exam);

 private:
  bool Exec(const char* sql);

  // Guards db and every statement run on it.
  std::mutex lock;
  sqlite3* db = nullptr;
};
