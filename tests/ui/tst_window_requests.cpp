// The main window's server requests against the reference server on loopback over HTTPS:
// upload records (bytes, deletion, keeping on failure, re-sending at the next start), the
// update check and its notices, course images, and the support and home links; and against
// a hostile server of the test's own: answers without end, too large or too slow.
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "core/Session.h"
#include "player/WMain.h"
#include "tests/harness/Browser.h"
#include "tests/harness/Hostile.h"
#include "tests/harness/ShortLimit.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestServer.h"
#include "tests/ui/tst_window_fixture.h"
#include "ui/MError.h"
#include "ui/SActivate.h"
#include "ui/WSide.h"
#include "ui/Win.h"
#include "views/ImageFile.h"

namespace {

const QString Publisher = QStringLiteral("5f1a0c3e9b7d24a6c8e0f213");
const QByteArray Lid = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabac");
const QByteArray Cid = QByteArray::fromHex("c1c2c3c4c5c6c7c8c9cacbcc");

// A small PNG picture of its own for each name.
QByteArray Picture(const QByteArray& name) {
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  image.setText(QStringLiteral("name"), QString::fromLatin1(name));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

const QByteArray Caption = "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n";
const QByteArray Page = "<!DOCTYPE html><html><body>Sign in to use this network.</body></html>";

// Both point at objects local to main, which sets them before the first helper runs and outlives
// the tests.
TestServer* server = nullptr;
TestEnv* env = nullptr;

// A publisher folder with one licence, one course and three images.
QString WritePublisher() {
  const QString dir = env->Scratch() + QStringLiteral("/pub");
  QDir().mkpath(dir + QStringLiteral("/img"));
  for (const char* name : {"pic.png", "a.png", "b.png", "c.png", "a..b.png"}) {
    QFile f(dir + QStringLiteral("/img/") + QLatin1String(name));
    f.open(QIODevice::WriteOnly);
    f.write(Picture(name));
  }
  const QJsonObject course{{"cid", QString::fromLatin1(Cid.toHex())},
                           {"sync", 1},
                           {"info", QJsonObject{{"name", "Course"}, {"desc", ""}, {"img", ""}}},
                           {"data", QJsonArray()}};
  const QJsonObject licence{{"lid", QString::fromLatin1(Lid.toHex())},
                            {"access", "00112233445566778899aabbccddeeff"},
                            {"code", "TEST-CODE"},
                            {"info", QJsonObject{{"name", "Licence"}}},
                            {"data", QJsonObject{{"exams", QJsonArray()}}},
                            {"courses", QJsonArray{QString::fromLatin1(Cid.toHex())}}};
  TestServer::WritePublisherJson(dir, Publisher, QJsonArray{licence}, QJsonArray{course});
  return dir;
}

QList<QByteArray> StoredUploads() {
  QList<QByteArray> out;
  // This constructor runs the query at once on the default database connection, so the library
  // must already be open. Sorting by id gives the records a fixed order to compare.
  QSqlQuery q(QStringLiteral("SELECT body FROM uploads ORDER BY id"));
  while (q.next()) out << q.value(0).toByteArray();
  return out;
}

// Requests the server received whose path starts with prefix (and whose method is method,
// when given).
int Received(const QString& prefix, const QString& method = QString(), TestServer* from = server) {
  // The default argument is read at each call, so the null that server starts with does no harm.
  // The prefix "/" matches any path, which is how a test counts all requests of one method.
  int n = 0;
  for (const QJsonValue& v : from->Requests()) {
    const QJsonObject r = v.toObject();
    if (r.value(QStringLiteral("path")).toString().startsWith(prefix) &&
        (method.isEmpty() || r.value(QStringLiteral("method")).toString() == method))
      ++n;
  }
  return n;
}

// A server certificate for 127.0.0.1 that no authority of the player vouches for.
bool MakeRogueCertificate(const QString& cert, const QString& key) {
  // The certificate is self-signed but names the address the client connects to. A refusal
  // therefore comes from the unknown issuer and not from a host name that does not match.
  return TestEnv::Run(
             QStringLiteral("openssl"),
             {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
              QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
              QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
              QStringLiteral("subjectAltName=IP:127.0.0.1")}) == 0;
}

}  // namespace

class TstWindowRequests : public QObject {
  Q_OBJECT

