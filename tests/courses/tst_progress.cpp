// The learner's progress, through the real main window against the reference server over
// TLS with a packed course of generated clips: the union of the stretches played (as a
// table), the part watched and the check marks after playing, stopping, reopening and a
// restart; the course row's count and Continue; the up-next notice and its setting; N and
// Shift+N; the item and course menus; and the viewing record sent, the same bytes whatever
// the progress holds.
#include <QCursor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWidgetAction>
#include <memory>

#include "app/Startup.h"
#include "core/Session.h"
#include "courses/CourseModel.h"
#include "courses/ItemKind.h"
#include "courses/Progress.h"
#include "courses/SCourse.h"
#include "courses/SCourses.h"
#include "courses/WContent.h"
#include "courses/WCourse.h"
#include "courses/WProgress.h"
#include "player/Decoder.h"
#include "player/MNext.h"
#include "player/Player.h"
#include "player/WMain.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestServer.h"
#include "tests/ui/tst_window_fixture.h"
#include "ui/BButton.h"
#include "ui/MError.h"
#include "ui/SActivate.h"
#include "ui/WDialog.h"
#include "ui/WSide.h"
#include "ui/Win.h"
#include "views/MExam.h"
#include "views/MText.h"

namespace {

const char* const Code = "PROGRESS-TOVIMAR-01";
constexpr int Long = 120000;  // ms; generous waits on a loaded machine
constexpr int Fast = 35;      // rate slider: 4.0x

// Item ids of the packed course, by number.
const QByteArray Ids[] = {{},
                          QByteArray::fromHex("0000000000000000000000a1"),
                          QByteArray::fromHex("0000000000000000000000a2"),
                          QByteArray::fromHex("0000000000000000000000a3"),
                          QByteArray::fromHex("0000000000000000000000a4"),
                          QByteArray::fromHex("0000000000000000000000a5"),
                          QByteArray::fromHex("0000000000000000000000a6")};
constexpr int Items = 6;

TestEnv* env = nullptr;
TestServer* server = nullptr;
Startup* shell = nullptr;  // installs a language's catalogue and direction as start-up does

using Pairs = QList<QPair<int, int>>;
using Spans = Progress::Spans;

QString Hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

// A course of two segments: 1. a video of 60 s, 2. one of 20 s, 3. a text; then a
// prerequisite exam the licence has passed, 5. and 6. videos of 20 s.
QString Pack() {
  const QString longClip = Fixtures::Clip(QStringLiteral("progress-60"), ClipSpec::Small(60));
  const QString shortClip = Fixtures::Clip(QStringLiteral("progress-20"), ClipSpec::Small(20));
  if (longClip.isEmpty() || shortClip.isEmpty()) return QString();
  const QString src = env->Scratch() + QStringLiteral("/progress-src");
  const QString out = env->Scratch() + QStringLiteral("/progress-pub");
  QDir().mkpath(src + QStringLiteral("/media"));
  const auto video = [](int n, const char* name, const char* media) {
    return QJsonObject{{"type", "vid"}, {"id", Hex(Ids[n])}, {"name", name}, {"media", media}};
  };
  const QJsonObject manifest{
      {"publisher", QLatin1String(Fixtures::kPublisherId)},
      {"licences", QJsonArray{QJsonObject{{"code", QLatin1String(Code)},
                                          {"info", QJsonObject{{"name", "Progress licence"}}},
                                          {"data", QJsonObject{{"exams", QJsonArray{Hex(Ids[4])}}}},
                                          {"courses", QJsonArray{"steps"}}}}},
      {"courses",
       QJsonArray{QJsonObject{
           {"key", "steps"},
           {"name", "Steps"},
           {"desc", "<p>A course to come through.</p>"},
           {"entries",
            QJsonArray{
                QJsonObject{{"type", "seg"}, {"name", "Basics"}},
                video(1, "Chords and colours", "media/long.mp4"),
                video(2, "Scales", "media/short.mp4"),
                QJsonObject{{"type", "txt"},
                            {"id", Hex(Ids[3])},
                            {"name", "Reading"},
                            {"text", "reading.html"}},
                QJsonObject{{"type", "seg"}, {"name", "Checks"}},
                QJsonObject{{"type", "exm"},
                            {"id", Hex(Ids[4])},
                            {"name", "Check"},
                            {"time", 5},
                            {"preq", 1},
                            {"questions", QJsonArray{QJsonObject{{"desc", "Which?"},
                                                                 {"opts", QJsonArray{"A", "B"}}}}}},
                video(5, "After the check", "media/short.mp4"),
                video(6, "Last one", "media/short.mp4"),
            }}}}}};
  QFile m(src + QStringLiteral("/manifest.json"));
  QFile t(src + QStringLiteral("/reading.html"));
  if (!m.open(QIODevice::WriteOnly) || !t.open(QIODevice::WriteOnly)) return QString();
  m.write(QJsonDocument(manifest).toJson());
  t.write("<p>Some reading.</p>");
  m.close();
  t.close();
  QByteArray log;
  if (!QFile::copy(longClip, src + QStringLiteral("/media/long.mp4")) ||
      !QFile::copy(shortClip, src + QStringLiteral("/media/short.mp4")) ||
      Fixtures::Run(QStringLiteral(TOVIMAR_PACK_BIN),
                    {QStringLiteral("--preset"), QStringLiteral("ultrafast"), src, out},
                    &log) != 0) {
    qWarning("packing failed: %s", log.constData());
    return QString();
  }
  return out;
}

// The payload of a viewing record as it always was: the item id, then (start, end) pairs
// as big-endian 16-bit numbers.
QString Record(const QByteArray& id, const Pairs& pairs) {
  QByteArray b = id;
  QDataStream out(&b, QIODevice::Append);
  for (const auto& p : pairs) out << qint16(p.first) << qint16(p.second);
  return Hex(b);
}

// The item progress row of the library, or -1 for flags when there is none.
Progress::Item Stored(const QByteArray& id, bool* present = nullptr) {
  const auto all = Progress::Read(QVector<QByteArray>{id});
  if (present) *present = all.contains(id);
  return all.value(id);
}

int MetaRows(int key) {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT COUNT(*) FROM metas WHERE key = ?"));
  q.addBindValue(key);
  return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

}  // namespace

class TstProgress : public QObject {
  Q_OBJECT

