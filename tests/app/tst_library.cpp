// The library under faults, on real parts: the library file on a small tmpfs of the test's
// own that fills up or turns read-only while a playback position, an upload record or a
// course's synchronisation answer is written (the player goes on, says so, and leaves no
// half-written row), and a player process killed (SIGKILL) in the middle of writing a
// synchronisation answer or an exam result, after which the next start finds the library
// sound and the result still queued. The reference server answers over TLS on loopback.
//
// The tmpfs needs root: the program then moves into a mount namespace of its own, so the
// mount ends with it whatever happens. Without root the disk-full cases skip (and fail
// under TOVIMAR_TEST_STRICT=1); read-only then uses the permission bits.
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <csignal>
#include <functional>
#include <memory>

#include "core/Session.h"
#include "courses/WContent.h"
#include "player/Decoder.h"
#include "player/Player.h"
#include "player/WMain.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestServer.h"
#include "tests/ui/tst_window_fixture.h"
#include "ui/WDialog.h"
#include "ui/WSide.h"
#include "ui/Win.h"
#include "views/BLoad.h"
#include "views/MExam.h"

namespace {

constexpr int Wait = 30000;  // ms; generous for a loaded machine
const QString Publisher = QStringLiteral("5f1a0c3e9b7d24a6c8e0f213");
const QByteArray Lid = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabac");
const QByteArray Cid = QByteArray::fromHex("c1c2c3c4c5c6c7c8c9cacbcc");
const QByteArray AccessKey = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QString ExamId = QStringLiteral("e1e1e1e1e1e1e1e1e1e1e1e1");
const QString QuestionId = QStringLiteral("a0a1a2a3a4a5a6a7a8a9aaab");
// What the library holds before the course is synchronised, and the licence's user data.
const QString OldInfo = QStringLiteral("{\"name\":\"Old\"}");
const QByteArray OldUser = "{\"exams\":[]}";

TestEnv* env = nullptr;
TestServer* server = nullptr;
bool ownFileSystem = false;  // the data folder is a tmpfs of this process

QString Hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

// The course as the server holds it: a newer description, long enough that storing it
// takes several pages, and the licence with a passed exam.
QString WritePublisher() {
  const QString dir = env->Scratch() + QStringLiteral("/pub");
  QDir().mkpath(dir + QStringLiteral("/img"));
  QJsonArray data;
  for (int i = 0; i < 30; ++i)
    data.append(QJsonObject{{"type", "seg"},
                            {"stat", 1},
                            {"name", QStringLiteral("Part %1").arg(i)},
                            {"desc", QString(400, QLatin1Char('a' + i % 26))}});
  const QJsonObject course{{"cid", Hex(Cid)},
                           {"sync", 256},
                           {"info", QJsonObject{{"name", "New"}, {"desc", ""}, {"img", ""}}},
                           {"data", data}};
  const QJsonObject licence{{"lid", Hex(Lid)},
                            {"access", Hex(AccessKey)},
                            {"code", "TEST-LIBRARY-1"},
                            {"info", QJsonObject{{"name", "Licence"}}},
                            {"data", QJsonObject{{"exams", QJsonArray{ExamId}}}},
                            {"courses", QJsonArray{Hex(Cid)}}};
  TestServer::WritePublisherJson(dir, Publisher, QJsonArray{licence}, QJsonArray{course});
  return dir;
}

// The course folder: in the scratch folder, or for the child beside its library.
QString CourseDir() {
  return (env ? env->Scratch() : QFile::decodeName(qgetenv("XDG_DATA_HOME"))) +
         QStringLiteral("/course");
}

// The library as an activation leaves it: the licence and its course, never synchronised.
bool Seed(QSqlDatabase db = QSqlDatabase::database()) {
  QSqlQuery q(db);
  bool ok = q.exec(QStringLiteral("DELETE FROM licenses")) &&
            q.exec(QStringLiteral("DELETE FROM courses")) &&
            q.exec(QStringLiteral("DELETE FROM uploads")) &&
            q.exec(QStringLiteral("DELETE FROM metas"));
  q.prepare(QStringLiteral("INSERT INTO licenses (lid, user, info, access) VALUES (?, ?, ?, ?)"));
  q.addBindValue(Lid);
  q.addBindValue(OldUser);
  q.addBindValue(QStringLiteral("{\"name\":\"stored\"}"));
  q.addBindValue(AccessKey);
  ok = ok && q.exec();
  q.prepare(
      QStringLiteral("INSERT INTO courses (lid, cid, info, data, path, sync) "
                     "VALUES (?, ?, ?, '[]', ?, 1)"));
  q.addBindValue(Lid);
  q.addBindValue(Cid);
  q.addBindValue(OldInfo);
  q.addBindValue(CourseDir());
  return ok && q.exec();
}

// The course row and its licence row, whole, as text.
QString Rows(QSqlDatabase db = QSqlDatabase::database()) {
  QSqlQuery q(db);
  q.prepare(
      QStringLiteral("SELECT c.info, c.data, c.sync, l.user, l.info FROM courses AS c JOIN "
                     "licenses AS l ON c.lid = l.lid WHERE c.lid = ? AND c.cid = ?"));
  q.addBindValue(Lid);
  q.addBindValue(Cid);
  if (!q.exec() || !q.next()) return QStringLiteral("(none)");
  QStringList parts;
  for (int i = 0; i < 5; ++i) parts << QString::fromUtf8(q.value(i).toByteArray());
  return parts.join(QStringLiteral(" | "));
}

QStringList Column(const QString& sql, QSqlDatabase db = QSqlDatabase::database()) {
  QSqlQuery q(db);
  if (!q.exec(sql)) return {QStringLiteral("error: ") + q.lastError().text()};
  QStringList out;
  while (q.next()) out << QString::fromUtf8(q.value(0).toByteArray());
  return out;
}

// An exam result record as MExam makes it: the exam, one right answer, the question and
// its option 0.
QByteArray ResultRecord() {
  return QByteArray::fromHex(ExamId.toLatin1()) + QByteArray(1, 1) +
         QByteArray::fromHex(QuestionId.toLatin1()) + QByteArray(1, 0);
}
QByteArray QueuedResult() {
  return QByteArray(1, char(111)) + QByteArray(1, 2) + Lid + Cid + ResultRecord();
}

// The one exam of the course: a question, passed with its first option.
QJsonObject ExamEntry() {
  return QJsonObject{
      {"_id", ExamId},
      {"type", "exm"},
      {"name", "Check"},
      {"stat", 1},
      {"exam", QJsonObject{{"mark", 50}}},
      {"items", QJsonArray{QJsonObject{
                    {"_id", QuestionId}, {"desc", "?"}, {"opts", QJsonArray{"yes", "no"}}}}}};
}

// Faults of the library's file system, for as long as the object lives.
class Fault {
 public:
  enum Kind { Full, ReadOnly };
  Fault(Kind kind, const QString& folder) : kind(kind), folder(folder) {
    if (kind == Full) {
      // Every page of the tmpfs taken, down to the last one.
      const QByteArray name = QFile::encodeName(folder + QStringLiteral("/filler"));
      const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0) return;
      const QByteArray chunk(1 << 16, 'f');
      for (int size : {1 << 16, 4096, 1})
        while (::write(fd, chunk.constData(), size_t(size)) > 0) {
        }
      const bool full = errno == ENOSPC;
      ::close(fd);
      struct statvfs fs;
      active =
          full && ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_bavail == 0;
    } else {
      active = true;
      for (const QString& path : Paths()) active = Set(path, true) && active;
    }
  }
  ~Fault() {
    if (kind == Full)
      QFile::remove(folder + QStringLiteral("/filler"));
    else
      for (const QString& path : Paths()) Set(path, false);
  }
  bool active = false;