  std::unique_ptr<Win> win;
  // Declared after win so that it is destroyed first, before the manager it watches.
  std::unique_ptr<QSignalSpy> replies;  // every finished reply of the window's manager

  // A new window, as at a start of the program.
  void Start() {
    win = std::make_unique<Win>();
    replies = std::make_unique<QSignalSpy>(win->net, &QNetworkAccessManager::finished);
    win->session->Select(Lid, Cid);
  }
  void WaitReplies(int n) { QTRY_COMPARE_WITH_TIMEOUT(replies->count(), n, 30000); }
  // Gives anything the window sent before the time to reach the server: one more request
  // through the window's manager, answered. Then the server's log tells what arrived.
  void Settle() {
    const int before = replies->count();
    QString api = server->Api(Publisher);
    win->net->get(
        QNetworkRequest(QUrl(api.replace(QStringLiteral("/?"), QStringLiteral("/player/?")))));
    WaitReplies(before + 1);
  }

 private slots:
  // Qt Test runs this before each test function and each data row, so rows do not see each other's
  // queue, faults or request log.
  void init() {
    QVERIFY(server->SetFaults("[]"));
    // The tables below treat 33 as the running build, so "33-33" raises no notice and the first
    // window starts with no error showing.
    QVERIFY(server->SetUpdate("33-33"));
    // Must come before Start, because a start re-sends queued records and their replies would
    // upset the count of one.
    QSqlQuery().exec(QStringLiteral("DELETE FROM uploads"));
    Start();
    WaitReplies(1);  // the update check
    // The update check has been answered by now, so clearing the log and the spy lets each test
    // count from zero.
    QVERIFY(server->ClearRequests());
    replies->clear();
  }
  void cleanup() {
    // The spy goes before the window that holds the manager it listens to.
    replies.reset();
    win.reset();
  }

  void uploadRecord_data() {
    // The kind is what the caller passes, and the byte is what must lead the stored record: -1
    // gives 110 and -2 gives 111.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("byte");
    QTest::newRow("viewing report") << -1 << 110;
    QTest::newRow("exam result") << -2 << 111;
  }
  void uploadRecord() {
    QFETCH(int, kind);
    QFETCH(int, byte);
    const QByteArray payload = QByteArray::fromHex("0102030405060708090a0b0c00000002");
    // With true as the last argument the record is only stored; uploadSent passes false and
    // expects it to be sent as well.
    win->Upload(kind, payload, true);
    QByteArray expected;
    // The record is the kind byte, the byte 2, the licence id, the course id and the payload: here
    // 1 + 1 + 12 + 12 + 16 = 42 bytes.
    expected.append(char(byte));
    expected.append(char(2));
    expected += Lid + Cid + payload;
    QCOMPARE(StoredUploads(), QList<QByteArray>{expected});
    Settle();
    // Only POST is counted, since the request made by Settle is a GET and would match the prefix
    // too.
    QCOMPARE(Received(QStringLiteral("/"), QStringLiteral("POST")), 0);  // stored only
    QCOMPARE(StoredUploads(), QList<QByteArray>{expected});
  }

