// Playback control through the main window with the real decoder on generated clips, the
// PulseAudio null sink and real widgets: starting, pausing and stopping, the stored
// position and resuming, the viewing record and its upload, late reports of an earlier
// item, errors and the error overlay's buttons, removing files, audio items, the rate.
#include <QApplication>
#include <QDataStream>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <QTranslator>
#include <memory>
#include <vector>

#include "core/Session.h"
#include "player/Decoder.h"
#include "player/MVideo.h"
#include "player/Player.h"
#include "player/Viewing.h"
#include "player/WFoot.h"
#include "player/WMain.h"
#include "tests/harness/Browser.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/TestEnv.h"
#include "tests/ui/tst_window_fixture.h"
#include "tests/views/ExamRun.h"
#include "ui/BButton.h"
#include "ui/MError.h"
#include "ui/MLoad.h"
#include "ui/WDialog.h"
#include "ui/Win.h"
#include "views/MImage.h"

namespace {

constexpr int Wait = 30000;  // ms; generous for a loaded machine

QString Hex(const QByteArray& id) { return QString::fromLatin1(id.toHex()); }

using Pairs = QList<QPair<int, int>>;  // (start, end) of viewing stretches

}  // namespace

class TstPlayback : public QObject {
  Q_OBJECT

 public:
  TestEnv* env = nullptr;

 private:
  std::unique_ptr<Win> win;
  std::vector<std::unique_ptr<WContent>> items;
  QDir folder;
  QString shortClip, longClip, audioClip;

  // A media item of the course for clip (its .qorv written into the course folder unless
  // file is false); duration in seconds.
  WMedia* Media(const QString& clip, int duration, bool audio = false, bool file = true,
                WExam* exam = nullptr) {
    QByteArray id(12, 0);
    for (char& c : id) c = char(QRandomGenerator::global()->bounded(256));
    const qint64 size = QFileInfo(clip).size();
    QJsonArray chapters{QJsonObject{{"name", "Opening"}, {"time", 0}},
                        QJsonObject{{"name", "Main part"}, {"time", duration / 2}}};
    const QJsonObject entry{{"_id", Hex(id)},
                            {"type", audio ? "aud" : "vid"},
                            {"name", audio ? "Talk" : "Colour bars and counters"},
                            {"time", duration * 1000},
                            {"size", QJsonArray{size, 0}},
                            {"cdn", QJsonArray{1, 0}},
                            {"items", chapters}};
    auto* m = new WMedia(1, entry, nullptr, exam);
    m->dir = folder;
    items.emplace_back(m);
    if (file) QFile::copy(Fixtures::Qorv(clip), folder.filePath(Hex(id) + ".qorv"));
    return m;
  }
  WExam* Exam(bool passed) {
    auto* e = new WExam(1, QJsonObject{{"_id", "00000000000000000000e0e0"}, {"name", "Check"}},
                        nullptr, nullptr);
    e->passed = passed;
    items.emplace_back(e);
    return e;
  }

