// The scale benchmark. Makes libraries of many courses with one big course (generated
// names and descriptions, no media, progress stored for most items and a summary for every
// course; every other course has 100 items, as if opened before)
// and measures on an X display (Xvfb): opening the big
// course offline (from the offline decision and from the click until the course pane is
// painted, and the resident memory the opening adds), searching in it (from the search
// timer to the repaint), building and scrolling a course list of 500 courses, and
// launching the program until its window is mapped, and reading and drawing the big
// course's progress. Each figure is printed beside its
// goal. The in-window figures are taken in child processes of this program that start
// the player's own start-up and window; the launch is the real program, watched through X.
//
// Usage: tovimar-scale [--program PATH] [--launches N] [--shots DIR] [--only open|list|launch]
//        tovimar-scale --libraries DIR   (only makes the libraries, kept under DIR)
//        tovimar-scale --child open SHOTS [QUERY]   (with XDG_DATA_HOME and the hosts set:
//        opens the first course of that library and saves the shots, searching QUERY)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/Build.h"
#include "app/Library.h"
#include "app/Startup.h"
#include "courses/Progress.h"
#include "courses/SCourse.h"
#include "courses/SCourses.h"
#include "courses/WContent.h"
#include "courses/WCourse.h"
#include "ui/BButton.h"
#include "ui/WSide.h"
#include "ui/Win.h"

