// Captions in the main window with the real decoder on generated clips, the PulseAudio null
// sink, real widgets and the reference server: caption files fetched into the course's
// data folder, cues drawn with the frame on screen (also after seeks and at 2x), where the
// text lands on a black picture, the CC menu, the C key and the choice kept per course
// across a restart, the setting, text streams inside MP4 and Matroska files, audio items.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <memory>
#include <vector>

#include "app/Configs.h"
#include "core/Session.h"
#include "player/CaptionTracks.h"
#include "player/Decoder.h"
#include "player/MCaption.h"
#include "player/MVideo.h"
#include "player/Player.h"
#include "player/WFoot.h"
#include "player/WMain.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestServer.h"
#include "tests/ui/tst_window_fixture.h"
#include "ui/WHead.h"
#include "ui/WSide.h"
#include "ui/Win.h"

namespace {

constexpr int Wait = 30000;  // ms; generous for a loaded machine
const QByteArray Publisher = "5f1a0c3e9b7d24a6c8e0f213";
const QByteArray Lid = QByteArray::fromHex("aaaaaaaaaaaaaaaaaaaaaaaa");
const QByteArray Cid = QByteArray::fromHex("bbbbbbbbbbbbbbbbbbbbbbbb");
// One cue from 2 s to 4 s in each language; the SubRip one for the media files' streams.
const QByteArray English = "WEBVTT\n\n00:02.000 --> 00:04.000\n<b>HELLO</b> THERE\n";
const QByteArray Farsi = "WEBVTT\n\n00:02.000 --> 00:04.000\nسلام دنیا\n";
const QByteArray Srt = "1\n00:00:02,000 --> 00:00:04,000\nسلام دنیا\n";

TestServer* server = nullptr;
TestEnv* env = nullptr;

QString Hex(const QByteArray& id) { return QString::fromLatin1(id.toHex()); }

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), bytes.size());
}

// A publisher folder whose img/ holds the caption files.
QString WritePublisher() {
  const QString dir = env->Scratch() + QStringLiteral("/pub");
  QDir().mkpath(dir + QStringLiteral("/img"));
  Write(dir + QStringLiteral("/img/cue.en.vtt"), English);
  Write(dir + QStringLiteral("/img/cue.fa.vtt"), Farsi);
  const QJsonObject course{{"cid", Hex(Cid)},
                           {"sync", 1},
                           {"info", QJsonObject{{"name", "Course"}, {"desc", ""}, {"img", ""}}},
                           {"data", QJsonArray()}};
  const QJsonObject licence{{"lid", Hex(Lid)},
                            {"access", "00112233445566778899aabbccddeeff"},
                            {"code", "TEST-CODE"},
                            {"info", QJsonObject{{"name", "Licence"}}},
                            {"data", QJsonObject{{"exams", QJsonArray()}}},
                            {"courses", QJsonArray{Hex(Cid)}}};
  TestServer::WritePublisherJson(dir, QString::fromLatin1(Publisher), QJsonArray{licence},
                                 QJsonArray{course});
  return dir;
}

int Fetched(const QString& name) {
  int n = 0;
  for (const QJsonValue& v : server->Requests())
    if (v.toObject().value(QStringLiteral("path")).toString() == QStringLiteral("/img/") + name)
      ++n;
  return n;
}

const QJsonArray BothTracks{
    QJsonObject{{"lang", "en"}, {"name", "English"}, {"file", "cue.en.vtt"}},
    QJsonObject{{"lang", "fa"}, {"name", "فارسی"}, {"file", "cue.fa.vtt"}}};

}  // namespace

class TstCaptioning : public QObject {
  Q_OBJECT

  std::unique_ptr<Win> win;
  std::vector<std::unique_ptr<WContent>> items;
  QDir folder;
  QString clip, audioClip;

