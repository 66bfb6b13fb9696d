/*
 * Stores uploads and exam attempts in SQLite, with one mutex held through each check and write so
 * that two uploads cannot interleave. Open has to succeed first, as it makes the connection and
 * tables that the rest rely on. AddUpload tests quota and waiting time, then writes the upload and
 * its attempt in one transaction; the queries read these rows back. Totals per lid are cached in
 * usage and grow only after a commit.
 */
#include "server/State.h"

#include <QJsonObject>

#include <sqlite3.h>

#include "server/Hex.h"

namespace {

constexpr int BusyTimeoutMs = 5000;

// A prepared statement freed on scope exit.
class Statement {
 public:
  // A failed prepare leaves st null, so callers test Ok() before they bind or step; finalizing
  // null does nothing. Parameters count from 1, result columns from 0.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
  ~Statement() { sqlite3_finalize(st); }
  bool Ok() const { return st != nullptr; }
  void Bind(int i, const QByteArray& b) {
    sqlite3_bind_blob(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
  }
  void Bind(int i, qint64 v) { sqlite3_bind_int64(st, i, v); }
  int Step() { return sqlite3_step(st); }
  QByteArray Blob(int c) {
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                      sqlite3_column_bytes(st, c));
  }
  qint64 Int(int c) { return sqlite3_column_int64(st, c); }

 private:
  sqlite3_stmt* st = nullptr;
};

}  // namespace

State::~State() {
  if (db) sqlite3_close(db);
}