  void uploadSent() {
    const QByteArray payload = QByteArray::fromHex("0102030405060708090a0b0c00000002");
    win->Upload(-1, payload, false);
    WaitReplies(1);
    QCOMPARE(StoredUploads().size(), 0);  // deleted once the server has it
    const QJsonArray uploads = server->Uploads();
    QVERIFY(!uploads.isEmpty());
    // Only the last entry is examined, so uploads left in the server's list by earlier tests do
    // not matter.
    const QJsonObject last = uploads.last().toObject();
    QCOMPARE(last.value(QStringLiteral("kind")).toInt(), 110);
    // The body starts with 6e 02: 110 is 6e in hex, followed by the same byte 2 as in the stored
    // record.
    QCOMPARE(last.value(QStringLiteral("body")).toString(),
             QStringLiteral("6e02") + QString::fromLatin1(QByteArray(Lid + Cid + payload).toHex()));
    const QJsonObject request = server->Requests().last().toObject();
    QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
  }

  void uploadKeptAndResent() {
    QVERIFY(server->SetFaults(R"([{"host": "course", "status": 500}])"));
    const int before = server->Uploads().size();
    // Viewing records as the player makes them: an item id and one interval.
    win->Upload(-1, QByteArray(12, 'a') + QByteArray::fromHex("00000002"), false);
    win->Upload(-1, QByteArray(12, 'b') + QByteArray::fromHex("00000002"), false);
    WaitReplies(2);
    QCOMPARE(StoredUploads().size(), 2);  // both stay queued
    // A failing next start keeps them again.
    Start();
    WaitReplies(3);  // two re-sends and the update check
    QCOMPARE(StoredUploads().size(), 2);
    QCOMPARE(server->Uploads().size(), before);
    // The start after that sends both and forgets them.
    QVERIFY(server->SetFaults("[]"));
    Start();
    WaitReplies(3);
    QCOMPARE(StoredUploads().size(), 0);
    QCOMPARE(server->Uploads().size(), before + 2);
  }