  WMedia* Media(const QString& file, const QJsonArray& subs, bool audio = false) {
    QByteArray id(12, 0);
    for (char& c : id) c = char(QRandomGenerator::global()->bounded(256));
    const QString qorv = Fixtures::Qorv(file);
    const QJsonObject entry{{"_id", Hex(id)},
                            {"type", audio ? "aud" : "vid"},
                            {"name", "Captioned"},
                            {"time", 8000},
                            {"size", QJsonArray{QFileInfo(qorv).size() - 184, 0}},
                            {"cdn", QJsonArray{1, 0}},
                            {"subs", subs}};
    auto* m = new WMedia(1, entry, nullptr, nullptr, folder);
    items.emplace_back(m);
    QFile::copy(qorv, folder.filePath(Hex(id) + ".qorv"));
    return m;
  }
  void Open() {
    win = std::make_unique<Win>();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    win->resize(1000, 600);
    win->session->SetFolder(folder);
    win->session->Select(Lid, Cid);
    win->decoder->SetFolder(folder);
    win->view->imageDir = QDir(folder.filePath("data"));
    win->setFocus();  // keys go to the player, not to a pane's search field
  }
  void Idle() {
    win->Stop(false, false);
    QTRY_COMPARE_WITH_TIMEOUT(int(win->decoder->pending), 0, Wait);
  }
  MCaption* Caption() const { return win->view->caption; }
  CaptionTracks* Tracks() const { return win->view->captions; }
  // The caption shows exactly while the frame on screen lies in the cue (2 s to 4 s).
  static bool Right(qint64 now, bool shown) {
    return now < 0 || shown == (now >= 2000 && now < 4000);
  }
  void Copy(const char* name) {
    QVERIFY(QFile::copy(env->Scratch() + QStringLiteral("/pub/img/") + QLatin1String(name),
                        folder.filePath(QStringLiteral("data/") + QLatin1String(name))));
  }

 private slots:
  void initTestCase() {
    ClipSpec black = ClipSpec::Small(8);
    black.source = QStringLiteral("color");  // black unless told
    black.fps = 25;
    clip = Fixtures::Clip(QStringLiteral("captions-black"), black);
    ClipSpec a;
    a.seconds = 8;
    a.video = false;
    audioClip = Fixtures::Clip(QStringLiteral("captions-audio"), a);
    QVERIFY(!clip.isEmpty() && !audioClip.isEmpty());
  }
  void init() {
    QDir(env->Scratch() + "/course").removeRecursively();
    QDir().mkpath(env->Scratch() + "/course/data");
    folder = QDir(env->Scratch() + "/course");
    QSqlQuery().exec(QStringLiteral("DELETE FROM configs WHERE key LIKE 'psubs%'"));
    CONFS->psubs = QStringLiteral("en");
    CONFS->prate = 5;
    CONFS->pratea = true;
    Open();
  }
  void cleanup() {
    if (win) Idle();
    win.reset();
    items.clear();
  }

