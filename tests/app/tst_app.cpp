// Start-up against a real library file in a temporary data folder: schema, version row,
// migration of an old library, configuration load rules, language choice, catalogues and
// layout direction, the database error dialog and the reset that starts a new instance.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>
#include <cstdio>
#include <functional>

#include "app/Build.h"
#include "app/Configs.h"
#include "app/Library.h"
#include "app/Program.h"
#include "app/QuickExit.h"
#include "app/Startup.h"
#include "core/Session.h"
#include "courses/SCourse.h"
#include "courses/WContent.h"
#include "player/Decoder.h"
#include "resources/Resources.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestServer.h"
#include "ui/WDialog.h"
#include "ui/WSide.h"
#include "ui/Win.h"

namespace {

using Rows = QList<QPair<QString, QByteArray>>;

// Closes the library and forgets the record, so the next case starts from nothing.
void CloseLibrary() {
  // Nulled as well as deleted, because databaseError checks that a failed start leaves CONFS null.
  // Deleting null does nothing, so a case that never made the record, or has already closed it,
  // may come here too.
  delete CONFS;
  CONFS = nullptr;
  {
    // The handle lives in its own block because removeDatabase needs every QSqlDatabase copy gone;
    // otherwise Qt warns that the connection is still in use. The false keeps this lookup from
    // opening a connection just to close it.
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (db.isValid()) db.close();
  }
  QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

// Gives one string per row with the columns joined by '|', so (1, NULL) reads "1|NULL". A failing
// statement gives a single "error: ..." row, which makes the comparison fail with SQLite's reason.
// The default connection is looked up at each call, so it follows a library that was closed and
// opened again.
QStringList Query(const QString& sql, QSqlDatabase db = QSqlDatabase::database()) {
  QStringList out;
  QSqlQuery q(db);
  if (!q.exec(sql)) return {QStringLiteral("error: ") + q.lastError().text()};
  while (q.next()) {
    QStringList row;
    for (int i = 0; i < q.record().count(); ++i)
      row << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
    out << row.join(QLatin1Char('|'));
  }
  return out;
}

// Runs statements against a separate SQLite file (a library prepared before start-up).
void WriteFile(const QString& file, const QStringList& statements) {
  {
    // A named connection leaves the default one, which belongs to the library under test,
    // untouched. The block ends the handle's life before removeDatabase, as in CloseLibrary.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prep"));
    db.setDatabaseName(file);
    // A failing check in a helper marks the case as failed but returns only from the helper; the
    // calling case goes on.
    QVERIFY(db.open());
    for (const QString& s : statements) {
      QSqlQuery q(db);
      QVERIFY2(q.exec(s), qPrintable(s + QStringLiteral(": ") + q.lastError().text()));
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("prep"));
}

// Calls act with the application-modal WDialog as soon as one is open.
void OnDialog(const std::function<void(WDialog*)>& act) {
  // A modal dialog runs its own event loop inside the call under test, so the case cannot act on
  // it directly; a timer that fires in that loop can. Nothing fails here when no dialog ever
  // opens, which is why callers set a flag in act and check it afterwards.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
    if (auto* dialog = qobject_cast<WDialog*>(QApplication::activeModalWidget())) {
      // Stopped before act runs, so a tick during act cannot call it a second time.
      timer->stop();
      // Deleted later, not now: the running lambda, with its copy of act, belongs to this timer's
      // connection.
      timer->deleteLater();
      act(dialog);
    }
  });
  timer->start(20);
}

// Null unless the dialog has exactly one button, so a caller's null check also proves that no
// second button is offered.
QPushButton* OnlyButton(WDialog* dialog) {
  const auto buttons = dialog->buttons->findChildren<QPushButton*>();
  return buttons.size() == 1 ? buttons.first() : nullptr;
}

// Compared as text with what SQLite keeps in sqlite_master, in order of creation. Spacing, column
// order and the sequence of statements therefore all count, and a change to the library's schema
// has to be repeated here.
const QStringList Schema = {
    "CREATE TABLE licenses (lid BLOB PRIMARY KEY, user BLOB, info TEXT, access BLOB)",
    "CREATE TABLE courses (lid BLOB, cid BLOB, data BLOB, info TEXT, path TEXT, sync INTEGER, "
    "star INTEGER, last INTEGER, PRIMARY KEY (lid, cid))",
    "CREATE TABLE downloads (id INTEGER PRIMARY KEY AUTOINCREMENT, lid BLOB, cid BLOB, mid "
    "BLOB, low INTEGER, size INTEGER, name TEXT)",
    "CREATE UNIQUE INDEX uniq ON downloads (lid, cid, mid, low)",
    "CREATE TABLE uploads (id INTEGER PRIMARY KEY AUTOINCREMENT, body BLOB)",
    "CREATE TABLE metas (id BLOB, key INTEGER, num INTEGER, buf BLOB, PRIMARY KEY (id, key))",
    "CREATE TABLE configs (key TEXT PRIMARY KEY, val BLOB)",
    "CREATE INDEX list ON courses (last, lid, cid, path, info)",
};

// Catalogue entries of one .ts file: context -> source -> whether it has a translation.
QHash<QString, QHash<QString, bool>> ReadTs(const QString& file) {
  QHash<QString, QHash<QString, bool>> out;
  QFile f(file);
  // An unreadable file gives the same empty result as a file without entries, so a caller that
  // would pass on an empty catalogue must check for that itself.
  if (!f.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&f);
  QString context, source;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("name")) {
      // The context and source are kept until the translation element that follows them in the
      // entry, which is where the pair is recorded.
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("source")) {
      source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      // An entry marked unfinished counts as untranslated even when it holds text.
      const bool unfinished =
          xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
      // A plural entry holds its forms as child elements.
      out[context][source] =
          !unfinished &&
          !xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().isEmpty();
    }
  }
  return out;
}

// The program's own run in a child process (this test program started with ProgramVariable
// set): the library's one course is opened (the course server answers nothing) and its one
// item played; each second played is written to standard output as "second N". With the
// value "hold" the main thread stops at the second second, after writing "held", until its
// standard input ends.
constexpr const char* ProgramVariable = "TOVIMAR_TEST_PROGRAM";
// These ids are shared by both processes: endSignals writes them into the library and looks for
// them in the viewing record, while the child, being the same binary, opens the course by them.
// Each is 12 bytes, from 24 hexadecimal digits.
const QByteArray ChildLid = QByteArray::fromHex("a1a1a1a1a1a1a1a1a1a1a1a1");
const QByteArray ChildCid = QByteArray::fromHex("c1c1c1c1c1c1c1c1c1c1c1c1");
const QByteArray ChildMid = QByteArray::fromHex("0123456789abcdef01234567");