 private:
  QStringList Paths() const { return {folder, folder + QStringLiteral("/qv5.db")}; }
  // Root writes whatever the permission bits say, so it gets the immutable flag instead.
  static bool Set(const QString& path, bool locked) {
    const QByteArray name = QFile::encodeName(path);
    if (::geteuid() != 0) {
      struct stat st;
      if (::stat(name.constData(), &st) != 0) return false;
      const mode_t write = S_IWUSR | S_IWGRP | S_IWOTH;
      return ::chmod(name.constData(), locked ? st.st_mode & ~write : st.st_mode | S_IWUSR) == 0;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = locked ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }

  Kind kind;
  QString folder;
};

// The child: a player process that kills itself (SIGKILL) at one write to its library file.
// SQLite's Unix layer lets a program replace the system calls it makes; the child counts
// the transactions (each creates the rollback journal) and the writes to the library in
// each, and dies right after the chosen write, with the journal still on disk.
namespace Kill {

int journal = 0, write = 0;    // die after the write-th library write of transaction journal
int journals = 0, writes = 0;  // counted since Arm
bool armed = false;
sqlite3_syscall_ptr realOpen = nullptr, realPwrite = nullptr;

bool Library(int fd) {
  char target[4096];
  const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
  const ssize_t n = ::readlink(link.constData(), target, sizeof target);
  return n > 0 && QByteArray(target, int(n)).endsWith("/qv5.db");
}

int Open(const char* path, int flags, int mode) {
  if (armed && (flags & O_CREAT) && QByteArray(path).endsWith("/qv5.db-journal")) {
    ++journals;
    writes = 0;
  }
  return reinterpret_cast<int (*)(const char*, int, int)>(realOpen)(path, flags, mode);
}

ssize_t Pwrite(int fd, const void* data, size_t size, off_t at) {
  const ssize_t done = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(realPwrite)(
      fd, data, size, at);
  if (armed && journals == journal && Library(fd) && ++writes == write) ::kill(::getpid(), SIGKILL);
  return done;
}

bool Install() {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs || vfs->iVersion < 3) return false;
  realOpen = vfs->xGetSystemCall(vfs, "open");
  realPwrite = vfs->xGetSystemCall(vfs, "pwrite64");
  return realOpen && realPwrite &&
         vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&Open)) ==
             SQLITE_OK &&
         vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&Pwrite)) ==
             SQLITE_OK;
}

}  // namespace Kill