namespace {

// The goals, milliseconds and MB.
constexpr double OpenGoal = 100;    // the pane painted after the answer
constexpr double MemoryGoal = 15;   // MB added by opening the big course
constexpr double SearchGoal = 30;   // search timer to repaint
constexpr double ListGoal = 50;     // course list of 500 built
constexpr double FrameGoal = 16.7;  // 60 frames a second
constexpr double LaunchGoal = 250;  // launch to window mapped, 300 courses
constexpr int ScrollStep = 60;      // pixels per frame: a wheel notch of the pane
constexpr int ListCourses = 500;
constexpr int SettleMs = 500;                   // idle time before memory and timings are read
constexpr const char* Offline = "127.0.0.1:1";  // refused at once: the course opens offline
// Milliseconds: the progress of the big course read and drawn.
constexpr double ProgressGoal = 20;

const QByteArray Lid = QByteArray::fromHex("5ca1e0000000000000000001");
const QByteArray Access = QByteArray::fromHex("5ca1e00000000000000000000000aaaa");

// The courses of a library beside the big one: items, segments.
constexpr int OtherItems = 100, OtherSegments = 5;

// A library to make: courses in the list; the first is the big one, with items in segments.
struct Shape {
  QString name;
  int courses;
  int items;
  int segments;
};

const char* const Words[] = {
    "signal", "window",  "matrix",   "garden",  "harbour", "lantern", "motion",  "canvas",
    "rhythm", "circuit", "meadow",   "anchor",  "compass", "glacier", "pattern", "orbit",
    "thread", "vector",  "symphony", "quarry",  "timber",  "beacon",  "crystal", "delta",
    "ember",  "fabric",  "gradient", "horizon", "island",  "journey", "kernel",  "ledger"};

QString Phrase(QRandomGenerator& g, int words) {
  QStringList out;
  for (int i = 0; i < words; ++i) out << QLatin1String(Words[g.bounded(int(std::size(Words)))]);
  return out.join(QLatin1Char(' '));
}

QByteArray Id(int kind, int n) {
  QByteArray id(12, 0);
  id[0] = char(kind);
  for (int i = 0; i < 4; ++i) id[11 - i] = char((n >> (8 * i)) & 0xff);
  return id;
}

// The big course: items numbered "Lesson n", mostly videos, with audio, texts, files and
// exams between them; the last item of every fourth segment is a prerequisite exam.
QJsonArray BigCourse(int items, int segments, QRandomGenerator& g) {
  QJsonArray data;
  const int per = std::max(1, items / std::max(1, segments));
  int n = 0;
  for (int s = 0; s < segments; ++s) {
    data.append(
        QJsonObject{{"type", "seg"},
                    {"stat", 1},
                    {"name", QStringLiteral("Part %1: %2").arg(s + 1).arg(Phrase(g, 3))},
                    {"desc", QStringLiteral("<p>In this part: %1.</p>").arg(Phrase(g, 12))}});
    const int count = s == segments - 1 ? items - n : per;
    for (int i = 0; i < count; ++i, ++n) {
      QJsonObject e{{"stat", 1},
                    {"_id", QString::fromLatin1(Id(1, n).toHex())},
                    {"name", QStringLiteral("Lesson %1: %2").arg(n + 1).arg(Phrase(g, 4))},
                    {"desc", QStringLiteral("<p>%1 <b>%2</b> %3.</p>")
                                 .arg(Phrase(g, 10), Phrase(g, 1), Phrase(g, 14))}};
      if (i == count - 1 && s % 4 == 3) {
        e.insert("type", "exm");
        e.insert("exam", QJsonObject{{"time", 20}, {"mark", 60}, {"wait", 10}, {"preq", 1}});
        e.insert("items", QJsonArray{QJsonObject{{"q", "?"}}});
      } else if (i % 25 == 24) {
        e.insert("type", "exm");
        e.insert("exam", QJsonObject{{"time", 10}, {"mark", 50}, {"wait", 5}});
        e.insert("items", QJsonArray{QJsonObject{{"q", "?"}}});
      } else if (i % 10 == 9) {
        e.insert("type", i % 20 == 19 ? "dls" : "txt");
        e.insert("time", 5);
        e.insert("text", QStringLiteral("<p>%1</p>").arg(Phrase(g, 60)));
      } else {
        e.insert("type", i % 7 == 6 ? "aud" : "vid");
        e.insert("time", 60000 + g.bounded(1200000));
        e.insert("size", QJsonArray{20000000 + g.bounded(100000000), 5000000});
        e.insert("cdn", QJsonArray{1, 1});
        e.insert("items", QJsonArray{QJsonObject{{"name", "Start"}, {"time", 0}},
                                     QJsonObject{{"name", Phrase(g, 2)}, {"time", 30}}});
      }
      data.append(e);
    }
  }
  return data;
}

// Makes the library of a shape under home (as XDG_DATA_HOME); returns the big course's id.
QByteArray Make(const QString& home, const Shape& shape) {
  qputenv("XDG_DATA_HOME", home.toLocal8Bit());
  if (!Library::Open()) qFatal("cannot make the library in %s", qPrintable(home));
  Library::Prepare();
  QRandomGenerator g(19);
  QSqlQuery q;
  q.exec(QStringLiteral("REPLACE INTO configs (key, val) VALUES ('plang', 'English')"));
  q.prepare(QStringLiteral("INSERT INTO licenses (lid, user, info, access) VALUES (?, ?, ?, ?)"));
  q.addBindValue(Lid);
  q.addBindValue(QByteArray("{}"));
  q.addBindValue(QStringLiteral("{}"));
  q.addBindValue(Access);
  q.exec();
  QSqlDatabase::database().transaction();
  for (int c = 0; c < shape.courses; ++c) {
    const QByteArray cid = Id(2, c);
    const QJsonObject info{{"name", QStringLiteral("Course %1: %2").arg(c + 1).arg(Phrase(g, 3))},
                           {"desc", QStringLiteral("<p>%1 <b>%2</b>. %3.</p>")
                                        .arg(Phrase(g, 16), Phrase(g, 2), Phrase(g, 18))},
                           {"img", "course.png"}};
    q.prepare(
        QStringLiteral("INSERT INTO courses (lid, cid, info, data, path, sync, last) VALUES "
                       "(?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(Lid);
    q.addBindValue(cid);
    q.addBindValue(QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact)));
    // Every course has been opened before: its description is stored with it.
    q.addBindValue(QJsonDocument(c == 0 ? BigCourse(shape.items, shape.segments, g)
                                        : BigCourse(OtherItems, OtherSegments, g))
                       .toJson(QJsonDocument::Compact));
    q.addBindValue(QString(home + QStringLiteral("/courses/") + QString::fromLatin1(cid.toHex())));
    q.addBindValue(c == 0 ? 1 : 0);
    q.addBindValue(qint64(shape.courses - c));  // the big course is the first row
    q.exec();
    // Progress: the big course's items part watched, watched or done; a summary per course.
    Progress::Summary summary;
    summary.of = c == 0 ? shape.items : OtherItems;
    summary.done = summary.of / 3;
    summary.last = Id(1, 3);
    summary.number = 4;
    summary.name = QStringLiteral("Lesson 4: ") + Phrase(g, 4);
    summary.at = 41;
    Progress::Store(Lid, cid, summary);
  }
  QSqlQuery p;
  p.prepare(QStringLiteral("INSERT INTO metas (id, key, num, buf) VALUES (?, ?, ?, ?)"));
  for (int n = 0; n < shape.items; ++n) {
    if (n % 4 == 3) continue;  // not started
    const int units = 12 + g.bounded(200);
    p.addBindValue(Id(1, n));
    p.addBindValue(Progress::ItemKey);
    p.addBindValue(n % 4 == 0 ? Progress::Done : 0);
    p.addBindValue(Progress::Encode(
        Progress::Union({}, {{0, units / 3}, {units / 2, units / 2 + g.bounded(units / 2)}})));
    p.exec();
  }
  QSqlDatabase::database().commit();
  QSqlDatabase::database().close();
  return Id(2, 0);
}

double ResidentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> f = statm.readAll().split(' ');
  return f.size() > 1 ? f[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

double Ms(qint64 ns) { return double(ns) / 1e6; }

// CPU time of the calling thread, nanoseconds: beside the wall times, what the same work
// takes on a machine that other programs leave alone.
qint64 Cpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Watches paints of a widget and its descendants: the first one's time, and the time the
// event loop comes back after it (the frame flushed).
class Paints : public QObject {
 public:
  explicit Paints(const QElapsedTimer& c) : clock(c) { qApp->installEventFilter(this); }
  void Watch(QWidget* w) {
    root = w;
    first = done = doneCpu = -1;
  }
  // Runs the event loop until the paint is done; QTest's waits sleep between turns.
  bool Wait(int ms = 30000) {
    QElapsedTimer waited;
    waited.start();
    QTimer tick;  // wakes the loop now and then, should nothing else
    tick.start(50);
    while (done < 0 && waited.elapsed() < ms)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done >= 0;
  }

  QWidget* root = nullptr;
  qint64 first = -1, done = -1;  // wall clock
  qint64 doneCpu = -1;           // the main thread's CPU clock

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && root && first < 0 && o->isWidgetType() &&
        (o == root || root->isAncestorOf(static_cast<QWidget*>(o)))) {
      first = clock.nsecsElapsed();
      QTimer::singleShot(0, this, [this] {
        done = clock.nsecsElapsed();
        doneCpu = Cpu();
      });
    }
    return false;
  }