// Runs the real program with a hook that receives its window, and returns its exit code. The
// parent follows it through standard output alone, so the wording of the lines is a contract with
// endSignals.
int ProgramChild(int argc, char* argv[]) {
  const bool hold = qgetenv(ProgramVariable) == "hold";
  return Program::Run(argc, argv, [hold](Win& win) {
    win.Course(ChildLid, ChildCid, false);
    // Opening the course does not make its items available at once, so the state is polled every
    // 20 ms until the session has the course, the side panel is enabled and an item widget exists.
    auto* start = new QTimer(&win);
    QObject::connect(start, &QTimer::timeout, &win, [&win, start] {
      if (!win.session->courseOpen() || !win.side->isEnabled()) return;
      const QList<WMedia*> items = win.side->course->findChildren<WMedia*>();
      if (items.isEmpty()) return;
      // Stopped first, so that the item is started once and not again at the next tick.
      start->stop();
      win.Start(items.first());
    });
    start->start(20);
    // With win as the context object the lambda runs in the window's thread, so the blocking read
    // below really does stop the main thread.
    QObject::connect(win.decoder, &Decoder::Playing, &win, [hold](int second, bool) {
      if (second < 0) return;
      std::printf("second %d\n", second);
      // Standard output is a pipe here and would be buffered in blocks; without the flush the
      // parent would learn of the seconds long after they were played.
      std::fflush(stdout);
      // In hold mode seconds 0 and 1 pass as usual and second 2 is the first to block.
      if (!hold || second < 2) return;
      std::printf("held\n");
      std::fflush(stdout);
      char byte;
      // Blocks for as long as the parent's QProcess keeps the pipe open without writing; read
      // gives 0 at end of input and the loop ends.
      while (::read(STDIN_FILENO, &byte, 1) > 0) {
      }
    });
  });
}

}  // namespace

// Cases share process-wide state: CONFS, the default database connection, the XDG_DATA_HOME
// variable and the application's translator and style. Each therefore begins with a new home
// folder and, where it needs a library, calls Library::Open, then Library::Prepare, and then makes
// CONFS. After each data row cleanup closes the library again. A case that changes other global
// state restores it itself, if possible before its first check, because a failing check returns at
// once.
class TestApp : public QObject {
  Q_OBJECT

  QScopedPointer<QTemporaryDir> home;

  // A new empty data folder for the case; returns the player's folder inside it.
  QString NewHome() {
    // Replacing the QTemporaryDir deletes the previous case's folder with its files.
    home.reset(new QTemporaryDir());
    qputenv("XDG_DATA_HOME", home->path().toLocal8Bit());
    // Only the path is returned; the folder does not exist yet. Cases that place files in it
    // before start-up call mkpath first. The last part must match the application name set in
    // main.
    return home->path() + QStringLiteral("/Tovimar");
  }

  // The order matters: CONFS->Update writes to the configs table, which exists once Open and
  // Prepare have run.
  void OpenFresh() {
    NewHome();
    QVERIFY(Library::Open());
    Library::Prepare();
    CONFS = new Configs();
  }

