#include "app/Library.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QVariant>

#include <sqlite3.h>

namespace {

constexpr const char* FileName = "qv5.db";
constexpr const char* OldFileName = "qv.db";  // library of the previous major version
constexpr const char* OldConnection = "qv4";
constexpr const char* KeptPrefix = "qv5-damaged@";  // + local time + ".db": a damaged library
constexpr const char* Companions[] = {"-journal", "-wal", "-shm"};  // SQLite's files beside it
constexpr int BusyMs = 2000;  // how long the check waits for another process's write lock

constexpr const char* Schema[] = {
    "CREATE TABLE licenses (lid BLOB PRIMARY KEY, user BLOB, info TEXT, access BLOB)",
    "CREATE TABLE courses (lid BLOB, cid BLOB, data BLOB, info TEXT, path TEXT, sync INTEGER, "
    "star INTEGER, last INTEGER, PRIMARY KEY (lid, cid))",
    "CREATE TABLE downloads (id INTEGER PRIMARY KEY AUTOINCREMENT, lid BLOB, cid BLOB, mid BLOB, "
    "low INTEGER, size INTEGER, name TEXT)",
    "CREATE UNIQUE INDEX uniq ON downloads (lid, cid, mid, low)",
    "CREATE TABLE uploads (id INTEGER PRIMARY KEY AUTOINCREMENT, body BLOB)",
    "CREATE TABLE metas (id BLOB, key INTEGER, num INTEGER, buf BLOB, PRIMARY KEY (id, key))",
    "CREATE TABLE configs (key TEXT PRIMARY KEY, val BLOB)",
    "INSERT INTO configs (key, val) VALUES ('ver', '1')",
};

// The course list reads every course's folder and info, which each row stores after its
// course data (a description of hundreds of items): without this index the list would read
// through every course's data. It holds what the list reads, in the list's order.
constexpr const char* ListIndex =
    "CREATE INDEX IF NOT EXISTS list ON courses (last, lid, cid, path, info)";

// Copies the old file's licences and courses into the default connection. Rows whose keys
// already exist fail and are skipped; other statement errors are ignored as well.
void CopyOld(const QSqlDatabase& old) {
  const QSqlRecord columns = old.record(QStringLiteral("licenses"));
  const bool hasInfo = columns.contains(QStringLiteral("info"));
  const bool hasAccess = columns.contains(QStringLiteral("access"));

  QSqlQuery insert;
  insert.prepare(
      QStringLiteral("INSERT INTO licenses (lid, user, info, access) VALUES (?, ?, ?, ?)"));
  QSqlQuery licenses(old);
  licenses.setForwardOnly(true);
  if (licenses.exec(QStringLiteral("SELECT * FROM licenses"))) {
    while (licenses.next()) {
      insert.addBindValue(licenses.value(QStringLiteral("lid")).toByteArray());
      insert.addBindValue(QByteArray("{}"));  // synchronisation fills the user data
      insert.addBindValue(hasInfo ? licenses.value(QStringLiteral("info")) : QVariant());
      insert.addBindValue(hasAccess ? licenses.value(QStringLiteral("access")).toByteArray()
                                    : QByteArray());
      insert.exec();
    }
  }

  insert.prepare(QStringLiteral("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, ?, ?)"));
  QSqlQuery courses(old);
  courses.setForwardOnly(true);
  if (courses.exec(QStringLiteral("SELECT * FROM courses"))) {
    while (courses.next()) {
      insert.addBindValue(courses.value(QStringLiteral("lid")).toByteArray());
      insert.addBindValue(courses.value(QStringLiteral("cid")).toByteArray());
      insert.addBindValue(courses.value(QStringLiteral("info")).toString());
      insert.addBindValue(courses.value(QStringLiteral("path")).toString());
      insert.exec();
    }
  }
}

}  // namespace

QString Library::program;
Library::Leave Library::leave = Library::Leave::None;
QString Library::kept;

QString Library::Folder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString Library::File() { return Folder() + QLatin1Char('/') + QLatin1String(FileName); }