 private:
  const QElapsedTimer& clock;
};

void Settle() { QTest::qWait(SettleMs); }

void Print(const QByteArray& key, double value) {
  std::printf("%s %.2f\n", key.constData(), value);
}

void Shot(const QString& dir, Win& win, const QString& name) {
  if (dir.isEmpty()) return;
  QApplication::processEvents();
  win.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The search field as the user drives it: an edit, then the delay's timer fires at once.
// Milliseconds until the repaint, and the main thread's CPU time in cpu.
double Search(SCourse* pane, Paints& paints, const QElapsedTimer& clock, const QString& text,
              double* cpu = nullptr) {
  pane->searchEdit->setText(text);
  emit pane->searchEdit->textEdited(text);
  QApplication::processEvents();
  paints.Watch(pane->scroll);
  const qint64 start = clock.nsecsElapsed(), startCpu = Cpu();
  pane->timer->start(0);
  if (!paints.Wait()) return -1;
  if (cpu) *cpu = Ms(paints.doneCpu - startCpu);
  return Ms(paints.done - start);
}

// In a child: the player's start-up and window, then one course opened or the list built.
int Child(int argc, char* argv[]) {
  QElapsedTimer clock;
  clock.start();
  const QString phase = QString::fromLatin1(argv[2]);
  const QString shots = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  // The query of the "searched" shots: a word of many names in the generated course.
  const QString query = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("signal");
  Startup::Before();
  QApplication app(argc, argv);
  const qint64 appMade = clock.nsecsElapsed();
  Startup startup;
  if (startup.Run() >= 0) return 1;
  const qint64 started = clock.nsecsElapsed();
  Build::InstallCa();
  Win win;
  const qint64 built = clock.nsecsElapsed();
  if (!QTest::qWaitForWindowExposed(&win)) return 1;
  Print("startup_app_ms", Ms(appMade));
  Print("startup_run_ms", Ms(started - appMade));
  Print("startup_win_ms", Ms(built - started));
  Print("startup_exposed_ms", Ms(clock.nsecsElapsed()));
  Settle();
  Paints paints(clock);

  if (phase == QLatin1String("list")) {
    SCourses* list = win.side->courses;
    paints.Watch(list);
    const qint64 start = clock.nsecsElapsed(), startCpu = Cpu();
    win.side->Home();
    Print("list_built_ms", Ms(clock.nsecsElapsed() - start));
    Print("list_built_cpu_ms", Ms(Cpu() - startCpu));
    if (!paints.Wait()) return 1;
    Print("list_painted_ms", Ms(paints.done - start));
    Print("list_painted_cpu_ms", Ms(paints.doneCpu - startCpu));
    Shot(shots, win, QStringLiteral("list"));
    // Scrolling at once (rows may still be in the making), then again through the whole
    // list once every row is there.
    QScrollBar* bar = list->scroll->verticalScrollBar();
    auto rows = [list] { return list->content->findChildren<WCourse*>().size(); };
    for (const char* pass : {"scroll_early", "scroll_all"}) {
      if (qstrcmp(pass, "scroll_all") == 0) {
        if (!QTest::qWaitFor([&] { return rows() == ListCourses; }, 120000)) return 1;
        bar->setValue(0);
        Settle();
      }
      std::vector<double> frames, cpus;
      for (int v = ScrollStep; v <= bar->maximum(); v += ScrollStep) {
        const qint64 t = clock.nsecsElapsed(), c = Cpu();
        bar->setValue(v);
        QApplication::processEvents();
        frames.push_back(Ms(clock.nsecsElapsed() - t));
        cpus.push_back(Ms(Cpu() - c));
      }
      std::sort(frames.begin(), frames.end());
      std::sort(cpus.begin(), cpus.end());
      if (frames.empty()) return 1;
      const QByteArray key(pass);
      Print(key + "_frames", double(frames.size()));
      Print(key + "_p50_ms", frames[frames.size() / 2]);
      Print(key + "_p95_ms", frames[frames.size() * 95 / 100]);
      Print(key + "_p95_cpu_ms", cpus[cpus.size() * 95 / 100]);
      Print(key + "_max_ms", frames.back());
    }
    Print("list_rows", rows());
    Shot(shots, win, QStringLiteral("list-end"));
    return 0;
  }

  // Opening the first course of the list, offline.
  SCourse* pane = win.side->course;
  WCourse* row = nullptr;
  const QList<WCourse*> rows = win.side->courses->content->findChildren<WCourse*>();
  for (WCourse* r : rows)
    if (r->cid == Id(2, 0)) row = r;
  if (!row && !rows.isEmpty()) row = rows.first();  // a library of its own: its first course
  if (!row) return 1;
  qint64 answered = -1, answeredCpu = -1;
  QObject::connect(win.net, &QNetworkAccessManager::finished, &win, [&] {
    answered = clock.nsecsElapsed();
    answeredCpu = Cpu();
  });
  const double before = ResidentMb();
  paints.Watch(pane);
  const qint64 click = clock.nsecsElapsed();
  QTest::mouseClick(row, Qt::LeftButton);
  if (!paints.Wait() || answered < 0) return 1;
  Print("open_answer_to_paint_ms", Ms(paints.done - answered));
  Print("open_answer_to_paint_cpu_ms", Ms(paints.doneCpu - answeredCpu));
  Print("open_click_to_paint_ms", Ms(paints.done - click));
  Settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Print("open_rss_before_mb", before);
  Print("open_rss_added_mb", ResidentMb() - before);
  Shot(shots, win, QStringLiteral("collapsed"));

  // The progress of every item read again with one statement, given to the items made, and
  // the pane repainted with it.
  {
    const qint64 start = clock.nsecsElapsed(), startCpu = Cpu();
    Progress::Load(pane->model);
    const qint64 read = clock.nsecsElapsed(), readCpu = Cpu();
    pane->Progressed();
    pane->repaint();
    Print("progress_read_ms", Ms(read - start));
    Print("progress_read_cpu_ms", Ms(readCpu - startCpu));
    Print("progress_drawn_ms", Ms(clock.nsecsElapsed() - start));
    Print("progress_drawn_cpu_ms", Ms(Cpu() - startCpu));
  }

  // Searches over the collapsed course: every item, a few, none, and back to all.
  QTest::mouseClick(pane->searchButton, Qt::LeftButton);
  const QStringList queries{QStringLiteral("lesson"), QStringLiteral("lesson 1234"),
                            QStringLiteral("signal window"), QStringLiteral("zzz"), QString()};
  double worst = 0, worstCpu = 0;
  for (const QString& query : queries) {
    double cpu = 0;
    const double ms = Search(pane, paints, clock, query, &cpu);
    if (ms < 0) return 1;
    worst = std::max(worst, ms);
    worstCpu = std::max(worstCpu, cpu);
  }
  Print("search_max_ms", worst);
  Print("search_max_cpu_ms", worstCpu);

  QList<WSegment*> segments;
  for (QObject* o : pane->content->children())
    if (auto* s = qobject_cast<WSegment*>(o)) segments << s;
  // Opening a segment of 50 items by its head, until it is painted; the segment of the
  // last item played (opened with the course) closed again first.
  if (segments.size() > 3) {
    Search(pane, paints, clock, QString());
    for (WSegment* s : segments)
      if (s->expanded) QTest::mouseClick(s->head, Qt::LeftButton);
    pane->scroll->verticalScrollBar()->setValue(0);
    Settle();
    paints.Watch(segments[3]);
    const qint64 start = clock.nsecsElapsed(), startCpu = Cpu();
    QTest::mouseClick(segments[3]->head, Qt::LeftButton);
    if (!paints.Wait()) return 1;
    Print("expand_ms", Ms(paints.done - start));
    Print("expand_cpu_ms", Ms(paints.doneCpu - startCpu));
    Settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Print("expand_rss_added_mb", ResidentMb() - before);
    QTest::mouseClick(segments[3]->head, Qt::LeftButton);
  }

  // What the user sees: segments opened by their heads, a search, an item marked.
  if (!shots.isEmpty() && segments.size() > 2) {
    QTest::mouseClick(segments[0]->head, Qt::LeftButton);
    QTest::mouseClick(segments[1]->head, Qt::LeftButton);
    Shot(shots, win, QStringLiteral("expanded"));
    // Searching while two segments are open: a word of many names, then one name.
    const double open = Search(pane, paints, clock, query);
    Print("search_expanded_ms", open);
    Shot(shots, win, QStringLiteral("searched"));
    Search(pane, paints, clock, QStringLiteral("lesson 1234"));
    Shot(shots, win, QStringLiteral("searched-one"));
    for (WSegment* s : segments)
      if (!s->isHidden() && !s->expanded) QTest::mouseClick(s->head, Qt::LeftButton);
    Shot(shots, win, QStringLiteral("searched-one-expanded"));
    Search(pane, paints, clock, QString());
    QTest::mouseClick(segments.last()->head, Qt::LeftButton);
    pane->scroll->verticalScrollBar()->setValue(pane->scroll->verticalScrollBar()->maximum());
    Shot(shots, win, QStringLiteral("expanded-end"));
  }
  return 0;
}

// Runs a child phase on a library; its figures by name.
QMap<QString, double> RunChild(const QString& home, const QString& phase, const QString& shots) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), home);
  env.insert(QStringLiteral("TOVIMAR_COURSE_HOST"), QLatin1String(Offline));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QStringList args{QStringLiteral("--child"), phase};
  if (!shots.isEmpty()) args << shots;
  p.start(QCoreApplication::applicationFilePath(), args);
  QMap<QString, double> out;
  if (!p.waitForFinished(300000) || p.exitCode() != 0) {
    std::fprintf(stderr, "the %s phase failed on %s\n", qPrintable(phase), qPrintable(home));
    return out;
  }
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> f = line.split(' ');
    if (f.size() == 2) out.insert(QString::fromLatin1(f[0]), f[1].toDouble());
  }
  return out;
}