// Runs the event loop until done() or the time is up.
bool Until(const std::function<bool()>& done, int ms = Wait) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(20);
  return done();
}

// The child's part: "sync" opens the course, whose answer is written; "exam" passes the
// exam, whose result is queued and recorded. Exit codes: 0 never happens (the child dies
// at the write), 3 the chosen write never came, 2 a set-up failure.
int Child(const QString& scenario) {
  if (!Kill::Install()) return 2;
  int argc = 1;
  char name[] = "tst_library";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  PrepareShell(app);
  if (!Seed()) return 2;
  auto win = std::make_unique<Win>();
  win->session->Select(Lid, Cid);
  win->session->SetFolder(QDir(CourseDir()));
  QDir().mkpath(CourseDir() + QStringLiteral("/data"));
  win->Upload(-2, ResultRecord(), true);  // a result queued before, waiting for the server

  if (scenario == QLatin1String("sync")) {
    Kill::armed = true;
    win->Course(Lid, Cid, false);
    Until([&] { return win->session->courseOpen() && win->side->isEnabled(); });
    QTest::qWait(500);
    return 3;
  }
  QSqlQuery().exec(QStringLiteral("DELETE FROM uploads"));
  win->session->SetUserData(QJsonObject{{"exams", QJsonArray()}});
  WExam exam(1, ExamEntry(), nullptr, nullptr, false, CourseDir() + QStringLiteral("/data"));
  win->Start(&exam);
  MExam* view = win->view->exam;
  emit view->start->Clicked();  // not online: begins at once
  if (!view->Running(&exam) || view->questions.size() != 1) return 2;
  view->questions[0]->group->button(0)->click();
  Kill::armed = true;
  emit view->end->Clicked();
  QTest::qWait(500);
  return 3;
}

}  // namespace