  std::unique_ptr<Win> win;

  void Open() {
    win = std::make_unique<Win>();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    SActivate* activate = win->side->activate;
    if (activate && activate->isVisible()) {
      QTest::keyClicks(activate->code, QLatin1String(Code));
      QTest::mouseClick(activate->submit, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(win->side->courses->isVisible(), Long);
  }
  WCourse* Row() {
    const QList<WCourse*> rows = win->side->courses->content->findChildren<WCourse*>();
    return rows.size() == 1 ? rows[0] : nullptr;
  }
  // Opens the course with a click on its row (or on its Continue) and waits for the pane.
  bool Course(bool resume = false) {
    WCourse* row = Row();
    if (!row) return false;
    if (resume)
      QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier,
                        row->continueLabel->geometry().center());
    else
      QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->nameLabel->geometry().center());
    return QTest::qWaitFor([&] { return win->side->course->isVisible() && win->side->isEnabled(); },
                           Long);
  }
  void Leave() {
    QTest::mouseClick(win->side->course->back, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(win->side->courses->isVisible(), Long);
  }
  // The item of a number, made as the pane makes it when asked.
  WContent* Item(int n) {
    SCourse* pane = win->side->course;
    return pane->Item(pane->Find(Ids[n]));
  }
  // Waits until the decoder is idle again.
  void Idle() {
    win->Stop(false, false);
    QTRY_COMPARE_WITH_TIMEOUT(int(win->decoder->pending), 0, Long);
  }
  bool Ticked(WContent* item) { return item->tick && item->tick->isVisible(); }
  QJsonArray Uploads() {
    QJsonArray all;
    for (const QJsonValue& v : server->Uploads())
      if (v.toObject().value("kind").toInt() == 110) all.append(v);
    return all;
  }
  // Plays a video of 20 s from its start until it ends and waits paused.
  void PlayToEnd(int n) {
    win->rateSlider->setValue(Fast);
    WContent* item = Item(n);
    QVERIFY(item);
    win->Start(item);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 15, Long);
    QTRY_VERIFY_WITH_TIMEOUT(!win->session->playing(), Long);  // the end reached
    QVERIFY(item->done);
  }