// CPU time of every thread of a process so far, milliseconds.
double ProcessCpu(pid_t pid) {
  double ns = 0;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks.filePath(id + QStringLiteral("/schedstat")));
    if (stat.open(QIODevice::ReadOnly)) ns += stat.readAll().split(' ').value(0).toDouble();
  }
  return ns / 1e6;
}

// A launch: milliseconds from starting the program until X maps its window (-1 when it
// does not), and the CPU time the program had used by then.
struct Started {
  double mapped = -1;
  double cpu = -1;
};

Started Launch(const QString& program, const QString& home) {
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) return {};
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x);

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), home);
  env.insert(QStringLiteral("TOVIMAR_COURSE_HOST"), QLatin1String(Offline));
  std::vector<QByteArray> store;
  for (const QString& e : env.toStringList()) store.push_back(e.toLocal8Bit());
  std::vector<char*> envp;
  for (QByteArray& e : store) envp.push_back(e.data());
  envp.push_back(nullptr);
  QByteArray path = program.toLocal8Bit();
  char* argv[] = {path.data(), nullptr};

  QElapsedTimer clock;
  clock.start();
  pid_t pid = 0;
  if (posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, envp.data()) != 0) {
    xcb_disconnect(x);
    return {};
  }
  double mapped = -1, cpu = -1;
  pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
  while (mapped < 0 && clock.elapsed() < 30000) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
      if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
          !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect) {
        mapped = Ms(clock.nsecsElapsed());
        cpu = ProcessCpu(pid);
      }
      free(e);
      if (mapped >= 0) break;
    }
    if (mapped < 0) poll(&fd, 1, 100);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  xcb_disconnect(x);
  return {mapped, cpu};
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A figure beside its goal; cpu (when not negative): the CPU time the same took.
void Line(const char* what, double value, const char* unit, double goal, double cpu = -1) {
  std::printf("  %-52s %8.1f %-3s goal <= %-6.1f %-6s", what, value, unit, goal,
              value < 0       ? "FAILED"
              : value <= goal ? "met"
                              : "MISSED");
  if (cpu >= 0) std::printf("  (CPU %.1f %s)", cpu, unit);
  std::printf("\n");
}

