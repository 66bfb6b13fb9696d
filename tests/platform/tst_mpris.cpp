// The desktop's media controls on the test run's private session bus, driven from a second
// bus connection as a desktop panel would: the name and the root interface, a generated
// clip playing (status, metadata, pause, seeking, rate and volume against the footer's
// sliders), the next and previous media item of the course, an exam refusing them, and a
// window started without any bus.
#include <QAbstractButton>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSlider>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "core/Session.h"
#include "courses/SCourse.h"
#include "courses/SCourses.h"
#include "courses/WContent.h"
#include "platform/Mpris.h"
#include "player/Decoder.h"
#include "player/Player.h"
#include "player/WFoot.h"
#include "player/WMain.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/TestEnv.h"
#include "tests/ui/tst_window_fixture.h"
#include "tests/views/ExamRun.h"
#include "ui/BButton.h"
#include "ui/WSide.h"
#include "ui/Win.h"

namespace {

constexpr int Wait = 30000;  // ms; generous for a loaded machine
constexpr const char* PlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* RootInterface = "org.mpris.MediaPlayer2";
constexpr const char* NoBusVariable = "TOVIMAR_TEST_NO_BUS";
const QByteArray Lid = QByteArray::fromHex("a1");
const QByteArray Cid = QByteArray::fromHex("c1");
constexpr qint64 Second = 1000000;  // microseconds
// A second licence and its course.
const QByteArray Lid2 = QByteArray::fromHex("a2");
const QByteArray Cid2 = QByteArray::fromHex("c2");

QString Hex(const QByteArray& id) { return QString::fromLatin1(id.toHex()); }

// A desktop panel: its own connection to the session bus, calls without blocking the
// window's thread, and the signals it hears.
class Panel : public QObject {
  Q_OBJECT

 public:
  // service: the name the window holds (other test programs on the same bus may hold the
  // plain one).
  explicit Panel(const QString& name)
      : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel"))),
        service(name) {
    const QString path = QString::fromLatin1(Mpris::Path);
    bus.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this,
                SLOT(OnChanged(QString, QVariantMap, QStringList)));
    bus.connect(service, path, QString::fromLatin1(PlayerInterface), QStringLiteral("Seeked"), this,
                SLOT(OnSeeked(qlonglong)));
  }
  ~Panel() override { QDBusConnection::disconnectFromBus(QStringLiteral("panel")); }

  // A method call; the window answers while this waits in its event loop.
  QDBusMessage Call(const QString& interface, const QString& method,
                    const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, QString::fromLatin1(Mpris::Path),
                                                    interface, method);
    m.setArguments(args);
    QDBusPendingCall call = bus.asyncCall(m, Wait);
    const QDeadlineTimer deadline(Wait);
    while (!call.isFinished() && !deadline.hasExpired()) QTest::qWait(5);
    return call.reply();
  }
  QVariant Get(const QString& property, const char* interface = PlayerInterface) {
    const QDBusMessage r = Call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("Get"), {QString::fromLatin1(interface), property});
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return QVariant();
    return Plain(r.arguments().at(0).value<QDBusVariant>().variant());
  }
  bool Set(const QString& property, const QVariant& value) {
    const QDBusMessage r = Call(
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
        {QString::fromLatin1(PlayerInterface), property, QVariant::fromValue(QDBusVariant(value))});
    return r.type() == QDBusMessage::ReplyMessage;
  }
  bool Do(const QString& method, const QVariantList& args = {}) {
    return Call(QString::fromLatin1(PlayerInterface), method, args).type() ==
           QDBusMessage::ReplyMessage;
  }
  QVariantMap Metadata() { return Get(QStringLiteral("Metadata")).toMap(); }
  // The values PropertiesChanged carried for a property, in order.
  QVariantList Heard(const QString& property) const {
    QVariantList values;
    for (const QVariantMap& c : changes)
      if (c.contains(property)) values << c.value(property);
    return values;
  }

  QDBusConnection bus;
  QString service;
  QList<QVariantMap> changes;
  QList<qint64> seeks;

 private slots:
  void OnChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface != QLatin1String(PlayerInterface)) return;
    QVariantMap plain;
    for (auto it = changed.begin(); it != changed.end(); ++it) plain[it.key()] = Plain(it.value());
    changes << plain;
  }
  void OnSeeked(qlonglong position) { seeks << position; }

 private:
  // Maps and object paths as they arrive, turned into plain values.
  static QVariant Plain(const QVariant& v) {
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
      const QDBusArgument a = v.value<QDBusArgument>();
      if (a.currentType() == QDBusArgument::MapType) {
        QVariantMap m = qdbus_cast<QVariantMap>(a);
        for (auto it = m.begin(); it != m.end(); ++it) it.value() = Plain(it.value());
        return m;
      }
    }
    if (v.userType() == qMetaTypeId<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
    return v;
  }
};

}  // namespace