bool Library::Open() {
  QSqlDatabase db =
      QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection))
          ? QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false)
          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
  if (db.isOpen()) db.close();
  const QString folder = Folder();
  if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
  kept.clear();
  if (Damaged(File()) && !SetAside()) return false;
  db.setDatabaseName(File());
  return db.open();
}

bool Library::Damaged(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return false;
  if (!info.isFile()) return true;     // a directory or a device where the file belongs
  if (info.size() == 0) return false;  // SQLite's new database: a first start cut short
  // Without SQLite's header there is nothing to open; SQLite would delete the journal and
  // write-ahead log beside such a file, which go aside with it instead.
  {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.read(16) != QByteArray("SQLite format 3", 16))
      return true;
  }
  // Opened for writing, so that SQLite rolls back a transaction that a killed run left in
  // its journal before it looks at the pages.
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  bool sound = false;
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, BusyMs);
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(check);
      // One row "ok" when sound; otherwise a row per problem found.
      sound = rc == SQLITE_ROW &&
              qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
      if (rc == SQLITE_ROW) rc = sqlite3_step(check);
      if (rc == SQLITE_ROW) sound = false;
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
  if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) return true;
  return rc == SQLITE_OK && !sound;
}

bool Library::SetAside() {
  const QString file = File();
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
  for (int n = 1; n < 100; ++n) {
    const QString name = Folder() + QLatin1Char('/') + QLatin1String(KeptPrefix) + stamp +
                         (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".db");
    bool taken = QFileInfo(name).exists() || QFileInfo(name).isSymLink();
    for (const char* companion : Companions)
      taken = taken || QFileInfo::exists(name + QLatin1String(companion));
    if (taken) continue;
    // QDir::rename never replaces an existing file, and moves a directory as well.
    if (!QDir().rename(file, name)) return false;
    for (const char* companion : Companions) {
      const QString from = file + QLatin1String(companion);
      if (QFileInfo::exists(from)) QDir().rename(from, name + QLatin1String(companion));
    }
    kept = name;
    return true;
  }
  return false;
}

bool Library::Unwritable(const QSqlError& error) {
  if (error.type() == QSqlError::NoError) return false;
  switch (error.nativeErrorCode().toInt() & 0xff) {  // the primary code of an extended one
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      return true;
    default:
      return false;
  }
}

void Library::Prepare() {
  int version = 0;
  {
    QSqlQuery query;
    if (query.exec(QStringLiteral("SELECT val FROM configs WHERE key='ver'")) && query.next())
      version = query.value(0).toInt();
  }
  if (version != 0 && version != Version) return;  // a newer schema: used unchanged
  if (version == 0) Create();
  Migrate();
  QSqlQuery().exec(QLatin1String(ListIndex));
}

void Library::Create() {
  QSqlQuery query;
  for (const char* statement : Schema) query.exec(QLatin1String(statement));
}

bool Library::Migrate() {
  const QString oldFile = Folder() + QLatin1Char('/') + QLatin1String(OldFileName);
  if (!QFile::exists(oldFile)) return false;
  bool opened = false;
  {
    QSqlDatabase old =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(OldConnection));
    old.setDatabaseName(oldFile);
    // Read-only: an unreadable file then fails here rather than being half-created.
    old.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // SQLite opens lazily; reading the schema proves the file is a readable database.
    opened =
        old.open() && QSqlQuery(QStringLiteral("SELECT count(*) FROM sqlite_master"), old).next();
    if (opened) CopyOld(old);
    old.close();
  }
  QSqlDatabase::removeDatabase(QLatin1String(OldConnection));
  if (!opened) return false;
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm"));
  QFile::rename(oldFile, Folder() + QStringLiteral("/qv4@") + stamp + QStringLiteral(".db"));
  return true;
}

QString Library::Program() {
  return program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
}

bool Library::After() {
  const Leave action = leave;
  leave = Leave::None;
  if (action == Leave::None) return true;
  QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
  if (action == Leave::Reset) QFile::remove(File());
  return QProcess::startDetached(Program(), {});
}

void Library::Reset() {
  QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
  QFile::remove(File());
  QProcess::startDetached(Program(), {});
  QCoreApplication::quit();
}