void Note(const char* what, double value, const char* unit, double cpu = -1) {
  std::printf("  %-52s %8.1f %s", what, value, unit);
  if (cpu >= 0) std::printf("  (CPU %.1f %s)", cpu, unit);
  std::printf("\n");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 2 && qstrcmp(argv[1], "--child") == 0) return Child(argc, argv);
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Tovimar"));
  QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/tovimar");
  QString shots, keep, only;
  int launches = 5;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--program"))
      program = args[++i];
    else if (args[i] == QLatin1String("--launches"))
      launches = args[++i].toInt();
    else if (args[i] == QLatin1String("--shots"))
      shots = QFileInfo(args[++i]).absoluteFilePath();
    else if (args[i] == QLatin1String("--libraries"))
      keep = QFileInfo(args[++i]).absoluteFilePath();
    else if (args[i] == QLatin1String("--only"))
      only = args[++i];
  }
  if (!shots.isEmpty()) QDir().mkpath(shots);
  QTemporaryDir tmp(keep.isEmpty() ? QDir::tempPath() + QStringLiteral("/tovimar-scale")
                                   : keep + QStringLiteral("/libraries"));
  const Shape shapes[] = {{QStringLiteral("one"), 1, 10, 1},
                          {QStringLiteral("hundred"), 100, 500, 10},
                          {QStringLiteral("big"), 300, 2000, 40},
                          {QStringLiteral("list"), ListCourses, OtherItems, OtherSegments}};
  QMap<QString, QString> homes;
  for (const Shape& s : shapes) {
    homes[s.name] = tmp.path() + QLatin1Char('/') + s.name;
    Make(homes[s.name], s);
  }
  if (!keep.isEmpty()) {
    tmp.setAutoRemove(false);
    std::printf("libraries made in %s\n", qPrintable(tmp.path()));
    return 0;
  }
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fprintf(stderr, "needs an X display (Xvfb)\n");
    return 2;
  }
  std::printf("load before: %s\n", qPrintable(QString::fromLatin1([] {
                QFile f(QStringLiteral("/proc/loadavg"));
                return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
              }())));

  for (const Shape& s : shapes) {
    if (s.name == QLatin1String("list") || !(only.isEmpty() || only == QLatin1String("open")))
      continue;
    const auto f = RunChild(homes[s.name], QStringLiteral("open"),
                            s.name == QLatin1String("big") ? shots : QString());
    std::printf("== library of %d courses, course of %d items in %d segments, opened offline\n",
                s.courses, s.items, s.segments);
    if (s.name == QLatin1String("big")) {
      Line("pane painted after the offline decision", f.value("open_answer_to_paint_ms", -1), "ms",
           OpenGoal, f.value("open_answer_to_paint_cpu_ms", -1));
      Note("pane painted after the click", f.value("open_click_to_paint_ms", -1), "ms");
      Line("progress of 2,000 items read (one query) and drawn", f.value("progress_drawn_ms", -1),
           "ms", ProgressGoal, f.value("progress_drawn_cpu_ms", -1));
      Note("of which the query and its reading", f.value("progress_read_ms", -1), "ms",
           f.value("progress_read_cpu_ms", -1));
      Line("resident memory added by opening", f.value("open_rss_added_mb", -1), "MB", MemoryGoal);
      Note("resident memory before opening", f.value("open_rss_before_mb", -1), "MB");
      Line("search, timer to repaint (worst of 5 queries)", f.value("search_max_ms", -1), "ms",
           SearchGoal, f.value("search_max_cpu_ms", -1));
      Note("a segment of 50 items opened, click to painted", f.value("expand_ms", -1), "ms",
           f.value("expand_cpu_ms", -1));
      Note("resident memory added with that segment open", f.value("expand_rss_added_mb", -1),
           "MB");
      if (f.contains("search_expanded_ms"))
        Line("search with two segments open", f.value("search_expanded_ms", -1), "ms", SearchGoal);
      Note("start-up: application object", f.value("startup_app_ms", -1), "ms");
      Note("start-up: fonts, style sheet, library, catalogue", f.value("startup_run_ms", -1), "ms");
      Note("start-up: main window", f.value("startup_win_ms", -1), "ms");
      Note("start-up: until the window is exposed", f.value("startup_exposed_ms", -1), "ms");
    } else {
      Note("pane painted after the offline decision", f.value("open_answer_to_paint_ms", -1), "ms",
           f.value("open_answer_to_paint_cpu_ms", -1));
      Note("pane painted after the click", f.value("open_click_to_paint_ms", -1), "ms");
      Note("resident memory before opening", f.value("open_rss_before_mb", -1), "MB");
      Note("resident memory added by opening", f.value("open_rss_added_mb", -1), "MB");
    }
  }

  if (only.isEmpty() || only == QLatin1String("list")) {
    const auto list = RunChild(homes[QStringLiteral("list")], QStringLiteral("list"), shots);
    std::printf("== course list of 500 courses\n");
    Line("built", list.value("list_built_ms", -1), "ms", ListGoal,
         list.value("list_built_cpu_ms", -1));
    Note("painted", list.value("list_painted_ms", -1), "ms", list.value("list_painted_cpu_ms", -1));
    Line("scrolling at once: 95th percentile frame", list.value("scroll_early_p95_ms", -1), "ms",
         FrameGoal, list.value("scroll_early_p95_cpu_ms", -1));
    Note("scrolling at once: median frame", list.value("scroll_early_p50_ms", -1), "ms");
    Note("scrolling at once: longest frame", list.value("scroll_early_max_ms", -1), "ms");
    Line("scrolling all rows: 95th percentile frame", list.value("scroll_all_p95_ms", -1), "ms",
         FrameGoal, list.value("scroll_all_p95_cpu_ms", -1));
    Note("scrolling all rows: median frame", list.value("scroll_all_p50_ms", -1), "ms");
    Note("scrolling all rows: longest frame", list.value("scroll_all_max_ms", -1), "ms");
  }
  if (!only.isEmpty() && only != QLatin1String("launch")) return 0;

  std::printf("== launch to the window mapped (warm: one run first, then the median of %d)\n",
              launches);
  for (const char* name : {"one", "big"}) {
    Launch(program, homes[QLatin1String(name)]);
    std::vector<double> runs, cpus;
    for (int i = 0; i < launches; ++i) {
      const Started s = Launch(program, homes[QLatin1String(name)]);
      runs.push_back(s.mapped);
      cpus.push_back(s.cpu);
    }
    if (qstrcmp(name, "big") == 0)
      Line("library of 300 courses", Median(runs), "ms", LaunchGoal, Median(cpus));
    else
      Note("library of 1 course", Median(runs), "ms", Median(cpus));
  }
  return 0;
}