  // A missing caption file is fetched from the course server into the data folder when
  // the item starts (and with the course's images); one with a path in its name is not
  // asked for and not offered.
  void fetched() {
    QJsonArray subs = BothTracks;
    subs.append(QJsonObject{{"lang", "de"}, {"file", "../cue.en.vtt"}});
    WMedia* m = Media(clip, subs);
    server->ClearRequests();
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.filePath("data/cue.en.vtt")), Wait);
    QCOMPARE(Tracks()->Names(), QStringList({"English", "فارسی"}));
    QCOMPARE(Tracks()->Chosen(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!Caption()->Showing().isEmpty(), Wait);  // read once it came
    QVERIFY(!QFile::exists(folder.filePath("data/cue.fa.vtt")));      // only the chosen one
    Idle();
    win->Images(QJsonArray{m->entry});  // the course opens: every named file comes
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.filePath("data/cue.fa.vtt")), Wait);
    QFile f(folder.filePath("data/cue.fa.vtt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), Farsi);
    QCOMPARE(Fetched(QStringLiteral("cue.en.vtt")), 1);
    QCOMPARE(Fetched(QStringLiteral("cue.fa.vtt")), 1);
    for (const QJsonValue& v : server->Requests())
      QVERIFY(
          !v.toObject().value(QStringLiteral("path")).toString().contains(QStringLiteral("..")));
    QVERIFY(!QFile::exists(folder.filePath("cue.en.vtt")));
  }

  // The cue (2 s to 4 s) shows with the frames of its time and goes at its end, after a
  // seek back, and at twice the speed.
  void timing_data() {
    QTest::addColumn<int>("rate");  // slider value: 5 is 1.0x, 15 is 2.0x
    QTest::newRow("1.0x") << 5;
    QTest::newRow("2.0x") << 15;
  }
  void timing() {
    QFETCH(int, rate);
    Copy("cue.en.vtt");
    win->rateSlider->setValue(rate);
    WMedia* m = Media(clip, BothTracks);
    int wrong = 0, seen = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      ++seen;
      if (!Right(Caption()->Now(), Caption()->isVisible())) ++wrong;
    });
    watch.start(5);
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(Caption()->Now() >= 3000, Wait);
    QVERIFY(Caption()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(Caption()->Now() >= 4200, Wait);
    QVERIFY(Caption()->isHidden());
    QVERIFY(win->decoder->Jump(2, 1));
    QTRY_VERIFY_WITH_TIMEOUT(Caption()->Now() >= 2000 && Caption()->Now() < 4000, Wait);
    QVERIFY(Caption()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(Caption()->Now() >= 4000, Wait);
    QVERIFY(Caption()->isHidden());
    QCOMPARE(wrong, 0);
    QVERIFY(seen > 100);
    // The frame's time is the played position.
    QVERIFY(qAbs(Caption()->Now() / 1000 - win->session->position()) <= 1);
  }

  // On a black picture the text lands in a band at the bottom of the video, centred, and
  // nowhere else; with the footer shown the box stands above it.
  void pixels() {
    Copy("cue.en.vtt");
    win->resize(1000, 600);
    WMedia* m = Media(clip, BothTracks);
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(Caption()->isVisible() && Caption()->Now() >= 2200, Wait);
    win->TogglePause();
    QTRY_VERIFY(!win->session->playing());
    win->view->foot->hide();
    win->view->head->hide();
    const QRect video = win->view->video->widget->geometry();
    const QImage shot = win->view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), win->view->size());
    // Every bright pixel of the picture, whose own pixels are all black.
    QRect bright;
    for (int y = video.top(); y <= video.bottom(); ++y)
      for (int x = video.left(); x <= video.right(); ++x)
        if (qGray(shot.pixel(x, y)) > 160) bright |= QRect(x, y, 1, 1);
    QVERIFY2(!bright.isEmpty(), "no caption text");
    QVERIFY(bright.top() > video.top() + video.height() * 3 / 4);  // the bottom band
    QVERIFY(qAbs(bright.center().x() - video.center().x()) < 20);  // centred
    QVERIFY(bright.height() >= video.height() * 3 / 100);          // about 5 % tall
    QVERIFY(bright.height() <= video.height() * 8 / 100);
    // The footer shows: the box goes up above it.
    win->view->foot->show();
    QVERIFY(Caption()->geometry().bottom() < win->view->foot->y());
    win->view->foot->hide();
    QVERIFY(Caption()->geometry().bottom() > win->view->foot->y());
  }

  // A cue of the longest text a file may hold stays inside the picture, however small:
  // its lines wrap, and those the picture cannot hold give way to an ellipsis.
  void longCue_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("text");
    QString words;
    while (words.size() < Captions::MaxCueChars) words += QStringLiteral("lecture words ");
    QTest::newRow("words, 640x360") << QSize(640, 360) << words;
    QTest::newRow("words, 160x90") << QSize(160, 90) << words;
    QTest::newRow("one long word, 320x180")
        << QSize(320, 180) << QString(Captions::MaxCueChars, 'w');
    QTest::newRow("right to left, 640x360")
        << QSize(640, 360) << QString(words.size(), QChar(0x0628));
  }
  void longCue() {
    QFETCH(QSize, picture);
    QFETCH(QString, text);
    const Captions::File file = Captions::Read("WEBVTT\n\n00:00.000 --> 00:09.000\n" +
                                               text.left(Captions::MaxCueChars).toUtf8() + "\n");
    QCOMPARE(file.cues.Size(), 1);
    QWidget view;
    view.resize(picture + QSize(40, 40));
    MCaption caption(&view);
    const QRect area(QPoint(20, 20), picture);
    caption.Area(area);
    caption.Track(&file.cues);
    view.show();
    caption.Time(1000);
    QVERIFY(caption.isVisible());
    QVERIFY2(area.contains(caption.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                               .arg(caption.x())
                                                               .arg(caption.y())
                                                               .arg(caption.width())
                                                               .arg(caption.height())));
  }

  // What shows follows the time given, at once and without a new frame (a paused picture):
  // another track chosen, or the track refreshed after it grew, shows the cue of the time
  // on screen; a cue goes at its end time.
  void atOnce_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("another track chosen") << "track";
    QTest::newRow("refreshed after a cue came") << "refresh";
    QTest::newRow("gone at its end") << "end";
  }
  void atOnce() {
    QFETCH(QString, change);
    const Captions::File a = Captions::Read("WEBVTT\n\n00:01.000 --> 00:02.000\nShort\n");
    const Captions::File b =
        Captions::Read("WEBVTT\n\n00:01.000 --> 00:02.000\nA much longer line of text\n");
    Captions::CueList growing;
    QWidget view;
    view.resize(680, 400);
    const QRect area(20, 20, 640, 360);
    // The width the longer line's box takes, drawn from the start.
    MCaption fresh(&view);
    fresh.Area(area);
    fresh.Track(&b.cues);
    fresh.Time(1500);
    const int longer = fresh.width();
    fresh.Track(nullptr);

    MCaption caption(&view);
    caption.Area(area);
    view.show();
    if (change == "track") {
      caption.Track(&a.cues);
      caption.Time(1500);
      QVERIFY(caption.isVisible());
      QVERIFY(caption.width() < longer);
      caption.Track(&b.cues);
      QCOMPARE(caption.Showing(), QVector<int>{0});
      QVERIFY(caption.isVisible());
      QCOMPARE(caption.width(), longer);
    } else if (change == "refresh") {
      caption.Track(&growing);
      caption.Time(1500);
      QVERIFY(caption.isHidden());
      growing.Insert(b.cues.Cues().at(0));
      caption.Refresh();
      QCOMPARE(caption.Showing(), QVector<int>{0});
      QVERIFY(caption.isVisible());
      QCOMPARE(caption.width(), longer);
    } else {
      caption.Track(&a.cues);
      caption.Time(1999);
      QVERIFY(caption.isVisible());
      caption.Time(2000);
      QVERIFY(caption.Showing().isEmpty());
      QVERIFY(caption.isHidden());
    }
    QCOMPARE(caption.Now(), change == "end" ? 2000 : 1500);
  }

  // The CC menu and the C key choose; the choice is kept per course and survives a
  // restart; a course without a choice follows the setting.
  void choice() {
    CONFS->psubs.clear();  // the setting: Off
    Copy("cue.en.vtt");
    Copy("cue.fa.vtt");
    WMedia* m = Media(clip, BothTracks);
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(win->view->foot->cc->isVisible(), Wait);
    QCOMPARE(Tracks()->Chosen(), -1);
    QTest::mouseClick(win->view->foot->cc, Qt::LeftButton);
    QMenu* menu = Tracks()->menu;
    QTRY_VERIFY(menu->isVisible());
    QStringList entries;
    for (QAction* a : menu->actions()) entries << a->text();
    QCOMPARE(entries, QStringList({"Off", "English", "فارسی"}));
    QVERIFY(menu->actions()[0]->isChecked());
    menu->actions()[2]->trigger();
    menu->hide();
    QCOMPARE(Tracks()->Chosen(), 1);
    QVERIFY(win->view->foot->cc->isChecked());
    QCOMPARE(CaptionTracks::Stored(Cid), QStringLiteral("fa"));
    QTRY_VERIFY_WITH_TIMEOUT(Caption()->isVisible(), Wait);
    QTest::keyClick(win.get(), Qt::Key_C);
    QCOMPARE(Tracks()->Chosen(), -1);
    QCOMPARE(CaptionTracks::Stored(Cid), QStringLiteral("-fa"));
    QVERIFY(Caption()->isHidden());
    QTest::keyClick(win.get(), Qt::Key_C);
    QCOMPARE(Tracks()->Chosen(), 1);
    QTest::keyClick(win.get(), Qt::Key_C);
    QCOMPARE(Tracks()->Chosen(), -1);

    // A restart: off, whatever the setting says; C brings back the track chosen last.
    Idle();
    win.reset();
    CONFS->psubs = QStringLiteral("en");
    Open();
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(win->view->foot->cc->isVisible(), Wait);
    QCOMPARE(Tracks()->Chosen(), -1);
    QTest::keyClick(win.get(), Qt::Key_C);
    QCOMPARE(Tracks()->Chosen(), 1);
    Idle();
    win.reset();
    Open();
    win->Start(m);
    QCOMPARE(Tracks()->Chosen(), 1);
    Idle();

    // Another course has no choice: the setting decides.
    win->session->Select(win->session->lid(), QByteArray::fromHex("cccccccccccccccccccccccc"));
    win->Start(m);
    QCOMPARE(Tracks()->Chosen(), 0);
    // Ctrl+C is not the caption key.
    QTest::keyClick(win.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Tracks()->Chosen(), 0);
  }

  // The settings pane's row stores the language; a new configuration record reads it.
  void setting() {
    auto* box = win->side->findChild<QComboBox*>(QStringLiteral("captions"));
    QVERIFY(box);
    QCOMPARE(box->itemText(0), QStringLiteral("Off"));
    const int fa = box->findData(QStringLiteral("fa"));
    QVERIFY(fa > 0);
    box->setCurrentIndex(fa);
    QCOMPARE(CONFS->psubs, QStringLiteral("fa"));
    Configs again;
    again.Load();
    QCOMPARE(again.psubs, QStringLiteral("fa"));
    box->setCurrentIndex(0);
    Configs off;
    off.Load();
    QCOMPARE(off.psubs, QString());
  }

  // Text streams inside the media file are offered beside the files and drawn the same
  // way; their language picks them like a file's.
  void streams_data() {
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("codec");
    QTest::newRow("mov_text in MP4") << "mp4"
                                     << "mov_text";
    QTest::newRow("SubRip in Matroska") << "mkv"
                                        << "srt";
    QTest::newRow("WebVTT in Matroska") << "mkv"
                                        << "webvtt";
  }
  void streams() {
    QFETCH(QString, container);
    QFETCH(QString, codec);
    CONFS->psubs = QStringLiteral("fa");
    const QString srt = env->Scratch() + QStringLiteral("/cue.srt");
    Write(srt, Srt);
    const QString out = env->Scratch() + QStringLiteral("/streams-") + codec + "." + container;
    QFile::remove(out);
    QByteArray log;
    QCOMPARE(Fixtures::Run(QStringLiteral("ffmpeg"),
                           {"-nostdin",
                            "-loglevel",
                            "error",
                            "-y",
                            "-i",
                            clip,
                            "-i",
                            srt,
                            "-map",
                            "0",
                            "-map",
                            "1",
                            "-c:v",
                            "copy",
                            "-c:a",
                            "copy",
                            "-c:s",
                            codec,
                            "-metadata:s:s:0",
                            "language=per",
                            out},
                           &log),
             0);
    WMedia* m = Media(
        out, QJsonArray{QJsonObject{{"lang", "en"}, {"name", "English"}, {"file", "cue.en.vtt"}}});
    Copy("cue.en.vtt");
    win->Start(m);
    QTRY_COMPARE_WITH_TIMEOUT(Tracks()->Names(), QStringList({"English", "فارسی"}), Wait);
    QCOMPARE(Tracks()->Chosen(), 1);  // the stream's language, from "per"
    QTRY_VERIFY_WITH_TIMEOUT(Caption()->Now() >= 2500, Wait);
    QVERIFY(Caption()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(Caption()->Now() >= 4200, Wait);
    QVERIFY(Caption()->isHidden());
  }

  // An audio item: the cue shows over the picture, from the audio heard.
  void audio() {
    Copy("cue.en.vtt");
    WMedia* m = Media(audioClip, BothTracks, true);
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(Caption()->Now() >= 2300, Wait);
    QVERIFY(Caption()->isVisible());
    QVERIFY(win->view->rect().contains(Caption()->geometry()));
    QTRY_VERIFY_WITH_TIMEOUT(Caption()->Now() >= 4300, Wait);
    QVERIFY(Caption()->isHidden());
  }
};

int main(int argc, char* argv[]) {
  TestEnv testEnv;
  env = &testEnv;
  PrivateBus bus;
  TestServer testServer;
  server = &testServer;
  QApplication app(argc, argv);
  if (!testServer.Serve(WritePublisher(), QString::fromLatin1(Publisher))) return 1;
  PrepareShell(app);
  CONFS->ltr = true;
  QTranslator english;
  InstallEnglish(app, english);
  TstCaptioning test;
  return testEnv.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_captioning.moc"