 private slots:
  // The union of the stretches played: overlapping and touching stretches join, seeks
  // back and forth add in any order, what lies past the item's end does not count.
  void spans_data() {
    QTest::addColumn<Pairs>("before");  // stored spans
    QTest::addColumn<Pairs>("record");  // the viewing record's intervals
    QTest::addColumn<int>("seconds");   // the item's duration
    QTest::addColumn<Pairs>("after");
    QTest::addColumn<int>("covered");  // units within the item
    QTest::newRow("first playback") << Pairs{} << Pairs{{0, 4}} << 60 << Pairs{{0, 4}} << 4;
    QTest::newRow("overlap") << Pairs{{0, 4}} << Pairs{{2, 6}} << 60 << Pairs{{0, 6}} << 6;
    QTest::newRow("inside") << Pairs{{0, 8}} << Pairs{{2, 5}} << 60 << Pairs{{0, 8}} << 8;
    QTest::newRow("touching") << Pairs{{0, 4}} << Pairs{{4, 8}} << 60 << Pairs{{0, 8}} << 8;
    QTest::newRow("a unit apart") << Pairs{{0, 4}} << Pairs{{5, 8}} << 60 << Pairs{{0, 4}, {5, 8}}
                                  << 7;
    QTest::newRow("seek forward, then back")
        << Pairs{} << Pairs{{0, 2}, {8, 10}, {1, 4}} << 60 << Pairs{{0, 4}, {8, 10}} << 6;
    QTest::newRow("bridging two spans")
        << Pairs{{0, 2}, {6, 9}} << Pairs{{1, 7}} << 60 << Pairs{{0, 9}} << 9;
    QTest::newRow("past the end") << Pairs{{0, 10}} << Pairs{{10, 14}} << 60 << Pairs{{0, 14}}
                                  << 12;
    QTest::newRow("62 s: 13 units, the last one started")
        << Pairs{} << Pairs{{0, 12}} << 62 << Pairs{{0, 12}} << 12;
    QTest::newRow("62 s: the unit begun at the end counts")
        << Pairs{} << Pairs{{0, 13}} << 62 << Pairs{{0, 13}} << 13;
    QTest::newRow("empty and reversed add nothing")
        << Pairs{{3, 5}} << Pairs{{7, 7}, {9, 8}} << 60 << Pairs{{3, 5}} << 2;
    QTest::newRow("no duration") << Pairs{} << Pairs{{0, 4}} << 0 << Pairs{{0, 4}} << 0;
  }
  void spans() {
    QFETCH(Pairs, before);
    QFETCH(Pairs, record);
    QFETCH(int, seconds);
    QFETCH(Pairs, after);
    QFETCH(int, covered);
    const Spans joined = Progress::Union(Spans(before.begin(), before.end()), record);
    QCOMPARE(Pairs(joined.begin(), joined.end()), after);
    QCOMPARE(Progress::Covered(joined, Progress::Units(seconds)), covered);
    // Stored and read back unchanged.
    QCOMPARE(Progress::Decode(Progress::Encode(joined)), joined);
  }