  void update_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sideHidden");
    QTest::newRow("newer build") << QByteArray("30-35") << QByteArray("[]") << 1 << false;
    QTest::newRow("this build unsupported")
        << QByteArray("34-35") << QByteArray("[]") << 550 << true;
    QTest::newRow("up to date") << QByteArray("30-33") << QByteArray("[]") << 0 << false;
    QTest::newRow("one number") << QByteArray("35") << QByteArray("[]") << 0 << false;
    QTest::newRow("three parts") << QByteArray("30-34-35") << QByteArray("[]") << 0 << false;
    QTest::newRow("minimum not a number") << QByteArray("x-35") << QByteArray("[]") << 1 << false;
    // The failed answer carries a well-formed body: only the status keeps it unheeded.
    QTest::newRow("server error") << QByteArray("30-35")
                                  << QByteArray(
                                         R"([{"host": "course", "status": 500, "body": "34-35"}])")
                                  << 0 << false;
  }
  void update() {
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, faults);
    QFETCH(int, code);
    QFETCH(bool, sideHidden);
    QVERIFY(server->SetUpdate(answer));
    QVERIFY(server->SetFaults(faults));
    Start();
    WaitReplies(1);
    QCOMPARE(win->view->error->code, code);
    QCOMPARE(win->view->error->isVisible(), code != 0);
    QCOMPARE(win->side->isHidden(), sideHidden);
    QCOMPARE(Received(QStringLiteral("/player/")), 1);
    if (code != 550) return;
    // The panel stays hidden for the rest of the run: the toggle, playback and leaving a
    // pane do not bring it back.
    QVERIFY(win->upgradeRequired);
    win->SideTog();
    QVERIFY(win->side->isHidden());
    win->Playing(-1, false);
    QVERIFY(win->side->isHidden());
    win->Error(3);
    QVERIFY(win->side->isHidden());
    win->session->Claim();
    win->side->Leave();
    QVERIFY(win->side->isHidden());
    QVERIFY(!win->view->sideOpen);
  }

  void image_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("onDisk");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("written");
    QTest::newRow("fetched") << "pic.png" << false << 1 << true;
    QTest::newRow("two dots inside the name") << "a..b.png" << false << 1 << true;
    QTest::newRow("already on disk") << "pic.png" << true << 0 << false;
    QTest::newRow("missing on the server") << "none.png" << false << 1 << false;
    QTest::newRow("empty name") << "" << false << 0 << false;
    QTest::newRow("parent folder") << "../evil.png" << false << 0 << false;
    QTest::newRow("dot dot") << ".." << false << 0 << false;
    QTest::newRow("dot") << "." << false << 0 << false;
    QTest::newRow("absolute") << "/tmp/evil.png" << false << 0 << false;
    QTest::newRow("subfolder") << "sub/pic.png" << false << 0 << false;
    QTest::newRow("backslash") << "..\\evil.png" << false << 0 << false;
  }
  void image() {
    QFETCH(QString, name);
    QFETCH(bool, onDisk);
    QFETCH(int, requests);
    QFETCH(bool, written);
    static int row = 0;
    const QString course = env->Scratch() + QStringLiteral("/course-") + QString::number(++row);
    QDir(course).removeRecursively();
    QDir().mkpath(course + QStringLiteral("/data"));
    win->session->SetFolder(QDir(course));
    const QString target = course + QStringLiteral("/data/") + name;
    if (onDisk) {
      QFile f(target);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("old");
    }
    int done = 0;
    win->Image(name, [&done] { ++done; });
    if (requests == 0) QCOMPARE(done, 1);  // at once
    WaitReplies(requests);
    QTRY_COMPARE(done, 1);
    Settle();
    QCOMPARE(done, 1);
    QCOMPARE(Received(QStringLiteral("/img/")), requests);
    if (written) {
      QFile f(target);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(f.readAll(), Picture(name.toLatin1()));
    } else if (onDisk) {
      QFile f(target);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(f.readAll(), QByteArray("old"));
    } else {
      QCOMPARE(
          QDir(course + QStringLiteral("/data")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
          QStringList());
    }
    QVERIFY(!QFile::exists(env->Scratch() + QStringLiteral("/evil.png")));
    QVERIFY(!QFile::exists(course + QStringLiteral("/evil.png")));
  }

  void images() {
    const QString course = env->Scratch() + QStringLiteral("/tree");
    QDir().mkpath(course + QStringLiteral("/data"));
    win->session->SetFolder(QDir(course));
    const QJsonArray tree = QJsonDocument::fromJson(R"([
      {"img": "a.png"},
      {"items": [{"img": "b.png", "imgs": ["c.png"]}, {"name": "no picture"}]}
    ])")
                                .array();
    win->Images(tree);
    WaitReplies(3);
    for (const char* name : {"a.png", "b.png", "c.png"}) {
      QFile f(course + QStringLiteral("/data/") + QLatin1String(name));
      QVERIFY2(f.open(QIODevice::ReadOnly), name);
      QCOMPARE(f.readAll(), Picture(name));
    }
    QCOMPARE(Received(QStringLiteral("/img/")), 3);
    win->Images(tree);  // everything is on disk now
    Settle();
    QCOMPARE(Received(QStringLiteral("/img/")), 3);
  }

  // The images of a course land in its folder even when another course is opened while
  // they are being asked for.
  void imagesStayWithTheirCourse() {
    const QString first = env->Scratch() + QStringLiteral("/first");
    const QString second = env->Scratch() + QStringLiteral("/second");
    for (const QString& d : {first, second}) QVERIFY(QDir().mkpath(d + QStringLiteral("/data")));
    win->session->SetFolder(QDir(first));
    const QJsonArray tree =
        QJsonDocument::fromJson(R"([{"img": "a.png"}, {"imgs": ["b.png", "c.png"]}])").array();
    // The other course opens while the first image is on its way.
    QTimer::singleShot(0, win.get(), [this, second] { win->session->SetFolder(QDir(second)); });
    win->Images(tree);
    WaitReplies(3);
    for (const char* name : {"a.png", "b.png", "c.png"})
      QVERIFY2(QFile::exists(first + QStringLiteral("/data/") + QLatin1String(name)), name);
    QCOMPARE(
        QDir(second + QStringLiteral("/data")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList());
  }

  // A server whose certificate no trusted authority signed gets nothing: the queued
  // uploads stay, the update check shows nothing and activation fails.
  void untrustedServer() {
    const QString cert = env->Scratch() + QStringLiteral("/rogue.pem");
    const QString key = env->Scratch() + QStringLiteral("/rogue.key");
    QVERIFY(MakeRogueCertificate(cert, key));
    // A second server with its own certificate and state file, serving the folder main has already
    // written, so a refusal cannot be put down to absent content.
    TestServer rogue;
    QVERIFY2(rogue.Start(env->Scratch() + QStringLiteral("/pub"),
                         {QStringLiteral("--cert"), cert, QStringLiteral("--key"), key,
                          QStringLiteral("--state"), env->Scratch() + QStringLiteral("/rogue.db")}),
             qPrintable(rogue.Output()));
    // If this answer were heeded it would give code 550 and hide the side panel, so code 0 and a
    // visible panel below show that it was not.
    QVERIFY(rogue.SetUpdate("34-35"));
    const QByteArray course = qgetenv("TOVIMAR_COURSE_HOST");
    qputenv("TOVIMAR_COURSE_HOST", rogue.CourseHost().toUtf8());
    // A failing check returns from the function early, so the old host is put back by a
    // destructor; later tests would otherwise talk to this server.
    struct Restore {
      QByteArray host;
      ~Restore() { qputenv("TOVIMAR_COURSE_HOST", host); }
    } restore{course};

    // Stored only, so that the start that follows has one record to re-send to the other host.
    win->Upload(-1, QByteArray(12, 'r'), true);
    Start();  // re-sends the queued record and checks for updates
    // A failed handshake also ends in a finished reply: one for the record and one for the update
    // check.
    WaitReplies(2);
    QCOMPARE(StoredUploads().size(), 1);
    QCOMPARE(win->view->error->code, 0);
    QVERIFY(win->side->isVisible());

    SActivate* pane = win->side->activate;
    win->side->Add();
    pane->code->setText(QStringLiteral("TEST-CODE"));
    pane->Submit();
    // Activation runs on after Submit returns, so its outcome can only be read once busy is
    // cleared.
    QTRY_VERIFY_WITH_TIMEOUT(!pane->busy, 30000);
    QCOMPARE(pane->status->objectName(), QStringLiteral("error"));
    // The error number in the text ties the failure to the TLS handshake rather than to an answer
    // about the code, which is one the publisher does offer.
    QVERIFY2(
        pane->status->text().contains(QString::number(int(QNetworkReply::SslHandshakeFailedError))),
        qPrintable(pane->status->text()));
    QSqlQuery licences(QStringLiteral("SELECT COUNT(*) FROM licenses"));
    QVERIFY(licences.next());
    QCOMPARE(licences.value(0).toInt(), 0);

    // Client-side errors alone would not show that nothing was delivered, so the server's own
    // lists are checked too.
    QCOMPARE(rogue.Requests().size(), 0);  // not one request got through
    QCOMPARE(rogue.Uploads().size(), 0);
    QCOMPARE(rogue.Stop(), 0);
  }

  // Answers no real server gives: without end, with a length of 2^40, one byte a second.
  // Each request gives up on its own error path (the update check shows nothing, an image
  // or a caption file writes no file, an upload stays queued) within the limits, and the
  // answer is never kept whole in memory.
  void hostileAnswers_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("length");
    for (const char* r : {"update", "image", "caption", "upload"}) {
      const QString name = QLatin1String(r);
      QTest::newRow(qPrintable(name + ", endless")) << name << int(Hostile::Endless) << qint64(-1);
      QTest::newRow(qPrintable(name + ", length 2^40"))
          << name << int(Hostile::Endless) << (qint64(1) << 40);
      QTest::newRow(qPrintable(name + ", a byte a second"))
          << name << int(Hostile::Drip) << qint64(-1);
    }
  }
  void hostileAnswers() {
    QFETCH(QString, request);
    QFETCH(int, mode);
    QFETCH(qint64, length);
    Hostile hostile;
    QVERIFY(hostile.Listen());
    const QByteArray body = request == QLatin1String("update")    ? QByteArray("30-35")
                            : request == QLatin1String("caption") ? Caption
                            : request == QLatin1String("image")   ? Picture("x.png")
                                                                  : QByteArray("ok");
    hostile.Set({"200 OK", {}, body, Hostile::Mode(mode), length});
    const ShortLimit limit;
    PointAt host("TOVIMAR_COURSE_HOST", hostile.Host().toUtf8());
    const QString course = env->Scratch() + QStringLiteral("/hostile");
    QDir(course).removeRecursively();
    QDir().mkpath(course + QStringLiteral("/data"));
    win->session->SetFolder(QDir(course));

    const Figures figures(hostile);
    if (request == QLatin1String("update"))
      Start();
    else if (request == QLatin1String("image"))
      win->Image(QStringLiteral("x.png"), {});
    else if (request == QLatin1String("caption"))
      win->Images(QJsonArray{
          QJsonObject{{"subs", QJsonArray{QJsonObject{{"lang", "en"}, {"file", "x.en.vtt"}}}}}});
    else
      win->Upload(-1, QByteArray(12, 'u'), false);
    // Ended within 20 s instead of never.
    QTRY_VERIFY_WITH_TIMEOUT(replies->count() >= 1, 20000);
    const qint64 grown = figures.Report();
    QVERIFY2(grown < Figures::BoundMb, qPrintable(QStringLiteral("+%1 MiB").arg(grown)));
    QCOMPARE(hostile.Requests(), 1);
    if (request == QLatin1String("update")) {
      QVERIFY(!win->view->error->isVisible());
      QVERIFY(!win->side->isHidden());
    } else if (request == QLatin1String("upload")) {
      QCOMPARE(StoredUploads().size(), 1);  // sent again at the next start
    } else {
      QCOMPARE(
          QDir(course + QStringLiteral("/data")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
          QStringList());
    }
  }

  // Only a 200 with a picture (or, for a caption file, WebVTT text) is stored; anything
  // else writes no file and is asked for again at the next opening.
  void imageAnswers_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("caption");
    QTest::addColumn<bool>("written");
    const QByteArray html = "Content-Type: text/html\r\n";
    const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2\" height=\"2\">"
        "<rect width=\"2\" height=\"2\" fill=\"red\"/></svg>";
    QTest::newRow("302") << QByteArray("302 Found")
                         << QByteArray("Location: https://127.0.0.1/x.png\r\n") << QByteArray()
                         << false << false;
    QTest::newRow("302 with a picture")
        << QByteArray("302 Found") << QByteArray("Location: https://127.0.0.1/x.png\r\n")
        << Picture("x.png") << false << false;
    QTest::newRow("404 page") << QByteArray("404 Not Found") << html << Page << false << false;
    QTest::newRow("200 page") << QByteArray("200 OK") << html << Page << false << false;
    QTest::newRow("200 empty") << QByteArray("200 OK") << QByteArray() << QByteArray() << false
                               << false;
    QTest::newRow("200 picture") << QByteArray("200 OK")
                                 << QByteArray("Content-Type: image/png\r\n") << Picture("x.png")
                                 << false << true;
    QTest::newRow("200 svg picture")
        << QByteArray("200 OK") << QByteArray() << svg << false << true;
    // An SVG is kept without the files it names; one that cannot be read so, not at all.
    QTest::newRow("200 svg naming a file")
        << QByteArray("200 OK") << QByteArray()
        << QByteArray(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"2\" height=\"2\">"
               "<image xlink:href=\"/etc/hostname\" width=\"2\" height=\"2\"/></svg>")
        << false << true;
    QTest::newRow("200 svgz") << QByteArray("200 OK") << QByteArray()
                              << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8) << false
                              << false;
    QTest::newRow("caption") << QByteArray("200 OK") << QByteArray() << Caption << true << true;
    QTest::newRow("caption: a page") << QByteArray("200 OK") << html << Page << true << false;
    QTest::newRow("caption: a picture")
        << QByteArray("200 OK") << QByteArray() << Picture("x.png") << true << false;
    QTest::newRow("caption: 404") << QByteArray("404 Not Found") << QByteArray() << Caption << true
                                  << false;
  }
  void imageAnswers() {
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(bool, caption);
    QFETCH(bool, written);
    Hostile hostile;
    QVERIFY(hostile.Listen());
    Hostile::Script script;
    script.status = status;
    script.headers = headers;
    script.body = body;
    hostile.Set(script);
    PointAt host("TOVIMAR_COURSE_HOST", hostile.Host().toUtf8());
    const QString course = env->Scratch() + QStringLiteral("/answers");
    QDir(course).removeRecursively();
    QDir().mkpath(course + QStringLiteral("/data"));
    win->session->SetFolder(QDir(course));
    const QString name = caption ? QStringLiteral("x.en.vtt") : QStringLiteral("x.png");
    const QString target = course + QStringLiteral("/data/") + name;
    // An opening of the course: its picture, or a media entry's caption file; asks: whether
    // a request is to be waited for.
    auto open = [&](bool asks) {
      const int before = replies->count();
      if (caption)
        win->Images(QJsonArray{
            QJsonObject{{"subs", QJsonArray{QJsonObject{{"lang", "en"}, {"file", name}}}}}});
      else
        win->Image(name, {});
      if (asks) WaitReplies(before + 1);
    };
    open(true);
    QCOMPARE(hostile.Requests(), 1);
    QCOMPARE(QFile::exists(target), written);
    if (written) {
      QFile f(target);
      QVERIFY(f.open(QIODevice::ReadOnly));
      const QByteArray stored = f.readAll();
      QCOMPARE(stored, !caption && ImageFile::SvgLike(body) ? ImageFile::Defused(body) : body);
      QVERIFY(!stored.contains("hostname"));
    }
    open(!written);
    QCOMPARE(hostile.Requests(), written ? 1 : 2);  // a failed file is asked for again
    QCOMPARE(QFile::exists(target), written);
  }

  void support() {
    Browser browser;
    // Qt calls the handler's method by name, so "Open" must stay the name of an invokable method
    // of Browser. The link is caught there instead of starting a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Open");
    win->Support();
    // Removed before the checks, because a failing one returns at once and would leave Qt holding
    // a handler that no longer exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(browser.urls.size(), 1);
    // The address is the support base followed by the licence id, a slash and the course id, both
    // in hex.
    QCOMPARE(browser.urls.first().toString(),
             Build::SupportUrl() + QString::fromLatin1(Lid.toHex()) + QStringLiteral("/") +
                 QString::fromLatin1(Cid.toHex()));
  }
};

// The order matters: the environment and server objects come before the application, and env must
// be set before WritePublisher uses its scratch folder. The server is up before any window exists,
// and PrepareShell opens the library whose tables init and the helpers query. No translation is
// installed, so the tests check codes and object names rather than wording.
int main(int argc, char* argv[]) {
  TestEnv testEnv;
  env = &testEnv;
  TestServer testServer;
  server = &testServer;
  QApplication app(argc, argv);
  if (!testServer.Serve(WritePublisher(), Publisher)) return 1;
  qputenv("TOVIMAR_SUPPORT_URL", "https://support.example.test/");
  PrepareShell(app);
  // The spies record the reply pointer carried by the finished signal, so its type is registered
  // before the first one is made.
  qRegisterMetaType<QNetworkReply*>();
  TstWindowRequests test;
  return testEnv.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_window_requests.moc"