 private slots:
  void initTestCase() { InitResources(); }
  // Qt Test calls this after every data row, also after one that failed, so a failed case does not
  // leave its library open for the next.
  void cleanup() {
    CloseLibrary();
    // Objects given to deleteLater, such as the timers of OnDialog, go only when an event loop
    // handles the event. Between cases none may run, so the events are delivered here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The surface setting is read before the application object exists, from the library
  // file itself, and decides whether X windows get OpenGL at all; a variable set outside
  // wins.
  void windowGl_data() {
    // Null and empty differ here: windowGl tests isNull to decide whether a library is made at
    // all.
    QTest::addColumn<QByteArray>("stored");  // null: no library yet
    QTest::addColumn<bool>("gpu");
    QTest::newRow("no library") << QByteArray() << false;
    QTest::newRow("off") << QByteArray("0") << false;
    QTest::newRow("on") << QByteArray("1") << true;
    // Text that is no number reads as off.
    QTest::newRow("not a number") << QByteArray("yes") << false;
  }
  void windowGl() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, gpu);
    if (stored.isNull()) {
      // Library::Open is not called, so there is no file and the check below can tell whether
      // StoredGpu made one.
      NewHome();
    } else {
      OpenFresh();
      // Goes through the normal configuration write, so StoredGpu is tested on a value stored the
      // way the player stores it.
      QVERIFY(CONFS->Update(QStringLiteral("vgpu"), stored));
    }
    QCOMPARE(Startup::StoredGpu(), gpu);
    QCOMPARE(QFile::exists(Library::File()), !stored.isNull());  // never created by reading
    const QByteArray outside = qgetenv("QT_XCB_GL_INTEGRATION");
    // Removed first: a value from the shell that runs the tests would win over the stored setting
    // and hide the result.
    qunsetenv("QT_XCB_GL_INTEGRATION");
    Startup::WindowGl();
    // With the setting on, the variable stays unset and qgetenv gives an empty array; otherwise
    // WindowGl sets it to none.
    QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), gpu ? QByteArray() : QByteArray("none"));
    // A value that is already set must survive in each row, including those where WindowGl would
    // choose none.
    qputenv("QT_XCB_GL_INTEGRATION", "glx");
    Startup::WindowGl();
    QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("glx"));
    qputenv("QT_XCB_GL_INTEGRATION", outside);
  }

  void freshFolder() {
    const QString folder = NewHome();
    // Shows that the folder found afterwards was created by Library::Open.
    QVERIFY(!QDir(folder).exists());
    QVERIFY(Library::Open());
    Library::Prepare();
    QVERIFY(QFile::exists(folder + QStringLiteral("/qv5.db")));
    // Leaves out what SQLite adds by itself: the sqlite_sequence table for AUTOINCREMENT and the
    // automatic key indexes, whose sql is NULL. Ordering by rowid gives the order of creation, as
    // in Schema.
    QCOMPARE(Query("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name != "
                   "'sqlite_sequence' ORDER BY rowid"),
             Schema);
    // The version is the one row of a new library; default settings are not written until
    // something changes them.
    QCOMPARE(Query("SELECT key, val FROM configs"), QStringList{"ver|1"});
  }

  // The created column tells whether the schema is set up in the existing file, and migrated
  // whether the old qv.db is taken over. Version 1 counts as already set up, so its missing tables
  // are not added, yet the old file is still renamed. Version 2 leaves both alone.
  void versionRow_data() {
    QTest::addColumn<QString>("version");  // empty: no configs table at all
    QTest::addColumn<bool>("created");
    QTest::addColumn<bool>("migrated");
    QTest::newRow("no table") << QString() << true << true;
    QTest::newRow("0") << "0" << true << true;
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("2 newer schema") << "2" << false << false;
  }
  void versionRow() {
    QFETCH(QString, version);
    QFETCH(bool, created);
    QFETCH(bool, migrated);
    const QString folder = NewHome();
    QDir().mkpath(folder);
    // This table belongs to no schema of the player; finding it afterwards proves that the same
    // file is in use.
    QStringList prep = {"CREATE TABLE keep (x INTEGER)"};
    if (!version.isEmpty())
      prep << "CREATE TABLE configs (key TEXT PRIMARY KEY, val BLOB)"
           << QStringLiteral("INSERT INTO configs VALUES ('ver', '%1')").arg(version);
    WriteFile(folder + "/qv5.db", prep);
    WriteFile(folder + "/qv.db", {"CREATE TABLE licenses (lid BLOB)",
                                  "CREATE TABLE courses (lid BLOB, cid BLOB, info TEXT, path TEXT)",
                                  "INSERT INTO courses VALUES (x'01', x'02', '{}', '/c')"});

    QVERIFY(Library::Open());
    Library::Prepare();
    // The metas table stands for the whole schema here, since none of the prepared files contain
    // it.
    QCOMPARE(Query("SELECT count(*) FROM sqlite_master WHERE name = 'metas'").first(),
             created ? "1" : "0");
    // Taking over the old library renames it, so its old name is free exactly when the row expects
    // a migration.
    QCOMPARE(QFile::exists(folder + "/qv.db"), !migrated);
    // Counted only where the schema was created: in the row for version 1 the prepared file has no
    // courses table, and Query would return an error text.
    if (migrated && created) QCOMPARE(Query("SELECT count(*) FROM courses").first(), "1");
    QCOMPARE(Query("SELECT count(*) FROM keep").first(), "0");  // the file was kept, not replaced
  }

  void migration_data() {
    QTest::addColumn<bool>("withAccess");
    QTest::newRow("old licences with access") << true;
    QTest::newRow("old licences without access") << false;
  }
  // The old file differs from the new schema on purpose: licences may lack the access column, and
  // courses has an extra column that the new table does not know. Neither may stop the copy.
  void migration() {
    QFETCH(bool, withAccess);
    const QString folder = NewHome();
    QDir().mkpath(folder);
    const QString old = folder + "/qv.db";
    WriteFile(old,
              {withAccess ? "CREATE TABLE licenses (lid BLOB PRIMARY KEY, user BLOB, access BLOB)"
                          : "CREATE TABLE licenses (lid BLOB PRIMARY KEY, user BLOB)",
               withAccess ? "INSERT INTO licenses VALUES (x'aa01', 'old', x'00112233')"
                          : "INSERT INTO licenses VALUES (x'aa01', 'old')",
               "CREATE TABLE courses (lid BLOB, cid BLOB, data BLOB, info TEXT, path TEXT, "
               "extra INTEGER, PRIMARY KEY (lid, cid))",
               "INSERT INTO courses VALUES (x'aa01', x'c1', 'D1', '{\"name\":\"One\"}', "
               "'/media/one', 7)",
               "INSERT INTO courses VALUES (x'aa01', x'c2', 'D2', '{\"name\":\"Two\"}', "
               "'/media/two', 8)"});
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(Library::Open());
    Library::Prepare();

    // Ids, info and path come across. The old data blobs D1 and D2 and the extra column do not, so
    // data is NULL, and sync and last stay NULL too.
    QCOMPARE(Query("SELECT hex(lid), hex(cid), data, info, path, sync, last FROM courses "
                   "ORDER BY cid"),
             (QStringList{"AA01|C1|NULL|{\"name\":\"One\"}|/media/one|NULL|NULL",
                          "AA01|C2|NULL|{\"name\":\"Two\"}|/media/two|NULL|NULL"}));
    // The old user value is replaced by an empty JSON object. Without an access column the last
    // field is empty, because hex() turns a NULL into an empty string.
    QCOMPARE(Query("SELECT hex(lid), user, hex(access) FROM licenses"),
             QStringList{withAccess ? "AA01|{}|00112233" : "AA01|{}|"});

    // The old file is kept under a dated name rather than deleted, so the copy can be checked
    // against it later.
    QVERIFY(!QFile::exists(old));
    const QStringList renamed = QDir(folder).entryList({"qv4@*.db"});
    QCOMPARE(renamed.size(), 1);
    const QRegularExpression stamp("^qv4@(\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2})\\.db$");
    const auto match = stamp.match(renamed.first());
    QVERIFY(match.hasMatch());
    const QDateTime at = QDateTime::fromString(match.captured(1), "yyyy-MM-dd-hh-mm");
    // The stamp has no seconds: a start at 12:00:45 is named 12:00, which lies before the time
    // noted above. The minute of slack allows for that.
    QVERIFY(at >= before.addSecs(-60) && at <= QDateTime::currentDateTime());

    // A second start finds no old file and copies nothing again.
    CloseLibrary();
    // Two courses and one renamed file after the second start show that the copy ran once.
    QVERIFY(Library::Open());
    Library::Prepare();
    QCOMPARE(Query("SELECT count(*) FROM courses").first(), "2");
    QCOMPARE(QDir(folder).entryList({"qv4@*.db"}).size(), 1);
  }

  void unreadableOldLibrary() {
    const QString folder = NewHome();
    QDir().mkpath(folder);
    const QString old = folder + "/qv.db";
    QFile garbage(old);
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // Plain bytes without SQLite's header, so opening the old library fails when it is read.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();

    QVERIFY(Library::Open());
    Library::Prepare();
    // A failed migration must leave the old file under its own name, since a later start looks for
    // it there, and must not stop the new library from opening.
    QVERIFY(QFile::exists(old));
    QCOMPARE(Query("SELECT count(*) FROM courses").first(), "0");
    QCOMPARE(QDir(folder).entryList({"qv4@*"}).size(), 0);

    // The next start tries again, and succeeds once the file is readable.
    CloseLibrary();
    // The garbage has to go first, because WriteFile opens an existing file rather than replacing
    // it.
    QVERIFY(QFile::remove(old));
    WriteFile(old, {"CREATE TABLE licenses (lid BLOB)",
                    "CREATE TABLE courses (lid BLOB, cid BLOB, info TEXT, path TEXT)",
                    "INSERT INTO courses VALUES (x'01', x'02', '{}', '/c')"});
    QVERIFY(Library::Open());
    Library::Prepare();
    QCOMPARE(Query("SELECT count(*) FROM courses").first(), "1");
    QVERIFY(!QFile::exists(old));
  }

  // Each row writes val under key and then reads one field of a freshly loaded Configs. The last
  // three rows use keys that must be ignored, so they check that a field keeps its default: pcache
  // 2, pgain 50, vquality 1.
  void loadRules_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("val");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("pcache 0 -> 1") << "pcache" << QByteArray("0") << "pcache" << QVariant(1);
    QTest::newRow("pcache 500 -> 100")
        << "pcache" << QByteArray("500") << "pcache" << QVariant(100);
    // Unreadable text counts as 0 and is then clamped: "lots" gives 1, the lower limit, and not
    // the default of 2.
    QTest::newRow("pcache text -> 1") << "pcache" << QByteArray("lots") << "pcache" << QVariant(1);
    QTest::newRow("pcache 37") << "pcache" << QByteArray("37") << "pcache" << QVariant(37);
    QTest::newRow("vquality 7 -> 3") << "vquality" << QByteArray("7") << "vquality" << QVariant(3);
    QTest::newRow("vquality -2 -> 1")
        << "vquality" << QByteArray("-2") << "vquality" << QVariant(1);
    // Any number other than 0 is true; text without a number reads as 0 and so as false.
    QTest::newRow("ppause 2 -> true") << "ppause" << QByteArray("2") << "ppause" << QVariant(true);
    QTest::newRow("ppause text -> false")
        << "ppause" << QByteArray("yes") << "ppause" << QVariant(false);
    QTest::newRow("pcont 0 -> false") << "pcont" << QByteArray("0") << "pcont" << QVariant(false);
    QTest::newRow("prate text -> 0") << "prate" << QByteArray("fast") << "prate" << QVariant(0);
    QTest::newRow("dlfrom -1") << "dlfrom" << QByteArray("-1") << "dlfrom" << QVariant(-1);
    QTest::newRow("arate") << "arate" << QByteArray("44100") << "arate" << QVariant(44100);
    QTest::newRow("adevice utf-8") << "adevice" << QByteArray("Kopfhörer") << "adevice"
                                   << QVariant(QStringLiteral("Kopfhörer"));
    QTest::newRow("plang") << "plang" << QByteArray("Farsi") << "plang" << QVariant("Farsi");
    // The length is given because the bytes begin with a zero; without it the array would end
    // there and be empty.
    QTest::newRow("precs raw bytes") << "precs" << QByteArray("\x00\xff\x01", 3) << "precs"
                                     << QVariant(QByteArray("\x00\xff\x01", 3));
    QTest::newRow("key is case-sensitive")
        << "PCACHE" << QByteArray("50") << "pcache" << QVariant(2);
    QTest::newRow("unknown key") << "colour" << QByteArray("9") << "pgain" << QVariant(50);
    QTest::newRow("ver is not a key") << "ver" << QByteArray("3") << "vquality" << QVariant(1);
  }
  void loadRules() {
    QFETCH(QString, key);
    QFETCH(QByteArray, val);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    OpenFresh();
    QSqlQuery q;
    // Written with SQL and not through Configs::Update, so the loading rules are tested apart from
    // the storing. REPLACE is needed for the ver row, which already exists.
    q.prepare("REPLACE INTO configs (key, val) VALUES (?, ?)");
    q.addBindValue(key);
    q.addBindValue(val);
    QVERIFY(q.exec());
    // A separate object is loaded from the same library, so nothing left in CONFS can affect the
    // result.
    Configs c;
    c.Load();
    const QHash<QString, QVariant> fields = {
        {"vgpu", c.vgpu},   {"ppause", c.ppause},     {"pcont", c.pcont},   {"prate", c.prate},
        {"pgain", c.pgain}, {"vquality", c.vquality}, {"pcache", c.pcache}, {"dlfrom", c.dlfrom},
        {"arate", c.arate}, {"adevice", c.adevice},   {"plang", c.plang},   {"precs", c.precs}};
    // Catches a field name missing from the table above, for which value() would give an invalid
    // QVariant and a confusing comparison. A new setting has to be added there before a row can
    // name it.
    QVERIFY(fields.contains(field));
    QCOMPARE(fields.value(field), expected);
  }

  void defaults() {
    OpenFresh();
    Configs c;
    // The library holds just its version row, so Load finds no setting and the initial values must
    // remain.
    c.Load();
    QCOMPARE(c.pcont, true);
    QCOMPARE(c.prate, 5);
    QCOMPARE(c.pgain, 50);
    QCOMPARE(c.vquality, 1);
    QCOMPARE(c.pcache, 2);
    QCOMPARE(c.dlfrom, -1);
    QCOMPARE(c.dltill, 0);
    QCOMPARE(c.adevice, QStringLiteral("Default Output Device"));
    QCOMPARE(c.asample, QStringLiteral("Auto"));
    QVERIFY(c.plang.isEmpty());
  }

  void storeAndReload() {
    OpenFresh();
    CONFS->Lang("Farsi");
    CONFS->Quality(7);  // stored as given; only loading clamps
    CONFS->DlTill(24);
    CONFS->pgain = 80;
    QVERIFY(CONFS->Update("pgain", CONFS->pgain));
    QVERIFY(CONFS->Update("adevice", QStringLiteral("Kopfhörer")));
    QVERIFY(CONFS->Update("precs", QByteArray("\x01\x00", 2)));
    QVERIFY(CONFS->Update("pgain", 81));  // replaces, one row per key
    // The running player keeps the value it was given; the limit of 3 shows up only in the object
    // loaded below.
    QCOMPARE(CONFS->vquality, 7);
    // Settings are stored as the bytes of their text, in blobs: dltill 24 is 3234, the characters
    // 2 and 4. The version row differs in being text, because the schema code and not Update
    // writes it.
    QCOMPARE(Query("SELECT key, hex(val), typeof(val) FROM configs ORDER BY key"),
             (QStringList{"adevice|" + QString(QByteArray("Kopfhörer").toHex().toUpper()) + "|blob",
                          "dltill|3234|blob", "pgain|3831|blob", "plang|4661727369|blob",
                          "precs|0100|blob", "ver|31|text", "vquality|37|blob"}));
    Configs c;
    c.Load();
    QCOMPARE(c.plang, QStringLiteral("Farsi"));
    QCOMPARE(c.vquality, 3);
    QCOMPARE(c.dltill, 24);
    // The second Update of pgain replaced the first, so 81 comes back and not the 80 set in the
    // field.
    QCOMPARE(c.pgain, 81);
    QCOMPARE(c.adevice, QStringLiteral("Kopfhörer"));
  }

  // Strings go in and come back as UTF-8 whatever the locale's encoding: a Farsi device
  // name survives a restart under a Latin-1 locale.
  void stringsAreUtf8() {
    OpenFresh();
    QTextCodec* const before = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    // Letters and a digit that Latin-1 cannot hold, so a conversion through the locale's codec on
    // the way in or out would lose them.
    const QString name = QStringLiteral("\u0628\u0644\u0646\u062f\u06af\u0648 \u06f2");
    // The result is kept and checked later, since a failing check here would return with the
    // Latin-1 codec still set.
    const bool stored = CONFS->Update("adevice", name);
    CONFS->Lang(QStringLiteral("\u0641\u0627\u0631\u0633\u06cc"));
    Configs c;
    c.Load();
    // Restored before the first check, because the codec applies to the whole process and later
    // cases need the old one.
    QTextCodec::setCodecForLocale(before);
    QVERIFY(stored);
    QCOMPARE(c.adevice, name);
    QCOMPARE(c.plang, QStringLiteral("\u0641\u0627\u0631\u0633\u06cc"));
    // Looks at the stored bytes themselves: a wrong encoding applied both ways could cancel out in
    // the reloaded string.
    QCOMPARE(Query("SELECT hex(val) FROM configs WHERE key = 'adevice'"),
             QStringList{QString::fromLatin1(name.toUtf8().toHex().toUpper())});
  }

  // TOVIMAR_CA_FILE adds its authorities to the system's; it does not replace them.
  void extraAuthorities() {
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    // Without system certificates the loop at the end would have nothing to compare and would pass
    // without proving anything.
    QVERIFY2(!system.isEmpty(), "the system has no CA certificates (package ca-certificates)");
    const QString file = TestServer::CaFile();
    QVERIFY(!file.isEmpty());
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(file, QSsl::Pem);
    QCOMPARE(extra.size(), 1);
    // InstallCa changes the default configuration of the whole process, so the old one is saved
    // here and put back before the checks.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    qputenv("TOVIMAR_CA_FILE", file.toLocal8Bit());
    Build::InstallCa();
    // Removed at once, as the child process of endSignals inherits this environment.
    qunsetenv("TOVIMAR_CA_FILE");
    const QList<QSslCertificate> cas = QSslConfiguration::defaultConfiguration().caCertificates();
    QSslConfiguration::setDefaultConfiguration(saved);
    QVERIFY(cas.contains(extra.first()));
    for (const QSslCertificate& c : system)
      QVERIFY2(cas.contains(c), qPrintable(c.subjectDisplayName()));
  }

  // Farsi is selected when the dialog opens, so both pressing Select and leaving with Escape store
  // it; English needs an actual choice.
  void firstStart_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Select keeps Farsi") << "select"
                                        << "Farsi";
    QTest::newRow("Escape keeps Farsi") << "escape"
                                        << "Farsi";
    QTest::newRow("English chosen") << "english"
                                    << "English";
  }
  void firstStart() {
    QFETCH(QString, how);
    QFETCH(QString, stored);
    const QString folder = NewHome();
    bool seen = false;
    // Runs inside startup.Run() while the dialog is open. It captures locals by reference, which
    // holds because Run returns before they go out of scope.
    OnDialog([&](WDialog* dialog) {
      seen = true;
      QVERIFY(dialog->title->isVisible());
      QCOMPARE(dialog->title->text(), QStringLiteral("Choose Language"));
      auto* list = qobject_cast<QListWidget*>(dialog->body);
      QVERIFY(list);
      QCOMPARE(list->count(), 2);
      QCOMPARE(list->item(0)->text(), QStringLiteral("English"));
      QCOMPARE(list->item(1)->text(), QStringLiteral("Farsi"));
      QCOMPARE(list->currentRow(), 1);
      QPushButton* select = OnlyButton(dialog);
      QVERIFY(select);
      QCOMPARE(select->text(), QStringLiteral("Select"));
      if (how == "escape") {
        QTest::keyClick(dialog, Qt::Key_Escape);
        return;
      }
      if (how == "english") list->setCurrentRow(0);
      select->click();
    });
    Startup startup;
    // Run gives -1 when the program may go on to its window; databaseError shows the other result,
    // 0, after which it ends.
    QCOMPARE(startup.Run(), -1);
    QVERIFY(seen);
    QVERIFY(QDir(folder).exists());
    QCOMPARE(CONFS->plang, stored);
    // Compared with the file as well as with CONFS, since the next start reads the file to decide
    // whether to ask again.
    QCOMPARE(Query("SELECT val FROM configs WHERE key = 'plang'"), QStringList{stored});
    QCOMPARE(CONFS->ltr, stored == "English");
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Tovimar"));
    // The version is written out here, so a new version number has to be entered in this test too.
    QCOMPARE(QApplication::applicationVersion(), QStringLiteral("5.3.3.33"));
    QVERIFY(qApp->styleSheet().startsWith("Win {background: #000;"));
  }

  void storedLanguageSkipsDialog() {
    const QString folder = NewHome();
    QDir().mkpath(folder);
    // Version 1 marks the file as set up, so these two rows are enough and no other table is
    // needed to reach the language check.
    WriteFile(folder + "/qv5.db", {"CREATE TABLE configs (key TEXT PRIMARY KEY, val BLOB)",
                                   "INSERT INTO configs VALUES ('ver', '1')",
                                   "INSERT INTO configs VALUES ('plang', 'English')"});
    Startup startup;
    QCOMPARE(startup.Run(), -1);  // a dialog would block here
    QCOMPARE(CONFS->plang, QStringLiteral("English"));
    QVERIFY(CONFS->ltr);
  }

  // A library that SQLite cannot read is never deleted nor written over: it is renamed,
  // the user is told where it is, and the player goes on with a new library. A second
  // damaged start keeps its own copy beside the first.
  void damagedAtStart_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("garbage bytes") << "garbage" << true;
    QTest::newRow("cut to half") << "half" << true;
    QTest::newRow("cut inside the header") << "header" << true;
    QTest::newRow("a directory in its place") << "directory" << true;
    QTest::newRow("sound library") << "none" << false;
    QTest::newRow("empty file: a new library") << "empty" << false;
  }
  void damagedAtStart() {
    QFETCH(QString, damage);
    QFETCH(bool, damaged);
    // A library with courses and a language, as the next start would find it.
    const QString folder = NewHome();
    QVERIFY(Library::Open());
    Library::Prepare();
    CONFS = new Configs();
    CONFS->Lang("English");
    // Forty rows of 3000 bytes make about 120000 bytes, so the file spans many pages and cutting
    // it in half removes real content. The single-byte cid differs in each row, as the primary key
    // requires.
    for (int i = 0; i < 40; ++i) {
      QSqlQuery q;
      q.prepare(
          "INSERT INTO courses (lid, cid, data, info, path) VALUES (x'01', ?, ?, '{}', '/c')");
      q.addBindValue(QByteArray(1, char(i)));
      q.addBindValue(QByteArray(3000, 'd'));
      QVERIFY(q.exec());
    }
    // Closed before the file is read, so that the bytes taken as the sound library are complete
    // and no connection holds the file while it is damaged.
    CloseLibrary();
    const QString file = folder + "/qv5.db";
    QFile library(file);
    QVERIFY(library.open(QIODevice::ReadOnly));
    const QByteArray sound = library.readAll();
    library.close();
    // Makes sure that the rows really reached the file: 32768 bytes is well below what they need.
    QVERIFY(sound.size() > 8 * 4096);

    // Damages the file; returns what a kept copy must hold (a directory: its one file).
    auto harm = [&]() -> QByteArray {
      QByteArray bytes = sound;
      if (damage == "garbage") {
        bytes = QByteArray(8192, Qt::Uninitialized);
        // Random bytes make the garbage of the two starts differ, so one copy overwriting the
        // other would show in the comparison.
        for (char& c : bytes) c = char(QRandomGenerator::global()->bounded(256));
      } else if (damage == "half") {
        bytes = sound.left(sound.size() / 2);
      } else if (damage == "header") {
        // SQLite's header is 100 bytes long, so 50 bytes end inside it.
        bytes = sound.left(50);
      } else if (damage == "empty") {
        bytes.clear();
      }
      // On the second start this removes the new library that the first one created.
      QFile::remove(file);
      if (damage == "directory") {
        QDir().mkpath(file);
        bytes = "inside";
        QFile inner(file + "/note");
        inner.open(QIODevice::WriteOnly);
        inner.write(bytes);
      } else {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
      }
      return bytes;
    };
    // Reads a kept copy the way harm wrote it. The text for a missing file differs from an empty
    // array, so a lost copy cannot pass for an empty one.
    auto held = [&](const QString& path) {
      QFile f(damage == "directory" ? path + "/note" : path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };

    QStringList messages, translated;  // shown, and the catalogue's text for the kept name
    int languageAsked = 0;
    // OnDialog handles a single dialog, but one damaged start opens two, first the message and
    // then the language choice, so this timer keeps running through all the starts.
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<WDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      // The body tells the dialogs apart: a list is the language choice, otherwise it is the
      // damage message with its label.
      if (qobject_cast<QListWidget*>(dialog->body)) {
        ++languageAsked;
      } else {
        messages << static_cast<QLabel*>(dialog->body)->text();
        // The expected text is built while the dialog is open, because the translator is gone once
        // the Startup object has ended.
        translated << "<div><div>" + QCoreApplication::translate("QObject", "Db Damaged.") +
                          "</div><div dir='ltr'>" + Library::Kept() + "</div></div>";
      }
      // Closes the dialog and lets Run continue. For the language choice it accepts Farsi, the
      // preselected row.
      if (QPushButton* button = OnlyButton(dialog)) button->click();
    });
    answer.start(20);

    QList<QByteArray> expected;
    // The second round damages the library made by the first, to show that an earlier copy is not
    // overwritten.
    for (int start = 1; start <= 2; ++start) {
      // The sound row leaves the file alone; the empty row changes it but must still be treated as
      // sound.
      if (damage != "none") expected << harm();
      {
        Startup startup;
        QCOMPARE(startup.Run(), -1);
      }
      // AllEntries is needed for the row where a directory stands in the library's place, since
      // that is kept as a directory.
      const QStringList kept =
          QDir(folder).entryList({"qv5-damaged@*.db"}, QDir::AllEntries, QDir::Name);
      if (!damaged) {
        QVERIFY(messages.isEmpty());
        QVERIFY(kept.isEmpty());
        QVERIFY(Library::Kept().isEmpty());
        // The empty file has lost its language, so it is asked for once; the sound library still
        // has English and its 40 courses.
        QCOMPARE(languageAsked, damage == "empty" ? 1 : 0);
        QCOMPARE(Query("SELECT count(*) FROM courses").first(), damage == "empty" ? "0" : "40");
        CloseLibrary();
        // One start is enough here, as a second would test nothing new; the check after the loop
        // still runs.
        break;
      }
      // Told once per damaged start, with the name the file now has.
      QCOMPARE(messages.size(), start);
      QCOMPARE(kept.size(), start);
      QVERIFY(kept.contains(QFileInfo(Library::Kept()).fileName()));
      // Holds the messages of earlier starts too, each with the kept name of its own time.
      QCOMPARE(messages, translated);
      QVERIFY(messages.last().contains(Library::Kept()));
      QVERIFY(!messages.last().contains("Db Damaged"));  // in the chosen language
      // Every copy holds what was there, byte for byte.
      QList<QByteArray> copies;
      for (const QString& name : kept) copies << held(folder + "/" + name);
      // Both lists are sorted because the order of the copies' names need not be the order in
      // which they were made.
      std::sort(copies.begin(), copies.end());
      QList<QByteArray> originals = expected;
      std::sort(originals.begin(), originals.end());
      QCOMPARE(copies, originals);
      // A new library took its place: schema, version row and the language asked again.
      QCOMPARE(languageAsked, start);
      // In the directory row this shows that the directory was moved away and a real file made.
      QVERIFY(QFileInfo(file).isFile());
      QCOMPARE(Query("SELECT val FROM configs WHERE key = 'ver'"), QStringList{"1"});
      QCOMPARE(Query("SELECT count(*) FROM courses").first(), "0");
      QCOMPARE(Query("PRAGMA integrity_check"), QStringList{"ok"});
      // The file must be closed before the next round damages it or the last start opens it.
      CloseLibrary();
    }
    // The next start finds the new library sound and says nothing.
    const int told = messages.size();
    {
      // After damage this start reads the library whose language was chosen in the previous round.
      Startup startup;
      QCOMPARE(startup.Run(), -1);
    }
    QCOMPARE(messages.size(), told);
    // Kept tells of the latest start only; a path left from an earlier one would report damage
    // again.
    QVERIFY(Library::Kept().isEmpty());
  }

  // SQLite's files beside a damaged library go with it, each under the kept name, so that
  // none is taken for the new library's.
  void damagedTakesCompanions_data() {
    QTest::addColumn<QStringList>("companions");
    QTest::newRow("-journal") << QStringList{"-journal"};
    QTest::newRow("-wal") << QStringList{"-wal"};
    QTest::newRow("-shm") << QStringList{"-shm"};
    QTest::newRow("all three") << QStringList{"-journal", "-wal", "-shm"};
  }
  void damagedTakesCompanions() {
    QFETCH(QStringList, companions);
    const QString folder = NewHome();
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + "/qv5.db";
    const auto write = [](const QString& path, const QByteArray& bytes) {
      QFile f(path);
      return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const auto read = [](const QString& path) {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    // 8192 equal bytes have no SQLite header, so the file counts as damaged.
    QVERIFY(write(file, QByteArray(8192, 'g')));
    // Each companion gets its own content, so a mix-up between them would show.
    for (const QString& c : companions) QVERIFY(write(file + c, "old " + c.toLatin1()));
    // Library::Open does the setting aside by itself; without Startup no dialog appears.
    QVERIFY(Library::Open());
    const QString kept = Library::Kept();
    QVERIFY(!kept.isEmpty());
    QCOMPARE(read(kept), QByteArray(8192, 'g'));
    for (const QString& c : companions) {
      // The suffix follows the whole kept name, as SQLite itself forms these names, so a copy and
      // its journal still belong together.
      QCOMPARE(read(kept + c), "old " + c.toLatin1());
      // A journal left under the old name could be taken by SQLite for that of the new library and
      // played back into it.
      QVERIFY2(!QFileInfo::exists(file + c), qPrintable(c));
    }
    Library::Prepare();
    QCOMPARE(Query("PRAGMA integrity_check"), QStringList{"ok"});
  }

  // Another process writing the library is no damage: the check waits, then leaves it.
  void busyIsNotDamage() {
    const QString folder = NewHome();
    QVERIFY(Library::Open());
    Library::Prepare();
    // A second connection in the same process stands in for another program; SQLite keeps the
    // locks of the two apart.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "writer");
    other.setDatabaseName(Library::File());
    QVERIFY(other.open());
    // An exclusive transaction keeps other connections from reading until it ends, and the insert
    // leaves it with a change not yet committed.
    for (const char* statement : {"BEGIN EXCLUSIVE", "INSERT INTO configs VALUES ('k', 'v')"}) {
      QSqlQuery q(other);
      QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
    }
    // The locked file cannot be examined now, and that must give false: true would have a healthy
    // library renamed.
    QVERIFY(!Library::Damaged(Library::File()));
    QSqlQuery("ROLLBACK", other);
    other.close();
    // Assigning an empty handle drops the last reference, which removeDatabase needs.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("writer");
    QVERIFY(QDir(folder).entryList({"qv5-damaged@*"}).isEmpty());
  }

  // The path is the first two letters of the language in lower case: Farsi gives /fa, and Klingon,
  // which has no catalogue, gives /kl. A language with no direction entry, or with no catalogue at
  // all, is laid out from right to left.
  void direction_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("ltr");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("closeText");  // the catalogue's text for "Close APP"
    QTest::newRow("English") << "English" << true << "/en"
                             << "Close the App";
    QTest::newRow("Farsi") << "Farsi" << false << "/fa"
                           << "بستن برنامه";
    QTest::newRow("Arabic, no direction entry") << "Arabic" << false << "/ar"
                                                << "إغلاق البرنامج";
    QTest::newRow("Kurdi") << "Kurdi" << false << "/ku"
                           << "داخستنی بەرنامە";
    QTest::newRow("missing catalogue") << "Klingon" << false << "/kl"
                                       << "Close APP";
  }
  void direction() {
    QFETCH(QString, language);
    QFETCH(bool, ltr);
    QFETCH(QString, path);
    QFETCH(QString, closeText);
    OpenFresh();
    CONFS->Lang(language);
    {
      Startup startup;
      // Called directly instead of through Run, so the case needs no dialog and tests translation
      // alone.
      startup.Translate();
      QCOMPARE(CONFS->ltr, ltr);
      QCOMPARE(QApplication::layoutDirection(), ltr ? Qt::LeftToRight : Qt::RightToLeft);
      // Qt's own guess from the catalogue runs on the language change event; it must agree.
      QCoreApplication::processEvents();
      QCOMPARE(QApplication::layoutDirection(), ltr ? Qt::LeftToRight : Qt::RightToLeft);
      QCOMPARE(domain, Build::HelpHost() + path);
      QCOMPARE(QCoreApplication::translate("QObject", "Close APP"), closeText);
    }
    // The translator ends with its start-up object.
    QCOMPARE(QCoreApplication::translate("QObject", "Close APP"), QStringLiteral("Close APP"));
  }

  // Both ways of leaving the dialog must end the program; there is no way to go on without a
  // library.
  void databaseError_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("button") << false;
    QTest::newRow("escape") << true;
  }
  void databaseError() {
    QFETCH(bool, escape);
    // A data folder below a plain file can be neither created nor written, even by root.
    home.reset(new QTemporaryDir());
    const QString blocker = home->path() + "/file";
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("XDG_DATA_HOME", blocker.toLocal8Bit());

    bool seen = false;
    OnDialog([&](WDialog* dialog) {
      seen = true;
      auto* label = qobject_cast<QLabel*>(dialog->body);
      QVERIFY(label);
      // The texts are the bare keys, not a catalogue's (English would say Close the App): the
      // language is stored in the library that could not be opened.
      QCOMPARE(label->text(), QStringLiteral("<div>DbErr.</div>"));
      QVERIFY(!dialog->title->isVisible());
      QPushButton* close = OnlyButton(dialog);
      QVERIFY(close);
      QCOMPARE(close->text(), QStringLiteral("Close APP"));
      // Only the dialog is open: start-up made no other window.
      int windows = 0;
      // Each visible window adds 1, since bool converts to int, and the dialog itself is the one
      // expected.
      for (QWidget* w : QApplication::topLevelWidgets()) windows += w->isVisible();
      QCOMPARE(windows, 1);
      if (escape)
        QTest::keyClick(dialog, Qt::Key_Escape);
      else
        close->click();
    });
    Startup startup;
    // Unlike the -1 of a normal start, 0 tells the caller to end the program.
    QCOMPARE(startup.Run(), 0);
    QVERIFY(seen);
    QVERIFY(!CONFS);
  }

  void resetStartsNewInstance() {
    const QString folder = NewHome();
    QVERIFY(Library::Open());
    Library::Prepare();
    CONFS = new Configs();
    CONFS->Lang("English");
    // A downloaded file in the same folder must survive, as a reset deletes the library and not
    // the folder's contents.
    QFile media(folder + "/keep.qorv");
    QVERIFY(media.open(QIODevice::WriteOnly));
    media.close();

    // The new instance is a script that leaves a mark, so the runner keeps running.
    QTemporaryDir bin;
    const QString program = bin.path() + "/tovimar";
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes its number of arguments beside itself, which proves both that it ran and
    // that it was given none.
    script.write("#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/started\"\n");
    script.close();
    // Without the execute permission the script could not be started.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Library::SetProgram(program);

    // Queued so that Reset runs inside the loop started below; a quit asked for before exec would
    // have no effect.
    QTimer::singleShot(0, [] { CONFS->Reset(); });
    // If Reset never quits, the loop ends with 7 after a minute, and the comparison with 0 fails
    // instead of the test hanging.
    QTimer::singleShot(60000, [] { QCoreApplication::exit(7); });  // reset failed to quit
    QCOMPARE(QCoreApplication::exec(), 0);
    Library::SetProgram(QString());

    QVERIFY(!QFile::exists(folder + "/qv5.db"));
    QVERIFY(QFile::exists(folder + "/keep.qorv"));
    // The new instance runs on its own and may still be starting when the loop ends, so the mark
    // is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin.path() + "/started"), 30000);
    QFile started(bin.path() + "/started");
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(started.readAll().trimmed(), QByteArray("0"));  // no arguments
  }

  // What the program does once its window is gone: a restart keeps the library, a reset
  // deletes it, and the new instance starts only after the library was closed; a program
  // that cannot be started is told to the caller.
  void leaveAfterWindow_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("program");  // the new instance can be started
    QTest::addColumn<bool>("started");  // a new instance ran
    QTest::addColumn<bool>("kept");     // the library file is still there
    QTest::newRow("nothing asked") << int(Library::Leave::None) << true << false << true;
    QTest::newRow("restart") << int(Library::Leave::Restart) << true << true << true;
    QTest::newRow("reset") << int(Library::Leave::Reset) << true << true << false;
    // No script is written for this row, so the path names nothing; the library must stay although
    // the restart fails.
    QTest::newRow("restart that fails") << int(Library::Leave::Restart) << false << false << true;
  }
  void leaveAfterWindow() {
    QFETCH(int, action);
    QFETCH(bool, program);
    QFETCH(bool, started);
    QFETCH(bool, kept);
    const QString folder = NewHome();
    QVERIFY(Library::Open());
    Library::Prepare();
    QTemporaryDir bin;
    const QString path = bin.path() + "/tovimar";
    if (program) {
      // The new instance leaves a mark beside itself.
      QFile script(path);
      QVERIFY(script.open(QIODevice::WriteOnly));
      script.write("#!/bin/sh\necho started > \"$(dirname \"$0\")/started\"\n");
      script.close();
      script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    Library::SetProgram(path);
    // Only records what is to be done; After carries it out, as it would once the window is gone.
    Library::Request(Library::Leave(action));
    // True also when nothing was asked for; it is false just in the row whose program cannot be
    // started.
    QCOMPARE(Library::After(), program);
    // The request is used up even when the start failed, so a later call does not repeat it.
    QCOMPARE(Library::Requested(), Library::Leave::None);
    // An empty path brings back the default, and does so before the next checks, which could
    // return early.
    Library::SetProgram(QString());
    // Restart and reset must have closed the connection; with nothing asked for, it may stay open.
    QVERIFY(!QSqlDatabase::database(QSqlDatabase::defaultConnection, false).isOpen() ||
            action == int(Library::Leave::None));
    QCOMPARE(QFile::exists(folder + "/qv5.db"), kept);
    if (started)
      QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin.path() + "/started"), 30000);
    else
      QVERIFY(!QFile::exists(bin.path() + "/started"));
  }

  // Relies on the earlier cases having put the path back with an empty SetProgram.
  void programDefaultsToSelf() {
    QCOMPARE(Library::Program(), QCoreApplication::applicationFilePath());
  }

  // The signals that end a process from outside go through the window's close path: the
  // playing item's position is stored, its viewing record queued, the library closed
  // whole, and the exit code is 0. A further signal while the first one waits ends the
  // process at once, storing nothing.
  void endSignals_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("seconds");  // played before the signal
    QTest::addColumn<bool>("hold");    // the main thread stopped: the first signal waits
    QTest::newRow("SIGTERM") << int(SIGTERM) << 8 << false;
    QTest::newRow("SIGINT") << int(SIGINT) << 6 << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 6 << false;
    // Two seconds are enough here, because the child blocks itself at its second second and plays
    // no further.
    QTest::newRow("second signal") << int(SIGTERM) << 2 << true;
  }
  void endSignals() {
    QFETCH(int, number);
    QFETCH(int, seconds);
    QFETCH(bool, hold);
    const QString clip = Fixtures::Clip(QStringLiteral("program"), ClipSpec::Small(20));
    QVERIFY(!clip.isEmpty());

    // A library with one course, opened once, whose one video is on disk.
    const QString folder = NewHome();
    QVERIFY(Library::Open());
    Library::Prepare();
    CONFS = new Configs();
    // Stored so that the child does not stop at the language dialog, which nobody would answer.
    CONFS->Lang(QStringLiteral("English"));
    const QString course = home->path() + QStringLiteral("/course");
    QVERIFY(QDir().mkpath(course + QStringLiteral("/data")));
    const QString mid = QString::fromLatin1(ChildMid.toHex());
    // Named after the item's id, which is also the _id in the course data below; that is how the
    // item and its file belong together.
    QVERIFY(QFile::copy(Fixtures::Qorv(clip), course + '/' + mid + QStringLiteral(".qorv")));
    const QJsonArray data{QJsonObject{{"_id", mid},
                                      {"type", "vid"},
                                      {"stat", 1},
                                      {"name", "Counting"},
                                      {"time", 20000},
                                      {"size", QJsonArray{QFileInfo(clip).size(), 0}},
                                      {"cdn", QJsonArray{1, 0}}}};
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO licenses (lid, user, access) VALUES (?, '{}', ?)"));
    q.addBindValue(ChildLid);
    q.addBindValue(QByteArray(16, '\x11'));
    QVERIFY(q.exec());
    q.prepare(
        QStringLiteral("INSERT INTO courses (lid, cid, info, data, path) VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(ChildLid);
    q.addBindValue(ChildCid);
    q.addBindValue(QStringLiteral("{\"name\":\"Numbers\"}"));
    q.addBindValue(QJsonDocument(data).toJson(QJsonDocument::Compact));
    q.addBindValue(course);
    QVERIFY(q.exec());
    // The child opens the same file, so the parent lets go of it first.
    CloseLibrary();

    QProcess child;
    // Includes the XDG_DATA_HOME that NewHome set, which is how the child finds this library.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Its presence makes main run ProgramChild instead of the tests; the value chooses whether the
    // child blocks.
    e.insert(ProgramVariable, hold ? QStringLiteral("hold") : QStringLiteral("play"));
    // Points the child at the local machine, so it does not reach a real course server.
    e.insert(QStringLiteral("TOVIMAR_COURSE_HOST"), QStringLiteral("127.0.0.1:9"));
    child.setProcessEnvironment(e);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted());
    QByteArray out;
    // Collects the new output and returns the last second reported, or -1 when there is none. For
    // "second 3" and a line end, the word starts at 0 and the line ends at 8, so 8 - 0 - 7 = 1
    // character is read, the 3.
    const auto played = [&] {
      out += child.readAllStandardOutput();
      const int at = out.lastIndexOf("second ");
      return at < 0 ? -1 : out.mid(at + 7, out.indexOf('\n', at) - at - 7).toInt();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(played() >= seconds, child.readAllStandardError().constData(),
                              120000);
    const pid_t pid = pid_t(child.processId());
    if (hold) {
      // The comma calls played() for its reading alone, which adds new output to out before the
      // search.
      QTRY_VERIFY_WITH_TIMEOUT((played(), out.contains("held")), 30000);
      // The first is noted and waits for the main thread; the next ends the process.
      QDeadlineTimer deadline(60000);
      // Sent again every 200 ms, because a signal that is still pending is not queued twice: two
      // quick calls could reach the child as one. The deadline ends the loop if the child never
      // stops.
      do ::kill(pid, number);
      while (!child.waitForFinished(200) && !deadline.hasExpired());
      QCOMPARE(child.state(), QProcess::NotRunning);
      // Qt reports CrashExit for a process ended by a signal, so the close path with its exit code
      // was not taken.
      QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    } else {
      QCOMPARE(::kill(pid, number), 0);
      // Leaves time for the whole close path: storing the position, queueing the record and
      // closing the library.
      QVERIFY(child.waitForFinished(60000));
      QVERIFY2(child.exitStatus() == QProcess::NormalExit,
               child.readAllStandardError().constData());
      QCOMPARE(child.exitCode(), 0);
    }

    // What the child left in its library.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("after"));
    db.setDatabaseName(folder + QStringLiteral("/qv5.db"));
    QVERIFY(db.open());
    // Everything is read first and the connection removed before the checks, so a failing check
    // leaves no open connection behind.
    const QStringList integrity = Query(QStringLiteral("PRAGMA integrity_check"), db);
    const QStringList positions =
        Query(QStringLiteral("SELECT num FROM metas WHERE key = 0 AND hex(id) = '") +
                  mid.toUpper() + QLatin1Char('\''),
              db);
    QSqlQuery uploads(db);
    QVERIFY(uploads.exec(QStringLiteral("SELECT body FROM uploads")));
    QList<QByteArray> records;
    while (uploads.next()) records << uploads.value(0).toByteArray();
    uploads.finish();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("after"));

    QCOMPARE(integrity, QStringList{"ok"});
    if (hold) {
      // The item had been playing, but ending at once must leave neither a position nor a record.
      QCOMPARE(positions, QStringList());
      QCOMPARE(records.size(), 0);
      return;
    }
    QCOMPARE(positions.size(), 1);
    // Playback went on between the last line read and the signal, so the position may be later
    // than the seconds waited for but not earlier.
    QVERIFY2(positions[0].toInt() >= seconds, qPrintable(positions[0]));
    QCOMPARE(records.size(), 1);
    // Viewing record: kind, platform, licence, course, item, then the intervals.
    const QByteArray head = QByteArray("\x6e\x02") + ChildLid + ChildCid + ChildMid;
    QCOMPARE(records[0].left(head.size()).toHex(), head.toHex());
    // More bytes than the head show that at least something was recorded about what was played.
    QVERIFY(records[0].size() > head.size());
  }

  // Every key the code passes to the translator has an English and a Farsi entry in its
  // context.
  void cataloguesCoverCode() {
    // Qt's lupdate scans the source folders into a temporary catalogue, which then serves as the
    // list of keys the code uses. The two real catalogues are compared with it; entries they have
    // beyond it are not reported.
    QTemporaryDir scratch;
    const QString scanned = scratch.path() + "/scan.ts";
    QStringList args = {"-silent", "-extensions", "h,cpp", "-locations", "none"};
    for (const char* dir : {"app", "ui", "courses", "player", "downloads", "views", "platform"}) {
      const QString path = QStringLiteral(TOVIMAR_SOURCE_DIR "/") + dir;
      // A folder that does not exist is left out of the arguments.
      if (QDir(path).exists()) args << path;
    }
    args << "-ts" << scanned;
    QByteArray out;
    QCOMPARE(TestEnv::Run(TOVIMAR_LUPDATE, args, &out), 0);
    const auto code = ReadTs(scanned);
    // An empty scan would leave nothing to look for, and the test would pass without checking a
    // key.
    QVERIFY2(!code.isEmpty(), out.constData());
    const QString i18n = TOVIMAR_SOURCE_DIR "/resources/i18n/";
    const auto english = ReadTs(i18n + "English.ts");
    const auto farsi = ReadTs(i18n + "Farsi.ts");
    QStringList missing;
    for (auto c = code.begin(); c != code.end(); ++c) {
      for (auto k = c.value().begin(); k != c.value().end(); ++k) {
        // For English the entry need only exist, even if it is unfinished.
        if (!english.value(c.key()).contains(k.key()))
          missing << "English " + c.key() + " \"" + k.key() + "\"";
        // For Farsi the entry must be translated: value() gives false both for a missing key and
        // for an unfinished one.
        if (!farsi.value(c.key()).value(k.key()))
          missing << "Farsi " + c.key() + " \"" + k.key() + "\"";
      }
    }
    // Missing keys are gathered first so that a single run names them all.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
  }

  void catalogueResources_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("direction");
    QTest::newRow("English") << "English"
                             << "ltr";
    QTest::newRow("Farsi") << "Farsi"
                           << "rtl";
    QTest::newRow("Kurdi") << "Kurdi"
                           << "rtl";
    // The word itself stands for no entry; the test below then expects an empty string, the case
    // in which the direction test lays Arabic out from right to left.
    QTest::newRow("Arabic") << "Arabic"
                            << "direction";
  }
  void catalogueResources() {
    QFETCH(QString, language);
    QFETCH(QString, direction);
    QTranslator t;
    QVERIFY(t.load(":/qm/" + language + ".qm"));
    // QTranslator gives a null string for a key it does not have, not the key itself as
    // QCoreApplication::translate does.
    QCOMPARE(t.translate("QObject", "direction"), direction == "direction" ? QString() : direction);
    const auto entries = ReadTs(TOVIMAR_SOURCE_DIR "/resources/i18n/" + language + ".ts");
    // Farsi alone must be complete; the other catalogues may have untranslated entries.
    if (language == "Farsi") {
      for (auto c = entries.begin(); c != entries.end(); ++c)
        for (auto k = c.value().begin(); k != c.value().end(); ++k)
          QVERIFY2(k.value(), qPrintable("untranslated: " + c.key() + " " + k.key()));
    }
  }
};

int main(int argc, char* argv[]) {
  // Must stay first: a child started by endSignals is the program itself and must not set up the
  // test environment or a second application object.
  if (qEnvironmentVariableIsSet(ProgramVariable)) QuickExit(ProgramChild(argc, argv));
  TestEnv env;
  Startup::Before();
  QApplication app(argc, argv);
  // Set before any case runs, since NewHome counts on this name for the library's folder.
  QApplication::setApplicationName(QStringLiteral("Tovimar"));  // names the data folder
  // Declared after the application, so it is destroyed first, while the application still exists.
  TestApp test;
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_app.moc"