class TstMpris : public QObject {
  Q_OBJECT

 public:
  TestEnv* env = nullptr;

 private:
  std::unique_ptr<Win> win;
  std::unique_ptr<Panel> panel;
  QWidget* pane = nullptr;  // holds the course's items, in order, inside the side panel
  QDir folder;
  QString clip;

  // An item of the course pane, in the order of creation.
  WMedia* Media(const QString& name, bool file = true, const QString& img = QString()) {
    QByteArray id = QByteArray::fromHex("0000000000000000000000") + char(pane->children().size());
    QJsonObject entry{{"_id", Hex(id)},
                      {"type", "vid"},
                      {"name", name},
                      {"time", 20000},
                      {"size", QJsonArray{QFileInfo(clip).size(), 0}},
                      {"cdn", QJsonArray{1, 0}}};
    if (!img.isEmpty()) entry.insert("img", img);
    auto* m = new WMedia(1, entry, nullptr, nullptr);
    m->dir = folder;
    Add(m);
    if (file) QFile::copy(Fixtures::Qorv(clip), folder.filePath(Hex(id) + ".qorv"));
    return m;
  }
  // The course pane's entry of a media item named name, its .qorv written into the folder.
  QJsonObject Entry(const QString& name, int n) {
    const QByteArray id = QByteArray::fromHex("00000000000000000000ee") + char(n);
    QFile::copy(Fixtures::Qorv(clip), folder.filePath(Hex(id) + ".qorv"));
    return QJsonObject{
        {"_id", Hex(id)},         {"type", "vid"}, {"stat", 1},
        {"name", name},           {"time", 20000}, {"size", QJsonArray{QFileInfo(clip).size(), 0}},
        {"cdn", QJsonArray{1, 0}}};
  }
  WContent* Text(const QString& name) {
    auto* t = new WText(1, QJsonObject{{"_id", "0000000000000000000000ff"}, {"name", name}},
                        nullptr, nullptr);
    Add(t);
    return t;
  }
  void Add(WContent* item) {
    item->setParent(pane);
    pane->layout()->addWidget(item);
  }
  // Two licences with a course each, in folders of the scratch space; each stored
  // description lists video items with the given names, their files complete. No record is
  // queued.
  void TwoCourses(const QStringList& first, const QStringList& second) {
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO licenses (lid, user) VALUES (?, '{}')"));
    q.addBindValue(Lid2);
    q.exec();
    QSqlQuery().exec(QStringLiteral("DELETE FROM uploads"));
    StoreCourse(Lid, Cid, "a", first);
    StoreCourse(Lid2, Cid2, "b", second);
  }
  void StoreCourse(const QByteArray& lid, const QByteArray& cid, const QString& sub,
                   const QStringList& names) {
    const QDir course(env->Scratch() + "/" + sub);
    QDir().mkpath(course.filePath("data"));
    QJsonArray data;
    for (const QString& name : names) {
      const QString id = MediaId(name);
      data.append(QJsonObject{{"_id", id},
                              {"type", "vid"},
                              {"stat", 1},
                              {"name", name},
                              {"time", 20000},
                              {"size", QJsonArray{QFileInfo(clip).size(), 0}},
                              {"cdn", QJsonArray{1, 0}}});
      QVERIFY(QFile::copy(Fixtures::Qorv(clip), course.filePath(id + ".qorv")));
    }
    QSqlQuery q;
    q.prepare(
        QStringLiteral("REPLACE INTO courses (lid, cid, info, data, path) VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.addBindValue(QStringLiteral(R"({"name": "Course %1"})").arg(sub));
    q.addBindValue(QJsonDocument(data).toJson(QJsonDocument::Compact));
    q.addBindValue(course.path());
    QVERIFY(q.exec());
  }
  static QString MediaId(const QString& name) {
    return QString::fromLatin1(name.toLatin1().leftJustified(12, '.').toHex());
  }
  // Opens a stored course as its row in the list does (the course server answers nothing).
  void OpenCourse(const QByteArray& lid, const QByteArray& cid) {
    win->Course(lid, cid, false);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->courseOpen() && win->side->isEnabled(), Wait);
    QCOMPARE(win->session->cid(), cid);
    QVERIFY(win->side->course->isVisible());
  }
  WMedia* CourseMedia(const QString& name) {
    for (WMedia* m : win->side->course->findChildren<WMedia*>())
      if (m->name == name) return m;
    return nullptr;
  }
  // The viewing records queued: kind, platform, licence, course and item, the intervals
  // left out.
  static QList<QByteArray> Records() {
    QList<QByteArray> out;
    QSqlQuery q(QStringLiteral("SELECT body FROM uploads ORDER BY id"));
    while (q.next()) out << q.value(0).toByteArray().left(2 + 1 + 1 + 12).toHex();
    return out;
  }
  static QByteArray Record(const QByteArray& lid, const QByteArray& cid, const QString& mid) {
    const QByteArray record =
        QByteArray("\x6e\x02") + lid + cid + QByteArray::fromHex(mid.toLatin1());
    return record.toHex();
  }
  const QString a1Id = MediaId("A1");

  void Play(WMedia* m) {
    win->Start(m);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->playing() && win->decoder->State().playing, Wait);
    QTRY_COMPARE_WITH_TIMEOUT(panel->Get("PlaybackStatus").toString(), QString("Playing"), Wait);
    // Seeking waits for the file to be open.
    QTRY_VERIFY_WITH_TIMEOUT(panel->Get("CanSeek").toBool(), Wait);
    QVERIFY(win->decoder->opened);
  }
  bool PlayIcon() const {
    return win->playButton->icon().cacheKey() == win->view->foot->playIcon.cacheKey();
  }

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsSet(NoBusVariable)) return;
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus");
    clip = Fixtures::Clip(QStringLiteral("mpris"), ClipSpec::Small(20));
    QVERIFY(!clip.isEmpty());
  }

  void init() {
    if (qEnvironmentVariableIsSet(NoBusVariable)) return;
    QDir(env->Scratch()).removeRecursively();
    QDir().mkpath(env->Scratch() + "/course/data");
    folder = QDir(env->Scratch() + "/course");
    QSqlQuery().exec(QStringLiteral("DELETE FROM metas"));
    QSqlQuery().exec(QStringLiteral("DELETE FROM courses"));
    CONFS->pratea = true;  // no rate warning dialog
    win = std::make_unique<Win>();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    win->resize(1000, 600);
    win->session->SetFolder(folder);
    win->session->Select(Lid, Cid);
    win->decoder->SetFolder(folder);
    pane = new QWidget(win->side);
    new QVBoxLayout(pane);
    QVERIFY(win->mpris);
    panel = std::make_unique<Panel>(win->mpris->Name());
  }
  void cleanup() {
    if (win) {
      EndExam(win.get());
      win->Stop(false, false);
      QTRY_COMPARE_WITH_TIMEOUT(int(win->decoder->pending), 0, Wait);
    }
    panel.reset();
    win.reset();
  }

  // The name is on the bus while the window is up (the instance name while another player
  // holds the plain one); who the player is.
  void root() {
    const QString plain = QString::fromLatin1(Mpris::Service);
    const QString instance =
        plain + ".instance" + QString::number(QCoreApplication::applicationPid());
    const QString name = win->mpris->Name();
    QVERIFY2(name == plain || name == instance, qPrintable(name));
    QVERIFY(panel->bus.interface()->isServiceRegistered(name));
    {
      // A second player in this process: the instance name, or none when both are taken.
      QDBusConnection other =
          QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
      Mpris second{Mpris::Host()};
      QCOMPARE(second.Register(other), name == plain);
      QCOMPARE(second.Name(), name == plain ? instance : QString());
      if (name == plain) QVERIFY(panel->bus.interface()->isServiceRegistered(instance));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
    QCOMPARE(panel->Get("Identity", RootInterface).toString(), QString("Tovimar"));
    const QString entry = panel->Get("DesktopEntry", RootInterface).toString();
    QCOMPARE(entry, QString("tovimar"));
    QVERIFY(QFile::exists(QStringLiteral(TOVIMAR_SOURCE_DIR "/resources/") + entry + ".desktop"));
    QCOMPARE(panel->Get("CanQuit", RootInterface).toBool(), true);
    QCOMPARE(panel->Get("CanRaise", RootInterface).toBool(), true);
    QCOMPARE(panel->Get("HasTrackList", RootInterface).toBool(), false);
    // Nothing plays.
    QCOMPARE(panel->Get("PlaybackStatus").toString(), QString("Stopped"));
    QCOMPARE(panel->Metadata().value("mpris:trackid").toString(),
             QString("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    QCOMPARE(panel->Get("CanSeek").toBool(), false);
    QCOMPARE(panel->Get("CanPause").toBool(), false);
    QCOMPARE(panel->Get("CanControl").toBool(), true);
    QCOMPARE(panel->Get("MinimumRate").toDouble(), 0.5);
    QCOMPARE(panel->Get("MaximumRate").toDouble(), 4.0);

    win.reset();  // the name goes with the window
    QTRY_VERIFY(!panel->bus.interface()->isServiceRegistered(name));
    QVERIFY(!panel->bus.interface()->isServiceRegistered(instance));
  }

  // A clip plays: status, metadata, pause and resume, seeking.
  void playing() {
    QFile::copy(Fixtures::Qorv(clip), folder.filePath("data/cover.png"));  // any file
    QSqlQuery q;
    q.prepare(QStringLiteral("REPLACE INTO courses (lid, cid, info, path) VALUES (?, ?, ?, ?)"));
    q.addBindValue(Lid);
    q.addBindValue(Cid);
    q.addBindValue(QStringLiteral(R"({"name": "Colours 101", "img": "cover.png"})"));
    q.addBindValue(folder.path());
    QVERIFY(q.exec());
    WMedia* m = Media("Colour bars");
    Play(m);
    QVERIFY(panel->Heard("PlaybackStatus").contains("Playing"));

    const QVariantMap meta = panel->Metadata();
    QCOMPARE(meta.value("mpris:trackid").toString(), "/org/tovimar/item/" + Hex(m->id));
    QCOMPARE(meta.value("xesam:title").toString(), QString("Colour bars"));
    QCOMPARE(meta.value("xesam:album").toString(), QString("Colours 101"));
    QCOMPARE(meta.value("mpris:length").toLongLong(), 20 * Second);
    QCOMPARE(meta.value("mpris:artUrl").toString(),
             QUrl::fromLocalFile(folder.filePath("data/cover.png")).toString());
    QCOMPARE(panel->Get("CanSeek").toBool(), true);
    QCOMPARE(panel->Get("CanPause").toBool(), true);
    QTRY_VERIFY_WITH_TIMEOUT(panel->Get("Position").toLongLong() >= Second, Wait);

    // Pause and resume, as the footer's button does.
    QVERIFY(panel->Do("PlayPause"));
    QTRY_VERIFY(!win->session->playing());
    QVERIFY(!win->decoder->State().playing);
    QVERIFY(PlayIcon());
    QCOMPARE(panel->Get("PlaybackStatus").toString(), QString("Paused"));
    QTRY_VERIFY(panel->Heard("PlaybackStatus").endsWith("Paused"));
    QVERIFY(panel->Do("Play"));
    QTRY_VERIFY(win->session->playing());
    QVERIFY(!PlayIcon());
    QTRY_VERIFY(panel->Heard("PlaybackStatus").endsWith("Playing"));

    // Seeking: the next report of the decoder is at the new place, and the panel hears it.
    QVERIFY(panel->Do("SetPosition",
                      {QVariant::fromValue(QDBusObjectPath("/org/tovimar/item/" + Hex(m->id))),
                       qlonglong(12 * Second)}));
    QTRY_VERIFY_WITH_TIMEOUT(!panel->seeks.isEmpty(), Wait);
    QVERIFY(panel->seeks.last() >= 11 * Second && panel->seeks.last() <= 13 * Second);
    QVERIFY(win->session->position() >= 11);
    QVERIFY(panel->Get("Position").toLongLong() >= 11 * Second);
    panel->seeks.clear();
    const int before = win->session->position();  // the second the relative seek starts from
    QVERIFY(panel->Do("Seek", {qlonglong(-8 * Second)}));
    QTRY_VERIFY_WITH_TIMEOUT(!panel->seeks.isEmpty(), Wait);
    QVERIFY(panel->seeks.last() <= (before - 6) * Second);
    QVERIFY(panel->seeks.last() >= (before - 9) * Second);

    // Another track's id, or a place outside the item, is ignored.
    panel->seeks.clear();
    QVERIFY(panel->Do("SetPosition", {QVariant::fromValue(QDBusObjectPath("/org/tovimar/item/00")),
                                      qlonglong(2 * Second)}));
    QVERIFY(panel->Do("SetPosition",
                      {QVariant::fromValue(QDBusObjectPath("/org/tovimar/item/" + Hex(m->id))),
                       qlonglong(25 * Second)}));
    QTest::qWait(1500);
    QVERIFY(panel->seeks.isEmpty());

    // Stop: nothing open any more.
    QVERIFY(panel->Do("Stop"));
    QTRY_COMPARE(panel->Get("PlaybackStatus").toString(), QString("Stopped"));
    QVERIFY(win->current.isNull());
    QCOMPARE(panel->Metadata().value("mpris:trackid").toString(),
             QString("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    QCOMPARE(panel->Get("CanSeek").toBool(), false);
    QTRY_VERIFY(panel->Heard("PlaybackStatus").endsWith("Stopped"));
  }

  // The item's own picture comes before the course's.
  void itemPicture() {
    QFile::copy(Fixtures::Qorv(clip), folder.filePath("data/item.png"));
    Play(Media("With a picture", true, "item.png"));
    QCOMPARE(panel->Metadata().value("mpris:artUrl").toString(),
             QUrl::fromLocalFile(folder.filePath("data/item.png")).toString());
    QCOMPARE(panel->Metadata().value("xesam:album").toString(), QString());  // no library row
  }

  // Rate and volume reach the footer's sliders and come back from them; out-of-range
  // values are held at the ends.
  void sliders_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("slider");
    QTest::addColumn<double>("reads");
    QTest::newRow("rate 2x") << "Rate" << 2.0 << 15 << 2.0;
    QTest::newRow("rate 0.5x") << "Rate" << 0.5 << 0 << 0.5;
    QTest::newRow("rate above 4x") << "Rate" << 9.0 << 35 << 4.0;
    QTest::newRow("rate below 0.5x") << "Rate" << 0.2 << 0 << 0.5;
    QTest::newRow("volume quarter") << "Volume" << 0.25 << 25 << 0.25;
    QTest::newRow("volume off") << "Volume" << 0.0 << 0 << 0.0;
    QTest::newRow("volume above 1") << "Volume" << 1.7 << 100 << 1.0;
    QTest::newRow("volume negative") << "Volume" << -0.5 << 0 << 0.0;
  }
  void sliders() {
    QFETCH(QString, property);
    QFETCH(double, value);
    QFETCH(int, slider);
    QFETCH(double, reads);
    QSlider* s = property == "Rate" ? win->rateSlider : win->gainSlider;
    s->setValue(property == "Rate" ? 7 : 60);
    Play(Media("Counter"));
    panel->changes.clear();
    QVERIFY(panel->Set(property, value));
    QTRY_COMPARE(s->value(), slider);
    QCOMPARE(panel->Get(property).toDouble(), reads);
    QTRY_VERIFY(!panel->Heard(property).isEmpty());
    QCOMPARE(panel->Heard(property).last().toDouble(), reads);
    if (property == "Rate")
      QCOMPARE(win->decoder->tempo.load(), reads);
    else
      QCOMPARE(win->decoder->volume.load(), reads);
    // Back from the slider, as a key press or the wheel moves it.
    s->setValue(property == "Rate" ? 10 : 80);
    QCOMPARE(panel->Get(property).toDouble(), property == "Rate" ? 1.5 : 0.8);
    QVERIFY(panel->Get("PlaybackStatus").toString() == "Playing");
  }

  // A rate of 0 pauses.
  void rateZero() {
    Play(Media("Counter"));
    const int rate = win->rateSlider->value();
    QVERIFY(panel->Set("Rate", 0.0));
    QTRY_VERIFY(!win->session->playing());
    QCOMPARE(win->rateSlider->value(), rate);
    QCOMPARE(panel->Get("PlaybackStatus").toString(), QString("Paused"));
  }

  // Next and Previous walk the course's media items, skipping other kinds; an exam in
  // progress refuses them like a click.
  void nextPrevious() {
    // A course of three segments: the keys step into segments whose items are not made yet.
    auto segment = [](const char* name) {
      return QJsonObject{{"type", "seg"}, {"stat", 1}, {"name", name}};
    };
    auto text = [](const char* name) {
      return QJsonObject{{"type", "txt"}, {"stat", 1}, {"name", name}};
    };
    SCourse* course = win->side->course;
    course->Course(folder, QJsonObject{{"name", "Course"}},
                   QJsonArray{segment("One"), Entry("A", 1), text("Reading"), segment("Two"),
                              Entry("B", 2), text("More reading"), segment("Three"), Entry("C", 3)},
                   QJsonObject());
    auto* a = qobject_cast<WMedia*>(course->Item(1));
    QVERIFY(a);
    QCOMPARE(course->content->findChildren<WContent*>().size(), 1);
    auto named = [this](const char* name) -> WContent* {
      auto* m = qobject_cast<WMedia*>(win->current.data());
      return m && m->name == QLatin1String(name) ? m : nullptr;
    };
    Play(a);
    QCOMPARE(panel->Get("CanGoNext").toBool(), true);
    QCOMPARE(panel->Get("CanGoPrevious").toBool(), false);
    QVERIFY(panel->Do("Next"));
    QTRY_VERIFY(named("B"));
    WContent* b = win->current;
    QVERIFY(b->segment && b->segment->searchName == QLatin1String("Two"));
    QTRY_COMPARE_WITH_TIMEOUT(panel->Get("PlaybackStatus").toString(), QString("Playing"), Wait);
    QTRY_COMPARE_WITH_TIMEOUT(int(win->decoder->pending), 1, Wait);
    QCOMPARE(panel->Metadata().value("xesam:title").toString(), QString("B"));
    QCOMPARE(panel->Get("CanGoPrevious").toBool(), true);
    QVERIFY(panel->Do("Next"));
    QTRY_VERIFY(named("C"));
    WContent* c = win->current;
    QVERIFY(c->segment && c->segment->expanded);  // marked, so its segment opened
    QTRY_VERIFY(panel->Heard("CanGoNext").endsWith(false));
    QCOMPARE(panel->Get("CanGoNext").toBool(), false);
    // A start is refused while two are pending, as a click would be: let C begin first.
    QTRY_COMPARE_WITH_TIMEOUT(int(win->decoder->pending), 1, Wait);
    QVERIFY(panel->Do("Next"));  // the last item: nothing happens
    QVERIFY(panel->Do("Previous"));
    QTRY_COMPARE(win->current.data(), static_cast<WContent*>(b));
    QTRY_COMPARE_WITH_TIMEOUT(int(win->decoder->pending), 1, Wait);

    std::unique_ptr<WExam> running = IdleExam();
    RunExam(win.get(), running.get());
    QVERIFY(panel->Do("Next"));
    QVERIFY(panel->Do("Previous"));
    QTest::qWait(500);
    QCOMPARE(win->current.data(), static_cast<WContent*>(b));
    EndExam(win.get());

    // After a stop, Play starts the last item again and Next goes on from it.
    QVERIFY(panel->Do("Stop"));
    QTRY_VERIFY(win->current.isNull());
    QCOMPARE(panel->Get("CanGoNext").toBool(), true);
    QVERIFY(panel->Do("Next"));
    QTRY_COMPARE(win->current.data(), static_cast<WContent*>(c));
  }

  // Leaving the course forgets its media: the desktop's controls neither start nor step to
  // an item of a course that is no longer open, and the item's viewing record carries its
  // own course's ids, also once another course is opened.
  void leftCourse() {
    TwoCourses({"A1", "A2"}, {"B1"});
    OpenCourse(Lid, Cid);
    WMedia* a1 = CourseMedia("A1");
    QVERIFY(a1);
    Play(a1);
    QTRY_VERIFY_WITH_TIMEOUT(win->session->position() >= 7, Wait);  // a viewing worth a record
    QCOMPARE(panel->Get("CanGoNext").toBool(), true);

    QTest::mouseClick(win->side->course->back, Qt::LeftButton);
    QVERIFY(win->side->courses->isVisible());
    QTRY_COMPARE(panel->Get("PlaybackStatus").toString(), QString("Stopped"));
    for (const char* property : {"CanPlay", "CanGoNext", "CanGoPrevious"})
      QVERIFY2(!panel->Get(property).toBool(), property);
    // Each call is answered once the window has handled it.
    for (const char* method : {"PlayPause", "Play", "Next", "Previous"}) {
      QVERIFY(panel->Do(method));
      QVERIFY2(win->current.isNull() && int(win->decoder->pending) == 0, method);
    }
    QVERIFY(!win->session->playing());

    OpenCourse(Lid2, Cid2);
    QCOMPARE(Records(), QList<QByteArray>{Record(Lid, Cid, a1Id)});
  }

  // An item still playing when a course is opened (as the media keys could start one of the
  // course left) stops first: its record is its own course's, not the one opened.
  void openWhilePlaying() {
    TwoCourses({"A1"}, {"B1"});
    OpenCourse(Lid, Cid);
    WMedia* a1 = CourseMedia("A1");
    QVERIFY(a1);
    QTest::mouseClick(win->side->course->back, Qt::LeftButton);
    win->Start(a1);  // the widget stays until the next course is built
    QTRY_VERIFY_WITH_TIMEOUT(win->session->playing() && win->session->position() >= 7, Wait);

    OpenCourse(Lid2, Cid2);
    QVERIFY(!win->session->playing());
    QTRY_COMPARE_WITH_TIMEOUT(int(win->decoder->pending), 0, Wait);
    QTest::mouseClick(win->side->course->back, Qt::LeftButton);
    QCOMPARE(Records(), QList<QByteArray>{Record(Lid, Cid, a1Id)});
  }

  // Raise brings a minimised window back; Quit closes it the normal way, which an exam
  // in progress refuses. Last but one: closing quits the application.
  void raiseAndQuit() {
    win->showMinimized();
    QTRY_VERIFY(win->isMinimized());
    QVERIFY(panel->Call(RootInterface, "Raise").type() == QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!win->isMinimized());
    QVERIFY(win->isVisible());

    std::unique_ptr<WExam> running = IdleExam();
    RunExam(win.get(), running.get());
    QVERIFY(panel->Call(RootInterface, "Quit").type() == QDBusMessage::ReplyMessage);
    QTest::qWait(200);
    QVERIFY(win->isVisible());
    EndExam(win.get());
    QVERIFY(panel->Call(RootInterface, "Quit").type() == QDBusMessage::ReplyMessage);
    QTRY_VERIFY(win->isHidden());
    QTRY_VERIFY(win->decoder->isFinished());  // the final stop ended the decoder thread
  }

  // Without a session bus the window starts all the same and exports nothing. Runs this
  // program again with a bus address that leads nowhere.
  void noBus() {
    if (qEnvironmentVariableIsSet(NoBusVariable)) {
      Win w;
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QVERIFY(!QDBusConnection::sessionBus().isConnected());
      QVERIFY(!w.mpris);
      w.TogglePause();  // the paths that tell the media controls run without them
      w.gainSlider->setValue(70);
      return;
    }
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(NoBusVariable, "1");
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"noBus"});
    QVERIFY(child.waitForFinished(Wait * 2));
    const QByteArray out = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
    QVERIFY2(out.contains("PASS   : TstMpris::noBus()"), out.constData());
  }
};

int main(int argc, char* argv[]) {
  TestEnv env;
  // A bus address that leads nowhere: no private bus is started then.
  if (qEnvironmentVariableIsSet(NoBusVariable))
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tovimar-no-bus");
  PrivateBus bus;
  qputenv("TOVIMAR_COURSE_HOST", "127.0.0.1:9");  // nothing answers: no update notice
  QApplication app(argc, argv);
  PrepareShell(app);
  QSqlQuery q;
  q.prepare(QStringLiteral("INSERT INTO licenses (lid, user) VALUES (?, '{}')"));
  q.addBindValue(Lid);
  q.exec();
  TstMpris test;
  test.env = &env;
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_mpris.moc"