class TstLibrary : public QObject {
  Q_OBJECT

  std::unique_ptr<Win> win;
  QDir folder;
  QString clip;

  QString LibraryFolder() { return QFileInfo(Library::File()).absolutePath(); }

  // The open "DB Write." notice over the window: its text, or empty. The reset dialog
  // would be the wrong one here.
  QString Notice() {
    for (WDialog* d : win->findChildren<WDialog*>()) {
      if (!d->isVisible()) continue;
      const QStringList buttons = [d] {
        QStringList out;
        for (QPushButton* b : d->buttons->findChildren<QPushButton*>()) out << b->text();
        return out;
      }();
      return static_cast<QLabel*>(d->body)->text() + QStringLiteral(" [") +
             buttons.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return QString();
  }
  static QString WriteNotice() {
    return QStringLiteral("<div><div>") + QCoreApplication::translate("Win", "DB Write.") +
           QStringLiteral("</div>");
  }
  void CloseNotices() {
    for (WDialog* d : win->findChildren<WDialog*>()) d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A media item of the course with the clip as its complete local file.
  WMedia* Media() {
    QByteArray id(12, 0);
    for (char& c : id) c = char(QRandomGenerator::global()->bounded(256));
    const QJsonObject entry{{"_id", Hex(id)},
                            {"type", "vid"},
                            {"name", "Clip"},
                            {"time", 20000},
                            {"size", QJsonArray{QFileInfo(clip).size(), 0}},
                            {"cdn", QJsonArray{1, 0}}};
    auto* m = new WMedia(1, entry, nullptr, nullptr);
    m->setParent(win.get());
    m->hide();
    m->dir = folder;
    QFile::copy(Fixtures::Qorv(clip), folder.filePath(Hex(id) + QStringLiteral(".qorv")));
    return m;
  }
  // Plays the item at 4x until it reported second `at` (a viewing record is due).
  void Play(WMedia* m, int at) {
    win->rateSlider->setValue(35);
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= at, Wait);
  }
  static int Stored(const QByteArray& id) {
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT num FROM metas WHERE id = ? AND key = 0"));
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
  }
  static int ServerUploads(int kind) {
    int n = 0;
    for (const QJsonValue& v : server->Uploads()) n += v.toObject().value("kind").toInt() == kind;
    return n;
  }

 private slots:
  void initTestCase() {
    ClipSpec spec;
    spec.seconds = 20;  // played at 4x to 8 s: a viewing record is due
    clip = Fixtures::Clip(QStringLiteral("library-clip"), spec);
    QVERIFY(!clip.isEmpty());
  }
  void init() {
    QDir(CourseDir()).removeRecursively();
    QDir().mkpath(CourseDir() + QStringLiteral("/data"));
    folder = QDir(CourseDir());
    QVERIFY(Seed());
    CONFS->pratea = true;  // no rate notice in the way
    win = std::make_unique<Win>();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    win->session->Select(Lid, Cid);
    win->session->SetFolder(folder);
    win->decoder->SetFolder(folder);
    win->view->imageDir = QDir(folder.filePath(QStringLiteral("data")));
  }
  void cleanup() {
    win->Stop(false, false);
    QTRY_COMPARE_WITH_TIMEOUT(int(win->decoder->pending), 0, Wait);
    CloseNotices();
    win.reset();
  }

  // A full disk or a read-only library while the player writes: the notice (not the
  // reset), the library as it was, and the same write going through once the fault is gone.
  void unwritable_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("write");
    for (const auto& [kind, label] :
         {std::pair{int(Fault::Full), "disk full"}, std::pair{int(Fault::ReadOnly), "read-only"}})
      for (const char* write : {"position", "upload", "sync answer"})
        QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(label, write))) << kind << write;
  }
  void unwritable() {
    QFETCH(int, fault);
    QFETCH(QString, write);
    if (fault == Fault::Full && !ownFileSystem)
      TOVIMAR_SKIP("filling the library's disk needs root, for a tmpfs of the test's own");
    const QString rows = Rows();
    const QStringList uploads = Column(QStringLiteral("SELECT hex(body) FROM uploads"));
    WMedia* m = write == QLatin1String("position") ? Media() : nullptr;
    if (m) Play(m, 8);
    const int sent = ServerUploads(110);

    {
      Fault broken(Fault::Kind(fault), LibraryFolder());
      QVERIFY(broken.active);
      if (m) {
        win->Stop(false, false);
        QCOMPARE(Stored(m->id), -1);
        // The viewing record could not be queued; it still went to the server.
        QTRY_COMPARE_WITH_TIMEOUT(ServerUploads(110), sent + 1, Wait);
      } else if (write == QLatin1String("upload")) {
        win->Upload(-1, QByteArray(16, 'v'), true);
      } else {
        win->Course(Lid, Cid, false);
        QTRY_VERIFY_WITH_TIMEOUT(win->session->courseOpen() && win->side->isEnabled(), Wait);
        QCOMPARE(win->side->course->isVisible(), true);  // the answer is shown
      }
      QVERIFY2(Notice().startsWith(WriteNotice()), qPrintable(Notice()));
      QVERIFY2(Notice().endsWith(QStringLiteral(" [Close]")), qPrintable(Notice()));
      QCOMPARE(win->findChildren<WDialog*>().size(), 1);
      QCOMPARE(Rows(), rows);
      QCOMPARE(Column(QStringLiteral("SELECT hex(body) FROM uploads")), uploads);
    }
    QCOMPARE(Column(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    CloseNotices();

    // The fault gone, the same write is stored.
    if (m) {
      Play(m, 8);
      const int at = win->session->position();
      win->Stop(false, false);
      QVERIFY(Stored(m->id) >= at);
    } else if (write == QLatin1String("upload")) {
      win->Upload(-1, QByteArray(16, 'v'), true);
      QCOMPARE(Column(QStringLiteral("SELECT count(*) FROM uploads")).value(0),
               QString::number(uploads.size() + 1));
    } else {
      win->side->Leave();
      win->Course(Lid, Cid, false);
      QTRY_VERIFY_WITH_TIMEOUT(win->session->courseOpen() && win->side->isEnabled(), Wait);
      QCOMPARE(Column(QStringLiteral("SELECT sync FROM courses")), QStringList{"256"});
      QCOMPARE(Column(QStringLiteral("SELECT user FROM licenses")),
               QStringList{"{\"exams\":[\"" + ExamId + "\"]}"});
    }
    QVERIFY2(Notice().isEmpty(), qPrintable(Notice()));
  }

  // A player killed in the middle of a write: the next start's check finds the library
  // sound (so it is not set aside), the transaction that was cut is undone as a whole, and
  // queued exam results are still queued.
  void killed_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("journal");  // the transaction, counted from the arming
    QTest::addColumn<int>("write");    // the write to the library within it
    QTest::addColumn<bool>("answer");  // the sync answer is stored (course and licence)
    QTest::addColumn<bool>("queued");  // the exam result is queued
    QTest::addColumn<bool>("passed");  // the licence records the passed exam
    QTest::newRow("sync answer, first write") << "sync" << 1 << 1 << false << true << false;
    QTest::newRow("sync answer, third write") << "sync" << 1 << 3 << false << true << false;
    QTest::newRow("sync answer, the write after it") << "sync" << 2 << 1 << true << true << true;
    QTest::newRow("exam result, its upload row") << "exam" << 1 << 1 << false << false << false;
    QTest::newRow("exam result, the licence row") << "exam" << 2 << 1 << false << true << false;
  }
  void killed() {
    QFETCH(QString, scenario);
    QFETCH(int, journal);
    QFETCH(int, write);
    QFETCH(bool, answer);
    QFETCH(bool, queued);
    QFETCH(bool, passed);
    const QString home = env->Scratch() + QStringLiteral("/killed");
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--child"), scenario, QString::number(journal), QString::number(write)});
    QVERIFY(child.waitForStarted());
    const bool ended = child.waitForFinished(120000);
    if (!ended) child.kill();
    const QByteArray output = child.readAll();
    QVERIFY2(ended, output.constData());
    QVERIFY2(child.exitStatus() == QProcess::CrashExit && child.exitCode() == SIGKILL,
             qPrintable(QStringLiteral("exit %1: ").arg(child.exitCode()) + output));

    const QString file = home + QStringLiteral("/Tovimar/qv5.db");
    QVERIFY(QFile::exists(file + QStringLiteral("-journal")));  // killed inside a transaction
    // The next start: the check rolls the cut transaction back and finds the file sound.
    QVERIFY(!Library::Damaged(file));
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
    QVERIFY(QDir(home + QStringLiteral("/Tovimar")).entryList({"qv5-damaged@*"}).isEmpty());
    {
      QSqlDatabase db =
          QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("after"));
      db.setDatabaseName(file);
      QVERIFY(db.open());
      QCOMPARE(Column(QStringLiteral("PRAGMA integrity_check"), db), QStringList{"ok"});
      const QStringList course = Column(QStringLiteral("SELECT info || sync FROM courses"), db);
      const QStringList user = Column(QStringLiteral("SELECT user FROM licenses"), db);
      // Course and licence come from the same side of the answer.
      const QString newInfo = QStringLiteral("{\"desc\":\"\",\"img\":\"\",\"name\":\"New\"}256");
      QCOMPARE(course, QStringList{answer ? newInfo : QString(OldInfo + "1")});
      const QString newUser = "{\"exams\":[\"" + ExamId + "\"]}";
      QCOMPARE(user, QStringList{passed ? newUser : QString::fromLatin1(OldUser)});
      QCOMPARE(Column(QStringLiteral("SELECT hex(body) FROM uploads"), db),
               queued ? QStringList{QString::fromLatin1(QueuedResult().toHex().toUpper())}
                      : QStringList());
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("after"));
  }
};

int main(int argc, char* argv[]) {
  if (argc >= 5 && qstrcmp(argv[1], "--child") == 0) {
    Kill::journal = QByteArray(argv[3]).toInt();
    Kill::write = QByteArray(argv[4]).toInt();
    return Child(QString::fromLatin1(argv[2]));
  }
  // A mount namespace of the program's own, taken while it has one thread, so that its
  // tmpfs goes away with it.
  const bool unshared = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  TestEnv testEnv;
  env = &testEnv;
  const QByteArray data = QFile::encodeName(testEnv.DataHome());
  ownFileSystem = unshared && ::mount("tmpfs", data.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                                      "size=4m,mode=0755") == 0;
  PrivateBus bus;
  TestServer testServer;
  server = &testServer;
  QApplication app(argc, argv);
  QTranslator english;
  if (!ServeAndPrepare(app, testServer, WritePublisher(), Publisher,
                       testEnv.Scratch() + QStringLiteral("/server.db"), english))
    return 1;
  TstLibrary test;
  const int result = QTest::qExec(&test, argc, argv);
  QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
  if (ownFileSystem) ::umount2(data.constData(), MNT_DETACH);
  return testEnv.Finish(result);
}

#include "tst_library.moc"
