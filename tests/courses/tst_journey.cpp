// The whole journey of a new user, through the real main window with real clicks against
// the reference server over TLS: activate a licence code, open its course, play the first
// video while it downloads through a cut transfer and a 500, seek, stop; then the frames
// painted, the finished file against the publisher's, the stored position and the viewing
// record the server got. Then the download list and playback taking turns at one file, and
// the first journey again with the publisher's nginx in front of the server.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QTranslator>
#include <atomic>
#include <memory>

#include "core/Session.h"
#include "courses/SCourse.h"
#include "courses/SCourses.h"
#include "courses/WContent.h"
#include "courses/WCourse.h"
#include "downloads/SDownloader.h"
#include "downloads/SDownloads.h"
#include "player/Decoder.h"
#include "player/MVideo.h"
#include "player/WMain.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestNginx.h"
#include "tests/harness/TestServer.h"
#include "tests/ui/tst_window_fixture.h"
#include "ui/BButton.h"
#include "ui/SActivate.h"
#include "ui/WSide.h"
#include "ui/Win.h"

namespace {

const char* const Code = "JOURNEY-TOVIMAR-01";
constexpr int Seconds = 24;   // the video's length
constexpr int Long = 120000;  // ms; generous waits on a loaded machine

TestEnv* env = nullptr;
TestServer* server = nullptr;
QString publisher;

// A publisher folder like the demo's: one licence, one course with a segment, a video with
// chapters and a text.
QString Pack() {
  ClipSpec spec;
  spec.seconds = Seconds;
  spec.keyint = 25;
  const QString clip = Fixtures::Clip(QStringLiteral("journey-video"), spec);
  if (clip.isEmpty()) return QString();
  const QString src = env->Scratch() + QStringLiteral("/journey-src");
  const QString out = env->Scratch() + QStringLiteral("/journey-pub");
  QDir().mkpath(src + QStringLiteral("/media"));
  QDir().mkpath(src + QStringLiteral("/img"));
  const QJsonObject manifest{
      {"publisher", QLatin1String(Fixtures::kPublisherId)},
      {"licences", QJsonArray{QJsonObject{{"code", QLatin1String(Code)},
                                          {"info", QJsonObject{{"name", "Journey licence"}}},
                                          {"courses", QJsonArray{"tour"}}}}},
      {"courses",
       QJsonArray{QJsonObject{
           {"key", "tour"},
           {"name", "A Journey"},
           {"desc", "<p>Everything a new user does first.</p>"},
           {"img", "cover.png"},
           {"entries",
            QJsonArray{
                QJsonObject{{"type", "seg"}, {"name", "Getting started"}},
                QJsonObject{{"type", "txt"}, {"name", "Welcome"}, {"text", "welcome.html"}},
                QJsonObject{{"type", "vid"},
                            {"name", "Test pattern"},
                            {"media", "media/video.mp4"},
                            {"chapters", QJsonArray{QJsonObject{{"name", "Start"}, {"time", 0}},
                                                    QJsonObject{{"name", "Later"}, {"time", 12}}}}},
            }}}}}};
  QFile m(src + QStringLiteral("/manifest.json"));
  QFile t(src + QStringLiteral("/welcome.html"));
  if (!m.open(QIODevice::WriteOnly) || !t.open(QIODevice::WriteOnly)) return QString();
  m.write(QJsonDocument(manifest).toJson());
  t.write("<p>Welcome.</p>");
  m.close();
  t.close();
  QByteArray log;
  if (!QFile::copy(clip, src + QStringLiteral("/media/video.mp4")) ||
      Fixtures::Run(QStringLiteral("ffmpeg"),
                    {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "smptebars=size=160x90",
                     "-frames:v", "1", src + QStringLiteral("/img/cover.png")},
                    &log) != 0 ||
      Fixtures::Run(QStringLiteral(TOVIMAR_PACK_BIN),
                    {QStringLiteral("--preset"), QStringLiteral("ultrafast"), src, out},
                    &log) != 0) {
    qWarning("packing failed: %s", log.constData());
    return QString();
  }
  return out;
}

}  // namespace

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TstJourney : public QObject {
  Q_OBJECT

  // Types the licence code into the activation pane (when the library has no course yet)
  // and waits for the course list.
  static void Activate(Win& win) {
    SActivate* activate = win.side->activate;
    if (activate && activate->isVisible()) {
      QTest::keyClicks(activate->code, QLatin1String(Code));
      QTest::mouseClick(activate->submit, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(win.side->courses->isVisible(), Long);
  }
  // Opens the only course and its segments, as the user does, and returns its first video.
  static WMedia* OpenCourse(Win& win) {
    const QList<WCourse*> rows = win.side->courses->content->findChildren<WCourse*>();
    if (rows.size() != 1) return nullptr;
    QTest::mouseClick(rows[0], Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return win.side->course->isVisible() && win.side->isEnabled(); },
                         Long))
      return nullptr;
    for (WSegment* s : win.side->course->content->findChildren<WSegment*>())
      if (!s->expanded) QTest::mouseClick(s->head, Qt::LeftButton);
    WMedia* video = nullptr;
    for (WMedia* m : win.side->course->content->findChildren<WMedia*>())
      if (!m->audio && (!video || m->number < video->number)) video = m;
    return video;
  }

 private slots:
  void journey() {
    CONFS->pcont = true;
    CONFS->pcache = 1;  // MiB ahead of the read position before playing on
    Win win;
    QVERIFY(QTest::qWaitForWindowExposed(&win));

    // A new user: the library is empty, so the activation pane shows.
    QVERIFY(win.side->activate->isVisible());
    Activate(win);
    const QList<WCourse*> rows = win.side->courses->content->findChildren<WCourse*>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]->searchName, QStringLiteral("a journey"));

    // Open the course.
    QTest::mouseClick(rows[0], Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(win.side->course->isVisible() && win.side->isEnabled(), Long);
    QVERIFY(win.session->courseOpen());
    // Its segment opened, as the user does to reach the video.
    auto* segment = win.side->course->content->findChild<WSegment*>();
    QVERIFY(segment);
    QTest::mouseClick(segment->head, Qt::LeftButton);
    QVERIFY(segment->expanded);
    WMedia* video = nullptr;
    for (WMedia* m : win.side->course->content->findChildren<WMedia*>())
      if (!m->audio && (!video || m->number < video->number)) video = m;
    QVERIFY(video);
    QCOMPARE(video->number, 2);
    const QString cid = QString::fromLatin1(win.session->cid().toHex());
    const QString name = QString::fromLatin1(video->id.toHex()) + QStringLiteral(".qorv");
    const QString local = win.session->dir().filePath(name);
    const QString original = publisher + QStringLiteral("/media/") + cid + QLatin1Char('/') + name;
    QVERIFY(QFile::exists(original));
    QVERIFY(!QFile::exists(local));

    // The first transfer is cut, the second answered with 500 (the file starts again),
    // then the rest comes slowly enough to be played while it arrives.
    QVERIFY(server->SetFaults(R"([{"host": -1, "attempt": 0, "cut": 30000},
                                  {"host": -1, "attempt": 1, "status": 500},
                                  {"host": -1, "rate": 250000}])"));
    QVERIFY(server->ClearRequests());
    QSignalSpy painted(win.decoder, &Decoder::Paint);
    // How much of the file was on disk when the first frame came (audio thread).
    std::atomic<qint64> atFirstFrame{-1};
    connect(
        win.decoder, &Decoder::Paint, this,
        [&](AVFrame*) {
          qint64 unset = -1;
          atFirstFrame.compare_exchange_strong(unset, QFileInfo(local).size());
        },
        Qt::DirectConnection);
    QTest::mouseClick(video, Qt::LeftButton);
    QCOMPARE(win.current.data(), static_cast<WContent*>(video));
    QTRY_VERIFY_WITH_TIMEOUT(painted.count() > 25, Long);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(local).size() == QFileInfo(original).size(), Long);
    // It played while it downloaded.
    QVERIFY2(atFirstFrame > 0 && atFirstFrame < QFileInfo(original).size(),
             qPrintable(QString::number(atFirstFrame)));
    QTRY_VERIFY_WITH_TIMEOUT(win.session->position() >= 10, Long);

    // Frames are painted: the surface shows the moving pattern, not black.
    QWidget* surface = win.view->video->widget;
    QVERIFY(surface->isVisible());
    const QImage shot = surface->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7)
      for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));

    // Seek to 20 s with a click on the position slider (it reports on release).
    // The controls hide while a video plays; moving the pointer over the view shows them.
    QSlider* slider = win.seekSlider;
    QTest::mouseMove(win.view, win.view->rect().center());
    QHoverEvent hover(QEvent::HoverMove, win.view->rect().center() + QPoint(3, 3),
                      win.view->rect().center());
    QApplication::sendEvent(win.view, &hover);
    QTRY_VERIFY(slider->isVisible());
    QCOMPARE(slider->maximum(), Seconds);
    const int x = int(slider->width() * 20.5 / Seconds);
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, slider->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(win.session->position() >= 19 && win.session->position() < 23, Long);
    QTRY_VERIFY_WITH_TIMEOUT(win.session->position() >= 21, Long);

    // Stop: back to the course list.
    const int stoppedAt = win.session->position();
    QTest::mouseClick(win.side->course->back, Qt::LeftButton);
    QTRY_VERIFY(win.side->courses->isVisible());
    QVERIFY(!win.session->courseOpen());

    // The finished file is the publisher's, byte for byte.
    QFile a(local), b(original);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QVERIFY(a.readAll() == b.readAll());

    // The transfers met the cut and the 500.
    int cut = 0, restarted = 0;
    for (const QJsonValue& v : server->Requests()) {
      const QJsonObject r = v.toObject();
      if (r.value("server").toString() != QLatin1String("content")) continue;
      if (r.value("status").toInt() == 500) ++restarted;
      if (r.value("query").toObject().value("r").toString() == QLatin1String("0")) ++cut;
    }
    QCOMPARE(restarted, 1);
    QCOMPARE(cut, 1);

    // The stored position and the viewing record: 0 to 10 or 11 s (units of 5 s: 0 to 2),
    // the stretch after the seek being too short to count.
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT num FROM metas WHERE id = ? AND key = 0"));
    q.addBindValue(QByteArray::fromHex(name.left(24).toLatin1()));
    QVERIFY(q.exec() && q.next());
    QVERIFY2(q.value(0).toInt() >= stoppedAt && q.value(0).toInt() <= stoppedAt + 1,
             qPrintable(QString::number(q.value(0).toInt())));
    QJsonObject upload;
    QTRY_VERIFY_WITH_TIMEOUT(!(upload = server->Uploads().last().toObject()).isEmpty(), Long);
    QCOMPARE(upload.value("kind").toInt(), 110);
    QCOMPARE(upload.value("cid").toString(), cid);
    QCOMPARE(upload.value("payload").toString(), name.left(24) + QStringLiteral("00000002"));
  }

  // The download list and the playback downloader take turns at one file on a slow content
  // host: the item is listed, played, and its course left, round after round. Leaving
  // resumes the list only once the decoder has closed the file, so the file always holds
  // the publisher's first bytes, and it ends whole.
  void oneWriter() {
    CONFS->pcont = false;
    Win win;
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    Activate(win);
    WMedia* video = OpenCourse(win);
    QVERIFY(video);
    const QByteArray lid = win.session->lid(), cid = win.session->cid(), mid = video->id;
    const qint64 media = video->size[0];
    const QString name = QString::fromLatin1(mid.toHex()) + QStringLiteral(".qorv");
    const QString local = win.session->dir().filePath(name);
    const QByteArray whole = Read(publisher + QStringLiteral("/media/") +
                                  QString::fromLatin1(cid.toHex()) + QLatin1Char('/') + name);
    QVERIFY(!whole.isEmpty());
    QFile::remove(local);  // what the journey left
    QVERIFY(server->SetFaults(R"([{"host": -1, "rate": 60000}])"));
    SDownloads* list = win.side->downloads;
    list->Set(0, 24);
    QVERIFY(list->Insert(lid, cid, mid, false, media, QStringLiteral("Test pattern")));
    const auto size = [&] { return QFileInfo(local).size(); };
    const auto prefix = [&] {
      const QByteArray now = Read(local);
      return now == whole.left(now.size());
    };
    constexpr qint64 Step = 20000;  // bytes each writer adds before the other takes over
    for (int round = 0; round < 3; ++round) {
      qint64 at = size();
      QTRY_VERIFY_WITH_TIMEOUT(size() > at + Step, Long);  // the list writes
      QTest::mouseClick(video, Qt::LeftButton);            // play: the list lets go
      QVERIFY(!list->worker->running);
      at = size();
      QTRY_VERIFY_WITH_TIMEOUT(size() > at + Step, Long);         // the playback downloader writes
      QTest::mouseClick(win.side->course->back, Qt::LeftButton);  // leave the course
      // The list waits while the decoder thread still holds the file, then goes on.
      QVERIFY(!list->worker->running || win.decoder->pending == 0);
      QTRY_VERIFY_WITH_TIMEOUT(list->worker->running, Long);
      QTRY_VERIFY(win.side->courses->isVisible());
      QVERIFY2(prefix(), qPrintable(QStringLiteral("round %1, %2 bytes").arg(round).arg(size())));
      video = OpenCourse(win);
      QVERIFY(video);
    }
    QVERIFY(server->SetFaults("[]"));
    QTRY_VERIFY_WITH_TIMEOUT(list->Rows() == 0 && !list->worker->running, Long);
    QVERIFY(Read(local) == whole);
  }

  // A new user of a publisher that deploys the server as docs/serving-course-server.md
  // says: activation, synchronisation and the viewing record through nginx to the server,
  // the video straight from the publisher folder by nginx.
  void journeyThroughNginx() {
    TestNginx nginx;
    if (!nginx.StartFront(publisher, server->CoursePort())) TOVIMAR_SKIP(qPrintable(nginx.Why()));
    struct Restore {
      QByteArray course = qgetenv("TOVIMAR_COURSE_HOST");
      QByteArray content = qgetenv("TOVIMAR_CONTENT_HOST");
      ~Restore() {
        qputenv("TOVIMAR_COURSE_HOST", course);
        qputenv("TOVIMAR_CONTENT_HOST", content);
      }
    } restore;
    qputenv("TOVIMAR_COURSE_HOST", nginx.CourseHost().toUtf8());
    qputenv("TOVIMAR_CONTENT_HOST", nginx.ContentHost().toUtf8());
    // An empty library and no course folder, as on a new machine.
    QSqlQuery q;
    for (const char* table : {"courses", "licenses", "metas", "uploads", "downloads"})
      QVERIFY(q.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
    QVERIFY(QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) +
                 QStringLiteral("/Tovimar"))
                .removeRecursively());
    QVERIFY(server->SetFaults("[]"));
    QVERIFY(server->ClearRequests());
    const int uploads = server->Uploads().size();
    CONFS->pcont = true;
    CONFS->pcache = 1;

    Win win;
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    QVERIFY(win.side->activate->isVisible());
    Activate(win);
    WMedia* video = OpenCourse(win);
    QVERIFY(video);
    const QString name = QString::fromLatin1(video->id.toHex()) + QStringLiteral(".qorv");
    const QString local = win.session->dir().filePath(name);
    const QString original = publisher + QStringLiteral("/media/") +
                             QString::fromLatin1(win.session->cid().toHex()) + QLatin1Char('/') +
                             name;
    QVERIFY(!QFile::exists(local));
    QTest::mouseClick(video, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(local).size() == QFileInfo(original).size(), Long);
    QTRY_VERIFY_WITH_TIMEOUT(win.session->position() >= 8, Long);
    QTest::mouseClick(win.side->course->back, Qt::LeftButton);
    QTRY_VERIFY(win.side->courses->isVisible());
    QVERIFY(Read(local) == Read(original));

    // The viewing record reached the server through nginx; no media request reached it.
    QTRY_VERIFY_WITH_TIMEOUT(server->Uploads().size() == uploads + 1, Long);
    const QJsonObject upload = server->Uploads().last().toObject();
    QCOMPARE(upload.value("kind").toInt(), 110);
    QVERIFY(upload.value("payload").toString().startsWith(name.left(24)));
    QStringList kinds;
    for (const QJsonValue& v : server->Requests()) {
      const QJsonObject r = v.toObject();
      QCOMPARE(r.value("server").toString(), QStringLiteral("course"));
      kinds << r.value("body").toString().left(2);
    }
    QVERIFY2(kinds.contains("0c") && kinds.contains("0b") && kinds.contains("6e"),
             qPrintable(kinds.join(' ')));  // activation, synchronisation, viewing record
  }
};

int main(int argc, char* argv[]) {
  TestEnv testEnv;
  env = &testEnv;
  // The new user's home, where the course folders go (the videos folder).
  QDir().mkpath(testEnv.Scratch() + QStringLiteral("/home"));
  qputenv("HOME", QFile::encodeName(testEnv.Scratch() + QStringLiteral("/home")));
  PrivateBus bus;
  TestServer testServer;
  server = &testServer;
  QApplication app(argc, argv);
  publisher = Pack();
  if (publisher.isEmpty()) return 1;
  if (!testServer.Serve(publisher, QLatin1String(Fixtures::kPublisherId),
                        {QStringLiteral("--state"), testEnv.Scratch() + "/server.db"}))
    return 1;
  PrepareShell(app);
  CONFS->ltr = true;
  QTranslator english;
  if (!InstallEnglish(app, english)) return 1;
  TstJourney test;
  return testEnv.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_journey.moc"