  // A media item is done from 90 % watched on, or once its flag is set; a later playback
  // that stops short of the end keeps a flag set by hand or by an earlier end.
  void done_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<Pairs>("watched");
    QTest::addColumn<bool>("marked");  // set by hand before the playback
    QTest::addColumn<bool>("ended");   // an earlier playback reached the end
    QTest::addColumn<bool>("done");
    QTest::newRow("exactly 90 %") << 50 << Pairs{{0, 9}} << false << false << true;
    QTest::newRow("just under 90 %") << 100 << Pairs{{0, 17}} << false << false << false;
    QTest::newRow("marked, then played part-way") << 60 << Pairs{{0, 2}} << true << false << true;
    QTest::newRow("ended, then played part-way") << 60 << Pairs{{0, 2}} << false << true << true;
  }
  void done() {
    QFETCH(int, seconds);
    QFETCH(Pairs, watched);
    QFETCH(bool, marked);
    QFETCH(bool, ended);
    QFETCH(bool, done);
    const QByteArray id = QByteArray::fromHex("00000000000000000000d0e1");
    QVERIFY(Progress::SetDone(id, false));
    if (marked) QVERIFY(Progress::SetDone(id, true));
    if (ended) QVERIFY(Progress::Add(id, {{0, 1}}, true));
    QVERIFY(Progress::Add(id, watched, false));
    CourseModel model;
    CourseModel::Place place;
    place.kind = ItemKind::MEDIA;
    place.entry = QJsonObject{{"time", seconds * 1000}};
    model.places.append(place);
    Progress::Apply(model, 0, Stored(id));
    QCOMPARE(model.places[0].done, done);
    QVERIFY(Progress::SetDone(id, false));
  }

  // The notice counts down from 5 s, one tick a second, and asks for the next item on the
  // fifth tick; it never says "Starts in 0 s".
  void countdown_data() {
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("count");  // what it says after them
    QTest::addColumn<bool>("due");
    QTest::newRow("shown") << 0 << "Starts in 5 s" << false;
    QTest::newRow("1 s") << 1 << "Starts in 4 s" << false;
    QTest::newRow("4 s") << 4 << "Starts in 1 s" << false;
    QTest::newRow("5 s: due") << 5 << "Starts in 1 s" << true;
  }
  void countdown() {
    QFETCH(int, ticks);
    QFETCH(QString, count);
    QFETCH(bool, due);
    QWidget view;
    view.resize(800, 600);
    MNext next(&view);
    int asked = 0;
    connect(&next, &MNext::Due, [&] { ++asked; });
    next.Show(QStringLiteral("2. Scales"));
    QCOMPARE(next.timer->interval(), 1000);
    for (int i = 0; i < ticks; ++i) QMetaObject::invokeMethod(next.timer, "timeout");
    QCOMPARE(next.count->text(), count);
    QCOMPARE(asked, due ? 1 : 0);
    QCOMPARE(next.isHidden(), due);
    QCOMPARE(next.timer->isActive(), !due);
  }