bool State::Open(const QString& path, QString* error) {
  std::lock_guard<std::mutex> g(lock);
  // SQLite usually hands back a handle even when opening fails: the message is read from it, and
  // the destructor closes it.
  if (sqlite3_open_v2(path.toUtf8().constData(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    *error = QStringLiteral("cannot open state file %1: %2")
                 .arg(path, QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
    return false;
  }
  sqlite3_busy_timeout(db, BusyTimeoutMs);
  if (!Exec("CREATE TABLE IF NOT EXISTS uploads (id INTEGER PRIMARY KEY, kind INTEGER, "
            "lid BLOB, cid BLOB, payload BLOB, body BLOB, time INTEGER)") ||
      !Exec("CREATE TABLE IF NOT EXISTS attempts (id INTEGER PRIMARY KEY, upload INTEGER, "
            "lid BLOB, cid BLOB, exam BLOB, correct INTEGER, total INTEGER, passed INTEGER, "
            "time INTEGER)") ||
      !Exec("CREATE INDEX IF NOT EXISTS attempts_lid ON attempts (lid, exam)") ||
      !Exec("CREATE INDEX IF NOT EXISTS uploads_lid ON uploads (lid)")) {
    *error = QStringLiteral("cannot create the tables of %1: %2")
                 .arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
    return false;
  }
  return true;
}

bool State::Exec(const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The caller must hold lock. The first call for a lid sums its stored rows; later ones return the
// cached pair (rows, body bytes), which AddUpload advances through the reference. TOTAL gives 0
// rather than NULL when there are no rows.
QPair<qint64, qint64>& State::Usage(const QByteArray& lid) {
  const auto it = usage.find(lid);
  if (it != usage.end()) return *it;
  QPair<qint64, qint64> used{0, 0};
  Statement st(db, "SELECT COUNT(*), TOTAL(LENGTH(body)) FROM uploads WHERE lid = ?");
  if (st.Ok()) {
    st.Bind(1, lid);
    if (st.Step() == SQLITE_ROW) used = {st.Int(0), st.Int(1)};
  }
  return *usage.insert(lid, used);
}

State::Stored State::AddUpload(int kind, const QByteArray& lid, const QByteArray& cid,
                               const QByteArray& payload, const QByteArray& body,
                               const Attempt* attempt, qint64 waitMs, const Quota& quota,
                               qint64 nowMs, qint64* leftMs) {
  std::lock_guard<std::mutex> g(lock);
  QPair<qint64, qint64>& used = Usage(lid);
  // Reaching a quota exactly is allowed: with 9 rows used of 10 the upload passes, with 10 it is
  // refused. Only body counts towards the bytes, not payload.
  if (used.first + 1 > quota.rows || used.second + body.size() > quota.bytes) return OverQuota;
  if (attempt && waitMs > 0 && !PassedLocked(lid, attempt->exam)) {
    const qint64 last = LastFailedLocked(lid, attempt->exam);
    // With a failure at 100000, waitMs 60000 and nowMs 145000, 15000 ms are left.
    if (last > 0 && last + waitMs > nowMs) {
      if (leftMs) *leftMs = last + waitMs - nowMs;
      return TooSoon;
    }
  }
  // Takes the write lock before any row is written, waiting up to BusyTimeoutMs for another
  // connection.
  if (!Exec("BEGIN IMMEDIATE")) return Failed;
  bool ok = false;
  {
    Statement st(db,
                 "INSERT INTO uploads (kind, lid, cid, payload, body, time) "
                 "VALUES (?, ?, ?, ?, ?, ?)");
    if (st.Ok()) {
      st.Bind(1, qint64(kind));
      st.Bind(2, lid);
      st.Bind(3, cid);
      st.Bind(4, payload);
      st.Bind(5, body);
      st.Bind(6, nowMs);
      ok = st.Step() == SQLITE_DONE;
    }
  }
  if (ok && attempt) {
    // Read before the second insert, which would replace it with the attempt's own id.
    const qint64 upload = sqlite3_last_insert_rowid(db);
    Statement st(db,
                 "INSERT INTO attempts (upload, lid, cid, exam, correct, total, passed, time) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    ok = st.Ok();
    if (ok) {
      st.Bind(1, upload);
      st.Bind(2, lid);
      st.Bind(3, cid);
      st.Bind(4, attempt->exam);
      st.Bind(5, qint64(attempt->correct));
      st.Bind(6, qint64(attempt->total));
      st.Bind(7, qint64(attempt->passed ? 1 : 0));
      st.Bind(8, nowMs);
      ok = st.Step() == SQLITE_DONE;
    }
  }
  if (ok && Exec("COMMIT")) {
    used.first += 1;
    used.second += body.size();
    return Ok;
  }
  // Also reached when COMMIT fails, which can leave the transaction open and make the next BEGIN
  // fail; the cached totals stay as they were.
  Exec("ROLLBACK");
  return Failed;
}

QJsonArray State::Uploads() {
  std::lock_guard<std::mutex> g(lock);
  QJsonArray out;
  Statement st(db, "SELECT kind, lid, cid, payload, body FROM uploads ORDER BY id");
  while (st.Ok() && st.Step() == SQLITE_ROW) {
    out.append(QJsonObject{{QStringLiteral("kind"), st.Int(0)},
                           {QStringLiteral("lid"), Hex(st.Blob(1))},
                           {QStringLiteral("cid"), Hex(st.Blob(2))},
                           {QStringLiteral("payload"), Hex(st.Blob(3))},
                           {QStringLiteral("body"), Hex(st.Blob(4))}});
  }
  return out;
}

QList<QByteArray> State::Passed(const QByteArray& lid) {
  std::lock_guard<std::mutex> g(lock);
  QList<QByteArray> out;
  Statement st(db, "SELECT exam FROM attempts WHERE lid = ? AND passed = 1 ORDER BY id");
  if (!st.Ok()) return out;
  st.Bind(1, lid);
  while (st.Step() == SQLITE_ROW) {
    const QByteArray exam = st.Blob(0);
    // Rows for exams A, B, A give A, B: the first pass sets the place.
    if (!out.contains(exam)) out.append(exam);
  }
  return out;
}

qint64 State::LastFailed(const QByteArray& lid, const QByteArray& exam) {
  std::lock_guard<std::mutex> g(lock);
  return LastFailedLocked(lid, exam);
}

// Takes no lock itself: AddUpload already holds the mutex, and a std::mutex cannot be locked twice
// by one thread.
bool State::PassedLocked(const QByteArray& lid, const QByteArray& exam) {
  Statement st(db, "SELECT 1 FROM attempts WHERE lid = ? AND exam = ? AND passed = 1 LIMIT 1");
  if (!st.Ok()) return false;
  st.Bind(1, lid);
  st.Bind(2, exam);
  return st.Step() == SQLITE_ROW;
}

qint64 State::LastFailedLocked(const QByteArray& lid, const QByteArray& exam) {
  Statement st(db, "SELECT MAX(time) FROM attempts WHERE lid = ? AND exam = ? AND passed = 0");
  if (!st.Ok()) return 0;
  st.Bind(1, lid);
  st.Bind(2, exam);
  // MAX yields one row even with no match; its NULL reads as 0, which AddUpload takes as no
  // failure.
  return st.Step() == SQLITE_ROW ? st.Int(0) : 0;
}
