// The session core: what it holds through a course's and an item's life, the signals it
// gives (and does not give), and a passed exam stored in the real library file.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include "app/Library.h"
#include "core/Session.h"
#include "tests/harness/TestEnv.h"

namespace {

const QByteArray Lid = QByteArray::fromHex("0a0b0c0d0e0f101112131415");
const QByteArray Cid = QByteArray::fromHex("161718191a1b1c1d1e1f2021");
const QByteArray Item = QByteArray::fromHex("2223242526272829303132ab");

// The stored user data of the test licence.
QJsonObject StoredUser() {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT user FROM licenses WHERE lid = ?"));
  q.addBindValue(Lid);
  return q.exec() && q.next() ? QJsonDocument::fromJson(q.value(0).toByteArray()).object()
                              : QJsonObject();
}

}  // namespace

class SessionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(Library::Open());
    Library::Prepare();
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO licenses (lid, user) VALUES (?, '{}')"));
    q.addBindValue(Lid);
    QVERIFY(q.exec());
  }

  // Opening, a second opening refused meanwhile, leaving; an opening that fails leaves
  // nothing open and announces nothing.
  void course() {
    Session s;
    QSignalSpy opened(&s, &Session::CourseOpened), left(&s, &Session::CourseLeft);
    const quint64 first = s.Claim();
    QVERIFY(first > 0);
    QCOMPARE(s.Claim(), quint64(0));  // one opening at a time
    s.Select(Lid, Cid);
    s.Opened(QStringLiteral("Course"), QJsonObject{{"exams", QJsonArray()}});
    QCOMPARE(opened.count(), 1);
    QVERIFY(s.courseOpen());
    QCOMPARE(s.lid(), Lid);
    QCOMPARE(s.courseName(), QStringLiteral("Course"));
    s.Supersede();
    QVERIFY(s.opening() > first);  // an image of that opening is no longer shown
    s.Leave();
    QCOMPARE(left.count(), 1);
    QVERIFY(!s.courseOpen());
    QVERIFY(s.courseName().isEmpty());
    QVERIFY(s.Claim() > 0);
    s.Abandon();
    QVERIFY(!s.courseOpen());
    QCOMPARE(left.count(), 1);
    QCOMPARE(opened.count(), 1);
  }

  // An item's reports: the position stays readable after the stop until the rewind, and
  // the playing state is announced only when it changes.
  void item() {
    Session s;
    QSignalSpy started(&s, &Session::ItemStarted), position(&s, &Session::Position),
        paused(&s, &Session::Paused), stopped(&s, &Session::Stopped), ended(&s, &Session::Ended);
    s.StartItem(Item);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toByteArray(), Item);
    QVERIFY(s.itemOpen() && !s.begun() && !s.reported());
    s.ItemBegun();
    s.SetPosition(12);
    QVERIFY(s.reported());
    QCOMPARE(position.count(), 1);
    s.SetPlaying(true);
    s.SetPlaying(true);
    s.SetPlaying(false);
    QCOMPARE(paused.count(), 2);
    QCOMPARE(paused.at(0).at(0).toBool(), false);
    QCOMPARE(paused.at(1).at(0).toBool(), true);
    s.End();
    QCOMPARE(ended.count(), 1);
    QVERIFY(s.ended());
    s.StopItem();
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!s.itemOpen());
    QCOMPARE(s.position(), 12);  // what the stop stores
    s.Rewind();
    QCOMPARE(s.position(), 0);
    QVERIFY(!s.reported());
    s.StartItem(Item);
    QVERIFY(!s.ended() && !s.begun());
  }

  // A passed exam joins "exams" once, in memory and in the library.
  void passed_data() {
    QTest::addColumn<QJsonArray>("before");
    QTest::addColumn<QJsonArray>("after");
    QTest::newRow("first") << QJsonArray() << QJsonArray{"e1"};
    QTest::newRow("another") << QJsonArray{"e0"} << QJsonArray{"e0", "e1"};
    QTest::newRow("passed before") << QJsonArray{"e1"} << QJsonArray{"e1"};
  }
  void passed() {
    QFETCH(QJsonArray, before);
    QFETCH(QJsonArray, after);
    Session s;
    s.Select(Lid, Cid);
    s.SetUserData(QJsonObject{{"exams", before}, {"other", 7}});
    QCOMPARE(s.Passed(QStringLiteral("e1")).type(), QSqlError::NoError);
    const QJsonObject expected{{"exams", after}, {"other", 7}};
    QCOMPARE(s.userData(), expected);
    QCOMPARE(StoredUser(), expected);
  }

  // A library that cannot be written: the error comes back for the window's dialog.
  void passedUnstored() {
    Session s;
    s.Select(Lid, Cid);
    QSqlDatabase::database().close();
    QVERIFY(s.Passed(QStringLiteral("e2")).type() != QSqlError::NoError);
    QVERIFY(s.userData().value("exams").toArray().contains(QStringLiteral("e2")));
    QVERIFY(QSqlDatabase::database().open());
    QVERIFY(!StoredUser().value("exams").toArray().contains(QStringLiteral("e2")));
  }
};

int main(int argc, char* argv[]) {
  TestEnv env;
  QCoreApplication app(argc, argv);
  SessionTest test;
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_session.moc"