  // The bar fills from where reading starts: the left, or the right in a right-to-left
  // layout.
  void bars_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("filled");  // x of a filled pixel
    QTest::addColumn<int>("empty");
    QTest::newRow("left to right") << int(Qt::LeftToRight) << 10 << 90;
    QTest::newRow("right to left") << int(Qt::RightToLeft) << 90 << 10;
  }
  void bars() {
    QFETCH(int, direction);
    QFETCH(int, filled);
    QFETCH(int, empty);
    WProgress bar;
    bar.setLayoutDirection(Qt::LayoutDirection(direction));
    bar.resize(100, bar.sizeHint().height());
    bar.Set(0.25);
    const QImage image = bar.grab().toImage();
    const int y = image.height() - 1;
    QCOMPARE(QColor(image.pixel(filled, y)), QColor(0xdd, 0xaa, 0x00));
    QCOMPARE(QColor(image.pixel(empty, y)), QColor(0x55, 0x55, 0x55));
  }

  // 20 s of the 60 s video, stopped: about a third shown, no check, the record sent as
  // ever; the course row counts and continues there. Continue resumes it at the stored
  // second; played to its end it is checked; after a restart all of it is unchanged.
  void watched() {
    CONFS->pcont = true;
    Open();
    QVERIFY(!Row()->doneLabel);  // never opened: nothing to count yet
    QVERIFY(Course());
    auto* first = static_cast<WMedia*>(Item(1));
    QVERIFY(first && !first->bar && !Ticked(first));
    QCOMPARE(win->side->course->percent->text(), QStringLiteral("16%"));  // the passed exam

    win->rateSlider->setValue(Fast);
    QTest::mouseClick(first, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 20, Long);
    win->TogglePause();
    const int stopped = win->session->position();
    Leave();

    // The viewing record as it always was.
    QTRY_COMPARE_WITH_TIMEOUT(Uploads().size(), 1, Long);
    QCOMPARE(Uploads().last().toObject().value("payload").toString(),
             Record(Ids[1], {{0, qRound(stopped * 0.2)}}));

    WCourse* row = Row();
    QVERIFY(row && row->doneLabel && row->continueLabel);
    QCOMPARE(row->doneLabel->text().mid(1), QStringLiteral("1 of 6 done"));
    QVERIFY(row->continueLabel->isVisible());
    QCOMPARE(
        row->continueLabel->text().mid(1),
        QStringLiteral("Continue: 1. Chords and colours, 0:%1").arg(stopped, 2, 10, QChar('0')));
    QCOMPARE(row->bar->part, 1.0 / 6);

    // Reopened: about a third, no check; its segment open and the item in view.
    QVERIFY(Course());
    first = static_cast<WMedia*>(Item(1));
    QVERIFY(first->segment->expanded);
    QVERIFY(first->bar && first->bar->isVisible());
    QVERIFY2(first->part > 0.3 && first->part < 0.45, qPrintable(QString::number(first->part)));
    QVERIFY(!Ticked(first));
    Leave();

    // Continue: the course opens with the item playing from the stored second, also
    // when items otherwise start at 0.
    CONFS->pcont = false;
    QTest::mouseClick(Row(), Qt::LeftButton, Qt::NoModifier,
                      Row()->continueLabel->geometry().center());
    QTRY_VERIFY_WITH_TIMEOUT(win->side->course->isVisible() && win->side->isEnabled(), Long);
    first = static_cast<WMedia*>(Item(1));
    QCOMPARE(win->current.data(), static_cast<WContent*>(first));
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() > 0, Long);
    QCOMPARE(int(win->decoder->seekTarget), stopped);
    QVERIFY2(qAbs(win->session->position() - stopped) <= 2,
             qPrintable(QString::number(win->session->position())));
    CONFS->pcont = true;

    // On to its end: checked, and the next item offered.
    QTRY_VERIFY_WITH_TIMEOUT(Ticked(first), Long);
    QVERIFY(first->done && first->bar->part == 1.0);
    QVERIFY(win->upNext && win->upNext->isVisible());
    QCOMPARE(win->upNext->name->text().mid(1), QStringLiteral("2. Scales"));
    QTest::mouseClick(win->upNext->cancel, Qt::LeftButton);
    QVERIFY(win->upNext->isHidden());
    QVERIFY(!win->upNext->timer->isActive());  // nothing will start
    QCOMPARE(win->current.data(), static_cast<WContent*>(first));
    QTRY_VERIFY_WITH_TIMEOUT(!win->session->playing(), Long);  // the ended item waits paused
    QCOMPARE(win->side->course->percent->text(), QStringLiteral("33%"));
    Leave();

    // After a restart: the same.
    Idle();
    win.reset();
    Open();
    row = Row();
    QCOMPARE(row->doneLabel->text().mid(1), QStringLiteral("2 of 6 done"));
    QCOMPARE(row->continueLabel->text().mid(1), QStringLiteral("Continue: 2. Scales, 0:00"));
    // Return on the focused row continues there.
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(win->side->course->isVisible() && win->side->isEnabled(), Long);
    QCOMPARE(win->current.data(), Item(2));
    Idle();
    first = static_cast<WMedia*>(Item(1));
    QVERIFY(Ticked(first));
    QVERIFY(first->part > 0.9);
    // Every record sent kept its form: kind 110, the item's id, then whole pairs.
    for (const QJsonValue& v : Uploads()) {
      const QString payload = v.toObject().value("payload").toString();
      QVERIFY(payload.startsWith(Hex(Ids[1])));
      QCOMPARE((payload.size() - 24) % 8, 0);
    }

    // A 20 s item stopped part-way starts again from 0 (the player resumes nothing within
    // an item's last 30 s), and Continue says so.
    win->rateSlider->setValue(5);
    QTest::mouseClick(Item(2), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 3, Long);
    Leave();
    QCOMPARE(Row()->continueLabel->text().mid(1), QStringLiteral("Continue: 2. Scales, 0:00"));
    QVERIFY(Course());
  }

  // Continue names the second the item will start from: an item stopped within its last
  // 30 s starts from 0, one stopped earlier where it stopped.
  void continueNearEnd_data() {
    QTest::addColumn<int>("at");  // seconds of the 60 s item
    QTest::addColumn<QString>("said");
    QTest::newRow("30 s before the end: from 0") << 30 << "0:00";
    QTest::newRow("31 s before the end: there") << 29 << "0:29";
  }
  void continueNearEnd() {
    QFETCH(int, at);
    QFETCH(QString, said);
    QVERIFY(win && win->side->course->isVisible());
    win->rateSlider->setValue(5);
    QTest::mouseClick(Item(1), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->playing() && win->session->position() >= 1, Long);
    win->TogglePause();
    win->session->SetPosition(at);  // where the paused picture stands
    Leave();
    const QString shown = Row()->continueLabel->text().mid(1);
    QVERIFY(Course());  // the next case finds the course open, whatever this one found
    QCOMPARE(shown, QStringLiteral("Continue: 1. Chords and colours, ") + said);
  }

  // When a media item ends, the next one is named and started after the countdown: a text
  // item is shown (and done once shown for 10 s); with the setting off nothing starts; an
  // item behind a prerequisite exam not passed gets its error and nothing else.
  void upNext() {
    QVERIFY(win && win->side->course->isVisible());
    PlayToEnd(2);
    QVERIFY(win->upNext->isVisible());
    QCOMPARE(win->upNext->name->text().mid(1), QStringLiteral("3. Reading"));
    WContent* reading = Item(3);
    QTRY_COMPARE_WITH_TIMEOUT(win->current.data(), reading, Long);
    QVERIFY(win->upNext->isHidden());
    QVERIFY(win->view->text->isVisible());
    QVERIFY(!reading->done);
    QTRY_VERIFY_WITH_TIMEOUT(Ticked(reading), Long);  // shown for 10 s
    QVERIFY(Stored(Ids[3]).flags & Progress::Done);

    // Playing the ended item again closes the notice.
    PlayToEnd(2);
    QVERIFY(win->upNext->isVisible());
    win->TogglePause();
    QVERIFY(win->session->playing());
    QVERIFY(win->upNext->isHidden());
    QVERIFY(!win->upNext->timer->isActive());
    Idle();

    // The setting off: the end is only an end.
    CONFS->pnext = false;
    PlayToEnd(2);
    QVERIFY(win->upNext->isHidden());
    QVERIFY(!win->upNext->timer->isActive());
    QCOMPARE(win->current.data(), Item(2));
    CONFS->pnext = true;
    Idle();

    // The next item's prerequisite exam no longer passed (as when the licence stops
    // listing it): the error, and no item open.
    auto* check = static_cast<WExam*>(Item(4));
    PlayToEnd(5);
    check->passed = false;
    QCOMPARE(win->upNext->name->text().mid(1), QStringLiteral("6. Last one"));
    QTRY_VERIFY_WITH_TIMEOUT(win->view->error->isVisible(), Long);
    QCOMPARE(win->view->error->code, 5);
    QVERIFY(win->current.isNull());
    QVERIFY(win->upNext->isHidden());
    check->passed = true;
    Idle();
  }

  // N starts the next item of the course, whatever its kind; Shift+N the one before.
  void keys() {
    WContent* scales = Item(2);
    win->rateSlider->setValue(5);
    win->Start(scales);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 1, Long);
    win->activateWindow();
    QTest::keyClick(win.get(), Qt::Key_N);
    QCOMPARE(win->current.data(), Item(3));
    QVERIFY(win->view->text->isVisible());
    QTest::keyClick(win.get(), Qt::Key_N, Qt::ShiftModifier);
    QCOMPARE(win->current.data(), scales);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 1 && win->decoder->pending <= 1, Long);
    QTest::keyClick(win.get(), Qt::Key_N);
    QTest::keyClick(win.get(), Qt::Key_N);
    QCOMPARE(win->current.data(), Item(4));  // the exam is shown
    QVERIFY(win->view->exam->isVisible());
    Idle();
  }

  // The item menu: Mark as Not Done forgets an item's progress, Mark as Done checks it;
  // exams have neither (the course server passes them).
  void itemMenu() {
    QMenu menu;  // owns the entries
    const auto entries = [&menu](WContent* item) {
      menu.clear();
      item->ProgressEntries(&menu);
      return menu.actions();
    };
    const auto text = [](QAction* a) {
      return static_cast<QLabel*>(static_cast<QWidgetAction*>(a)->defaultWidget())->text();
    };
    WContent* first = Item(1);
    QVERIFY(first->done);
    QList<QAction*> actions = entries(first);
    QCOMPARE(actions.size(), 1);
    QCOMPARE(text(actions[0]), QStringLiteral("Mark as Not Done"));
    actions[0]->trigger();
    QVERIFY(!first->done && !Ticked(first));
    QVERIFY(!first->bar->isVisible());
    bool present = true;
    Stored(Ids[1], &present);
    QVERIFY(!present);

    WContent* last = Item(6);
    QVERIFY(!last->done);
    actions = entries(last);
    QCOMPARE(text(actions[0]), QStringLiteral("Mark as Done"));
    actions[0]->trigger();
    QVERIFY(Ticked(last));
    QVERIFY(Stored(Ids[6]).flags & Progress::Done);
    QVERIFY(entries(Item(4)).isEmpty());
    // Counted: 2, 3, 4 (the exam), 5 and 6; not 1.
    QCOMPARE(win->side->course->percent->text(), QStringLiteral("83%"));
  }

  // The viewing record is the same function of the playback with progress stored or not:
  // 6 s or more of the last video from its start, stopped, with nothing stored and again
  // with the item done, stretches stored and up next on.
  void recordUnchanged() {
    CONFS->pcont = false;
    WContent* last = Item(6);
    win->rateSlider->setValue(5);
    for (bool stored : {false, true}) {
      if (stored) {
        QVERIFY(Progress::Add(Ids[6], {{0, 2}, {5, 9}}, true));
      } else {
        Progress::SetDone(Ids[6], false);
      }
      const int before = Uploads().size();
      win->Start(last);
      QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 6, Long);
      win->TogglePause();
      const int stopped = win->session->position();
      Idle();
      QTRY_COMPARE_WITH_TIMEOUT(Uploads().size(), before + 1, Long);
      QCOMPARE(Uploads().last().toObject().value("payload").toString(),
               Record(Ids[6], {{0, qRound(stopped * 0.2)}}));
    }
    CONFS->pcont = true;
  }

  // Reset Progress asks first, then forgets what the course's items hold (a passed exam
  // stays done); deleting the course forgets its progress too.
  void courseMenu() {
    Leave();
    WCourse* row = Row();
    QVERIFY(row->continueLabel->isVisible());
    // The row's menu offers it last.
    QStringList entries;
    QTimer::singleShot(0, this, [&entries] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions())
        entries << static_cast<QLabel*>(static_cast<QWidgetAction*>(a)->defaultWidget())->text();
      menu->close();
    });
    row->Menu(QCursor::pos());
    QCOMPARE(entries.value(entries.size() - 1), QStringLiteral("Reset Progress"));
    row->ResetProgress();
    WDialog* dialog = nullptr;
    for (WDialog* d : row->findChildren<WDialog*>())
      if (d->isVisible()) dialog = d;
    QVERIFY(dialog);
    QPushButton* reset = nullptr;
    for (QPushButton* b : dialog->buttons->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Reset Progress")) reset = b;
    QVERIFY(reset);
    QVERIFY(MetaRows(Progress::ItemKey) > 0);
    QTest::mouseClick(reset, Qt::LeftButton);
    QCOMPARE(MetaRows(Progress::ItemKey), 0);
    QCOMPARE(row->doneLabel->text().mid(1), QStringLiteral("1 of 6 done"));
    QVERIFY(row->continueLabel->isHidden());

    QVERIFY(Course());
    for (int n = 1; n <= Items; ++n) QCOMPARE(Item(n)->done, n == 4);
    win->MarkDone(Item(3), true);
    Leave();
    QCOMPARE(MetaRows(Progress::ItemKey), 1);
    QCOMPARE(MetaRows(Progress::CourseKey), 1);
    Row()->RemoveCourse();
    QCOMPARE(MetaRows(Progress::ItemKey), 0);
    QCOMPARE(MetaRows(Progress::CourseKey), 0);
    Idle();
    win.reset();
  }

  // Pictures for a person to look at, when TOVIMAR_SHOTS names a folder: the course row
  // with Continue, the course with mixed progress and the up-next notice, in English and
  // in Farsi.
  void screenshots() {
    const QString folder = qEnvironmentVariable("TOVIMAR_SHOTS");
    if (folder.isEmpty()) QSKIP("TOVIMAR_SHOTS not set");
    const auto shoot = [&](const QString& name) {
      QTest::qWait(300);
      QVERIFY(win->grab().save(folder + "/" + name + ".png"));
    };
    for (const QString& language : {QStringLiteral("English"), QStringLiteral("Farsi")}) {
      CONFS->plang = language;
      shell->Translate();
      const QString l = language.left(2).toLower() + "-";
      Open();
      QVERIFY(Course());  // the summary made
      Leave();
      QVERIFY(Progress::Add(Ids[1], {{0, 12}}, true));
      QVERIFY(Progress::Add(Ids[2], {{0, 2}}, false));
      QVERIFY(Progress::SetDone(Ids[3], true));
      QVERIFY(Progress::Add(Ids[5], {{0, 3}}, false));
      Progress::Summary s = Progress::Of(win->session->lid(), win->session->cid());
      s.done = 3;
      s.last = Ids[2];
      s.number = 2;
      s.name = QStringLiteral("Scales");
      s.at = 11;
      QVERIFY(Progress::Store(win->session->lid(), win->session->cid(), s));
      win->side->Home();
      shoot(l + "row");
      QVERIFY(Course());
      for (WSegment* segment : win->side->course->content->findChildren<WSegment*>())
        if (!segment->expanded) QTest::mouseClick(segment->head, Qt::LeftButton);
      shoot(l + "course");
      PlayToEnd(5);
      QVERIFY(win->upNext->isVisible());
      shoot(l + "upnext");
      QTest::mouseClick(win->upNext->cancel, Qt::LeftButton);
      Idle();
      Leave();
      Progress::Forget(win->session->lid(), win->session->cid(), {});
      for (const QByteArray& id : Ids) Progress::SetDone(id, false);
      win.reset();
    }
    CONFS->plang = QStringLiteral("English");
    shell->Translate();
  }
};

int main(int argc, char* argv[]) {
  TestEnv testEnv;
  env = &testEnv;
  QDir().mkpath(testEnv.Scratch() + QStringLiteral("/home"));
  qputenv("HOME", QFile::encodeName(testEnv.Scratch() + QStringLiteral("/home")));
  PrivateBus bus;
  TestServer testServer;
  server = &testServer;
  QApplication app(argc, argv);
  const QString publisher = Pack();
  if (publisher.isEmpty()) return 1;
  if (!testServer.Serve(publisher, QLatin1String(Fixtures::kPublisherId),
                        {QStringLiteral("--state"), testEnv.Scratch() + "/server.db"}))
    return 1;
  PrepareShell(app);
  Startup::Fonts();
  Startup startup;
  shell = &startup;
  CONFS->plang = QStringLiteral("English");
  startup.Translate();
  TstProgress test;
  return testEnv.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_progress.moc"