  static int Stored(const QByteArray& id) {
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=0"));
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
  }
  static void Store(const QByteArray& id, int second) {
    QSqlQuery q;
    q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)"));
    q.addBindValue(id);
    q.addBindValue(second);
    QVERIFY(q.exec());
  }
  static QList<QByteArray> Uploads() {
    QList<QByteArray> bodies;
    QSqlQuery q(QStringLiteral("SELECT body FROM uploads ORDER BY id"));
    while (q.next()) bodies << q.value(0).toByteArray();
    return bodies;
  }
  // Waits until the decoder is idle again, so that a test leaves nothing running.
  void Idle() {
    win->Stop(false, false);
    QTRY_COMPARE_WITH_TIMEOUT(int(win->decoder->pending), 0, Wait);
  }
  bool Playing() const { return win->session->playing() && win->decoder->State().playing; }

 private slots:
  void initTestCase() {
    shortClip = Fixtures::Clip(QStringLiteral("playback-short"), ClipSpec::Small(20));
    longClip = Fixtures::Clip(QStringLiteral("playback-long"), ClipSpec::Small(75));
    ClipSpec a;
    a.seconds = 10;
    a.video = false;
    audioClip = Fixtures::Clip(QStringLiteral("playback-audio"), a);
    QVERIFY(!shortClip.isEmpty() && !longClip.isEmpty() && !audioClip.isEmpty());
  }

  void init() {
    QDir(env->Scratch()).removeRecursively();
    QDir().mkpath(env->Scratch() + "/course/data");
    folder = QDir(env->Scratch() + "/course");
    QSqlQuery().exec(QStringLiteral("DELETE FROM uploads"));
    QSqlQuery().exec(QStringLiteral("DELETE FROM metas"));
    CONFS->prate = 5;
    CONFS->pratea = true;
    win = std::make_unique<Win>();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    win->resize(1000, 600);
    win->session->SetFolder(folder);
    win->session->Select(QByteArray::fromHex("aa"), QByteArray::fromHex("bb"));
    win->decoder->SetFolder(folder);
    win->view->imageDir = QDir(folder.filePath("data"));
  }
  void cleanup() {
    if (win) Idle();
    win.reset();
    items.clear();
  }

  // An item plays with its controls; a second click on it does nothing; pause and stop.
  void plays() {
    WMedia* m = Media(shortClip, 20);
    win->Start(m);
    QVERIFY(win->view->load->isVisible());  // the spinner until the first frame
    QCOMPARE(win->current.data(), static_cast<WContent*>(m));
    QTRY_VERIFY_WITH_TIMEOUT(win->view->foot->isVisible(), Wait);
    QCOMPARE(win->view->foot->slider->maximum(), 20);
    QTRY_VERIFY_WITH_TIMEOUT(Playing(), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(win->view->load->isHidden(), Wait);
    QVERIFY(win->view->video->widget->isVisible());
    QVERIFY(win->view->logo->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 1, Wait);
    QCOMPARE(win->view->foot->slider->available, 1.0);  // the file is complete

    const int pending = win->decoder->pending;
    win->Start(m);  // the item that plays
    QCOMPARE(int(win->decoder->pending), pending);
    QVERIFY(Playing());

    QTest::mouseClick(win->view->foot->play, Qt::LeftButton);
    QVERIFY(!win->session->playing());
    QVERIFY(!win->decoder->State().playing);
    QTest::mouseClick(win->view->foot->play, Qt::LeftButton);
    QVERIFY(Playing());

    win->Stop(false, false);
    QVERIFY(!win->session->playing());
    QVERIFY(win->current.isNull());
    QCOMPARE(win->media.data(), m);  // kept for Retry and Redownload
    QVERIFY(win->view->foot->isHidden());
    QVERIFY(win->decoder->stop);
  }

  // The stored position: resumed on the next start; untouched by a start stopped before
  // its first report and by a late report of the previous item.
  void resume() {
    WMedia* a = Media(longClip, 75);
    win->Start(a);
    QTRY_VERIFY_WITH_TIMEOUT(win->decoder->opened && win->session->position() >= 1 && Playing(),
                             Wait);
    win->Jump(40);
    // The decoder thread may have taken the request already: the target tells it arrived.
    QCOMPARE(int(win->decoder->seekTarget), 40);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 40, Wait);
    win->Stop(false, false);
    const int stored = Stored(a->id);
    QVERIFY2(stored >= 40 && stored < 50, qPrintable(QString::number(stored)));

    // Started and stopped before its first report: the stored position stays.
    win->Start(a);
    win->Stop(false, false);
    QCOMPARE(Stored(a->id), stored);
    QTRY_COMPARE_WITH_TIMEOUT(int(win->decoder->pending), 0, Wait);  // not left playing
    QVERIFY(!win->decoder->State().audio);

    // Started again: resumed where it was.
    win->Start(a);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() > 0, Wait);
    QCOMPARE(int(win->decoder->seekTarget), stored);
    QVERIFY2(qAbs(win->session->position() - stored) <= 2,
             qPrintable(QString::number(win->session->position())));

    // A report of a still playing before B started is not B's.
    WMedia* b = Media(longClip, 75);
    Store(b->id, 7);
    win->Start(b);
    emit win->decoder->Playing(33, false);  // late, from a
    emit win->decoder->Downloading(60);
    QCOMPARE(win->session->position(), 0);
    win->Stop(false, false);
    QCOMPARE(Stored(b->id), 7);
    emit win->decoder->Error(12, 5);  // late, from the stopped item
    QVERIFY(win->view->error->isHidden());
    for (const QByteArray& body : Uploads()) QVERIFY(!body.contains(b->id));
  }

  // The viewing record of a real playback at 4x, uploaded as id + big-endian pairs.
  void viewingUpload() {
    WMedia* m = Media(shortClip, 20);
    win->rateSlider->setValue(35);  // 4.0x
    QCOMPARE(win->view->foot->rate->label->text(), QStringLiteral("4.0x"));
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 12, Wait);
    const int end = win->session->position();
    win->Stop(false, false);
    QCOMPARE(Stored(m->id), end);
    const QList<QByteArray> bodies = Uploads();
    QCOMPARE(bodies.size(), 1);
    QByteArray expected;
    expected.append(char(110))
        .append(char(2))
        .append(win->session->lid())
        .append(win->session->cid())
        .append(m->id);
    QDataStream out(&expected, QIODevice::Append);
    out << qint16(0) << qint16(qRound(end * 0.2));
    QCOMPARE(bodies[0].toHex(), expected.toHex());
    Idle();
    // Five seconds or less record nothing.
    win->rateSlider->setValue(5);
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 1, Wait);
    win->Stop(false, false);
    QCOMPARE(Uploads().size(), 1);
  }

  // The viewing record's stretches in units of 5 s, ends rounded half away from zero:
  // each row is the stretches of one playback, in seconds, and the pairs recorded.
  void viewingRecord_data() {
    QTest::addColumn<Pairs>("stretches");
    QTest::addColumn<Pairs>("units");
    QTest::newRow("0 to 12 s: 2.4 is 2") << Pairs{{0, 12}} << Pairs{{0, 2}};
    QTest::newRow("0 to 13 s: 2.6 is 3") << Pairs{{0, 13}} << Pairs{{0, 3}};
    QTest::newRow("0 to 10 s") << Pairs{{0, 10}} << Pairs{{0, 2}};
    QTest::newRow("5 s or less: nothing") << Pairs{{0, 5}, {20, 24}} << Pairs{};
    QTest::newRow("6 s") << Pairs{{0, 6}} << Pairs{{0, 1}};
    QTest::newRow("after a seek to 8 s: 1.6 is 2")
        << Pairs{{0, 6}, {8, 21}} << Pairs{{0, 1}, {2, 4}};
  }
  void viewingRecord() {
    QFETCH(Pairs, stretches);
    QFETCH(Pairs, units);
    Viewing v;
    for (const auto& s : stretches) {  // as a start and each seek begin one
      v.start = s.first;
      v.Close(s.second);
    }
    QCOMPARE(v.intervals, units);
    const QByteArray id = QByteArray::fromHex("0102030405060708090a0b0c0d");
    QByteArray record = id.left(12);
    QDataStream out(&record, QIODevice::Append);  // big-endian
    for (const auto& u : units) out << qint16(u.first) << qint16(u.second);
    QCOMPARE(v.Record(id).toHex(), record.toHex());
  }

  // The end of an item leaves it paused at its start, with the play icon.
  void end() {
    WMedia* m = Media(shortClip, 20);
    win->rateSlider->setValue(35);  // 4.0x
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 15, Wait);
    QTRY_VERIFY_WITH_TIMEOUT(!win->session->playing(), Wait);
    QVERIFY(!win->decoder->State().playing);
    QCOMPARE(win->playButton->icon().cacheKey(), win->view->foot->playIcon.cacheKey());
    QTRY_COMPARE_WITH_TIMEOUT(win->session->position(), 0, Wait);  // rewound to its first frame
    QCOMPARE(win->current.data(), static_cast<WContent*>(m));
  }

  // A failure before the first report (a header of a newer version: 581) shows the error,
  // keeps the stored position; Retry starts the item again.
  void errorKeepsPosition() {
    WMedia* m = Media(shortClip, 20, false, false);
    QFile::copy(Fixtures::Qorv(shortClip, 4), folder.filePath(Hex(m->id) + ".qorv"));
    Store(m->id, 9);
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(win->view->error->isVisible(), Wait);
    QCOMPARE(win->view->error->code, 581);
    QVERIFY(win->current.isNull());
    QCOMPARE(Stored(m->id), 9);
    QVERIFY(Uploads().isEmpty());
    QVERIFY(win->view->load->isHidden());

    QFile::remove(folder.filePath(Hex(m->id) + ".qorv"));
    QFile::copy(Fixtures::Qorv(shortClip), folder.filePath(Hex(m->id) + ".qorv"));
    QTest::mouseClick(win->view->error->retry, Qt::LeftButton);
    QCOMPARE(win->current.data(), static_cast<WContent*>(m));
    QTRY_VERIFY_WITH_TIMEOUT(win->view->foot->isVisible(), Wait);
    QVERIFY(win->view->error->isHidden());
  }

  void errorButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Redownload") << "redownload";
    QTest::newRow("Go to Exam") << "exam";
    QTest::newRow("Support") << "support";
  }
  void errorButtons() {
    QFETCH(QString, button);
    MError* e = win->view->error;
    if (button == "redownload") {
      WMedia* m = Media(shortClip, 20);
      QFile::copy(Fixtures::Qorv(shortClip), folder.filePath(Hex(m->id) + "L.qorv"));
      win->Start(m);
      win->Error(600, -22);  // as the decoder reports it
      QVERIFY(e->redownload->isVisible());
      QVERIFY(win->current.isNull());
      QTest::mouseClick(e->redownload, Qt::LeftButton);
      QVERIFY(!QFile::exists(folder.filePath(Hex(m->id) + "L.qorv")));
      QCOMPARE(win->current.data(), static_cast<WContent*>(m));  // started again
      // The file is gone and no content host answers: the item waits for its download.
      QVERIFY(e->isHidden());
    } else if (button == "exam") {
      WExam* x = Exam(false);
      WMedia* m = Media(shortClip, 20, false, true, x);
      win->Start(m);
      QVERIFY(e->isVisible());
      QCOMPARE(e->code, 5);
      QVERIFY(win->current.isNull());
      QCOMPARE(int(win->decoder->pending), 0);
      QTest::mouseClick(e->exam, Qt::LeftButton);
      QCOMPARE(win->current.data(), static_cast<WContent*>(x));
      QCOMPARE(win->exam.data(), static_cast<WContent*>(x));
      QVERIFY(e->isHidden());
      QVERIFY(win->view->side->isVisible());
      // Once passed, the item plays.
      x->passed = true;
      win->Start(m);
      QCOMPARE(win->current.data(), static_cast<WContent*>(m));
    } else {
      Browser browser;
      QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Open");
      win->Error(14, 120, QStringLiteral("Disk"));
      win->view->error->Show(QStringLiteral("x"), QString(), MError::SUPPORT, QString());
      QTest::mouseClick(e->support, Qt::LeftButton);
      QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
      QCOMPARE(browser.urls.size(), 1);
      QVERIFY(browser.urls[0].toString().endsWith("aa/bb"));
    }
  }

  // Closing the window while pictures are on their way to the view frees them (the
  // sanitizer pass reports them as leaks otherwise).
  void closeWhilePlaying() {
    win->Start(Media(shortClip, 20));
    QTRY_VERIFY_WITH_TIMEOUT(Playing() && win->session->position() >= 1, Wait);
    QThread::msleep(400);  // the audio thread posts frames meanwhile
    win.reset();
  }

  void remove_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("the playing item") << "current" << true << true;
    QTest::newRow("another item") << "other" << false << true;
    QTest::newRow("during an exam") << "exam" << false << false;
    QTest::newRow("item deleted by a course rebuild") << "deleted" << false << false;
  }
  void remove() {
    QFETCH(QString, which);
    QFETCH(bool, stops);
    QFETCH(bool, deleted);
    WMedia* playing = Media(shortClip, 20);
    WMedia* other = Media(shortClip, 20);
    win->Start(playing);
    QTRY_VERIFY_WITH_TIMEOUT(Playing(), Wait);
    WMedia* target = which == "current" ? playing : other;
    const QString file = folder.filePath(Hex(target->id) + ".qorv");
    const std::unique_ptr<WExam> running = IdleExam();
    if (which == "exam") RunExam(win.get(), running.get());
    if (which == "deleted") {
      // The last media item goes with its course pane; Redownload then has nothing to do.
      win->Stop(false, false);
      for (auto& i : items)
        if (i.get() == playing) i.reset();
      QVERIFY(win->media.isNull());
      win->Error(600, -1);
      QTest::mouseClick(win->view->error->redownload, Qt::LeftButton);
      QVERIFY(win->current.isNull());
      return;
    }
    win->Remove(target);
    EndExam(win.get());
    QCOMPARE(win->current.isNull(), stops);
    QCOMPARE(bool(win->decoder->stop), stops);
    QCOMPARE(!QFile::exists(file), deleted);
  }

  // An audio item shows its picture (or the course's) and keeps the video size through a
  // resize.
  void audioItem_data() {
    QTest::addColumn<QString>("img");
    QTest::newRow("own picture") << "talk.png";
    QTest::newRow("course picture") << "";
  }
  void audioItem() {
    QFETCH(QString, img);
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(folder.filePath("data/talk.png")));
    QImage course(64, 64, QImage::Format_RGB32);
    course.fill(Qt::blue);
    QVERIFY(course.save(folder.filePath("data/course.png")));
    win->view->courseImage = QStringLiteral("course.png");
    WMedia* v = Media(shortClip, 20);
    win->Start(v);
    QTRY_VERIFY_WITH_TIMEOUT(win->view->foot->isVisible(), Wait);
    const int w = win->view->videoWidth, h = win->view->videoHeight;
    WMedia* a = Media(audioClip, 10, true);
    a->img = img;
    win->Start(a);
    QTRY_VERIFY_WITH_TIMEOUT(win->view->foot->isVisible() && Playing(), Wait);
    QVERIFY(win->view->image->isVisible());
    QVERIFY(win->view->video->widget->isHidden());
    const QImage shown = win->view->image->picture.toImage();
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2),
             img.isEmpty() ? QColor(Qt::blue) : QColor(Qt::red));
    QCOMPARE(win->view->videoWidth, w);
    QCOMPARE(win->view->videoHeight, h);
    win->resize(700, 500);
    QTRY_COMPARE(win->width(), 700);
    QVERIFY(win->view->image->isVisible());
  }

  void rate_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("warned");
    QTest::newRow("normal speed") << 5 << "1.0x" << false;
    QTest::newRow("slowest") << 0 << "0.5x" << false;
    QTest::newRow("first fast step") << 6 << "1.1x" << true;
    QTest::newRow("fastest") << 35 << "4.0x" << true;
  }
  void rate() {
    QFETCH(int, value);
    QFETCH(QString, label);
    QFETCH(bool, warned);
    CONFS->pratea = false;
    {
      const QSignalBlocker quiet(win->rateSlider);
      win->rateSlider->setValue(value);
    }
    win->Rate(value);
    QCOMPARE(win->view->foot->rate->label->text(), label);
    QCOMPARE(win->decoder->tempo.load(), value * 0.1 + 0.5);
    auto dialogs = win->findChildren<WDialog*>();
    QCOMPARE(!dialogs.isEmpty(), warned);
    if (!warned) return;
    QTRY_VERIFY(dialogs[0]->isVisible());
    auto* understand = dialogs[0]->buttons->findChild<QPushButton*>();
    QVERIFY(understand);
    QCOMPARE(understand->text(), QStringLiteral("I Understand"));
    understand->click();
    QVERIFY(CONFS->pratea);
    QCOMPARE(StoredConfig("pratea"), QStringLiteral("1"));
    QTRY_VERIFY(win->findChildren<WDialog*>().isEmpty());
    win->Rate(value);  // shown only once
    QVERIFY(win->findChildren<WDialog*>().isEmpty());
  }

  // The same rates stored, the warning never confirmed: the window built with them shows
  // them, and warns once for a fast one.
  void rateAtStart_data() { rate_data(); }
  void rateAtStart() {
    QFETCH(int, value);
    QFETCH(QString, label);
    QFETCH(bool, warned);
    Idle();
    win.reset();
    CONFS->prate = value;
    CONFS->pratea = false;
    win = std::make_unique<Win>();
    CONFS->pratea = true;
    QCOMPARE(win->rateSlider->value(), value);
    QCOMPARE(win->view->foot->rate->label->text(), label);
    QCOMPARE(win->decoder->tempo.load(), value * 0.1 + 0.5);
    QCOMPARE(win->findChildren<WDialog*>().size(), warned ? 1 : 0);
  }

  // Downloading: the on-disk fraction in floating point, for the open item only.
  void downloading() {
    WMedia* m = Media(longClip, 75);
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(win->view->foot->isVisible(), Wait);
    QTRY_COMPARE_WITH_TIMEOUT(win->view->foot->slider->available, 1.0, Wait);
    win->Downloading(30);
    QCOMPARE(win->view->foot->slider->available, 30.0 / 75);
  }

  // Screenshots under Xvfb when TOVIMAR_SHOTS names a folder: a video with the footer, a
  // chapter tooltip, the loading overlay and two error codes.
  void screenshots() {
    const QString shots = qEnvironmentVariable("TOVIMAR_SHOTS");
    if (shots.isEmpty()) QSKIP("TOVIMAR_SHOTS not set");
    auto shoot = [&](const QString& name) { QVERIFY(Shoot(shots, name)); };
    win->move(0, 0);
    win->resize(1000, 600);
    WMedia* m = Media(longClip, 75);
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 2, Wait);
    win->view->Controls(true);
    shoot("playing");
    WSlider* slider = win->view->foot->slider;
    const QPoint at(slider->width() * 3 / 4, slider->height() / 2);
    QHelpEvent help(QEvent::ToolTip, at, slider->mapToGlobal(at));
    QApplication::sendEvent(slider, &help);
    shoot("tooltip");
    QToolTip::hideText();
    win->Stop(false, false);
    QTest::qWait(500);  // frames still queued from the item must not end the overlay
    win->view->Loading(0.42, QStringLiteral("Error 3 while downloading from http://c1"));
    shoot("loading");
    win->Error(14, 120, QStringLiteral("Disk\u200E"));
    shoot("error14");
    win->Error(600, -22);
    shoot("error600");
  }
};

int main(int argc, char* argv[]) {
  TestEnv env;
  // Screenshots need the real display.
  if (!qEnvironmentVariableIsEmpty("TOVIMAR_SHOTS") && !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  PrivateBus bus;
  qputenv("TOVIMAR_COURSE_HOST", "127.0.0.1:9");  // nothing answers: uploads stay queued
  qputenv("TOVIMAR_CONTENT_HOST", "127.0.0.1:9/c%1");
  QApplication app(argc, argv);
  PrepareShell(app);
  QTranslator english;
  if (english.load(QStringLiteral(":/qm/English.qm")))
    QCoreApplication::installTranslator(&english);
  TstPlayback test;
  test.env = &env;  // the scratch folder holds the course
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_playback.moc"
