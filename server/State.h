// The server's own records in its SQLite file: uploads as received and graded exam attempts.
// One connection guarded by one mutex; every handler thread may call it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QPair>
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

  // What a licence may store: upload records and their bytes (the record as received).
  struct Quota {
    qint64 rows = 20000;
    qint64 bytes = 16 << 20;
  };
  enum Stored { Ok, OverQuota, TooSoon, Failed };

  // Stores one upload record, and with it the graded exam attempt when given, in one
  // transaction, unless the licence's quota would be passed (OverQuota) or the attempt
  // comes within waitMs of the last failed attempt of an exam not passed yet (TooSoon, with
  // *leftMs of the wait). nowMs: milliseconds since the epoch. Nothing is stored unless the
  // answer is Ok.
  Stored AddUpload(int kind, const QByteArray& lid, const QByteArray& cid,
                   const QByteArray& payload, const QByteArray& body, const Attempt* attempt,
                   qint64 waitMs, const Quota& quota, qint64 nowMs, qint64* leftMs = nullptr);

  // [{"kind", "lid", "cid", "payload", "body"}], oldest first; ids and bytes in hexadecimal.
  QJsonArray Uploads();
  // Ids of the exams passed under a licence, first pass first, each once.
  QList<QByteArray> Passed(const QByteArray& lid);
  // Time (ms since the epoch) of the last failed attempt of an exam under a licence; 0: none.
  qint64 LastFailed(const QByteArray& lid, const QByteArray& exam);

 private:
  bool Exec(const char* sql);
  // The licence's records and bytes stored, counted once from the file and then kept.
  QPair<qint64, qint64>& Usage(const QByteArray& lid);
  qint64 LastFailedLocked(const QByteArray& lid, const QByteArray& exam);
  bool PassedLocked(const QByteArray& lid, const QByteArray& exam);

  // Guards db, every statement run on it, and usage.
  std::mutex lock;
  sqlite3* db = nullptr;
  QHash<QByteArray, QPair<qint64, qint64>> usage;  // lid -> (records, bytes); known licences only
};
