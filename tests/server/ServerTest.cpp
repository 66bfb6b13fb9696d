// The reference server as the player meets it: course requests over HTTPS, content ranges
// over HTTP and HTTPS on the content hosts, the fault plan and the control endpoint, start-up
// errors and shutdown. Runs tovimar-server on loopback with a publisher folder made here.
#include "tests/harness/RawHttp.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestServer.h"
#include "tests/server/ServerTestKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The ids below are the fixture shared by the publisher folder, the request bodies and the URLs.
// An id is 12 raw bytes, which Hex turns into 24 digits where JSON or a path needs text. Lid holds
// Cid and Lid2 holds Cid2, so pairing an id of one licence with a course of the other gives a
// request whose parts exist but do not belong together.
const QString Pub = QStringLiteral("5f1a0c3e9b7d24a6c8e0f213");
const QByteArray Lid = QByteArray::fromHex("0a0000000000000000000001");
const QByteArray Lid2 = QByteArray::fromHex("0a0000000000000000000002");
// Published for both licences. In a content path it stands between the licence and the course; a
// value of the right length that differs from it gets 403.
const QByteArray Access = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray Cid = QByteArray::fromHex("0c0000000000000000000001");
const QByteArray Cid2 = QByteArray::fromHex("0c0000000000000000000002");   // only under Lid2
const QByteArray Exam = QByteArray::fromHex("0e0000000000000000000001");   // a retake wait
const QByteArray Exam2 = QByteArray::fromHex("0e0000000000000000000002");  // none
// Both exams ask these two questions. Option 0 counts as right and option 1 as wrong: the pairs
// {Q1, 0}, {Q2, 1} make one right answer of two.
const QByteArray Q1 = QByteArray::fromHex("0f0000000000000000000001");
const QByteArray Q2 = QByteArray::fromHex("0f0000000000000000000002");
const QString Media = QStringLiteral("0d0000000000000000000001");
// The course's "sync" value. A client sending Stamp - 1 gets the course again; one sending exactly
// Stamp gets an answer without it.
constexpr qint64 Stamp = 1765000000000;
// In minutes, while the server tells the wait in seconds: after a failed attempt "x-wait" starts
// at 10 * 60 = 600.
constexpr int ExamWaitMinutes = 10;
// Size of the header in front of the media body. Offsets in the tests count from the start of the
// header, so the served file is 184 + 300000 = 300184 bytes long.
constexpr int HeaderV3 = 184;
// The body alone, without the header; the course data gives this number as the video's size too.
constexpr int MediaBytes = 300000;

// Makes a media file whose first byte is the header version, the rest of the header zero, followed
// by random bytes. Random content makes a body served from a wrong offset differ from the expected
// one, which a constant fill would hide. The header must have at least one byte, since byte 0 is
// written.
QByteArray MediaFile(char version, int header, int body) {
  QByteArray b(header, 0);
  b[0] = version;
  for (int i = 0; i < body; ++i) b.append(char(QRandomGenerator::global()->generate()));
  return b;
}

// Builds the publisher description from scratch on each call, so startErrors can break its own
// copy while sync takes the expected course data from an unbroken one. The order of the entries
// matters: tests reach licences and courses by index 0 and 1.
QJsonObject PublisherJson() {
  // Two options per question make 0 and 1 the valid choices; uploadShapes sends 2 and -1 to go
  // past either end.
  const QJsonArray questions{
      QJsonObject{{"_id", Hex(Q1)}, {"desc", "one"}, {"opts", QJsonArray{"a", "b"}}},
      QJsonObject{{"_id", Hex(Q2)}, {"desc", "two"}, {"opts", QJsonArray{"a", "b"}}}};
  // The two exams differ in the "wait" entry: a failure of the first blocks the next attempt for a
  // time, a failure of the second does not. Both have a mark of 50, which one right answer of two
  // just meets.
  const QJsonArray data{
      QJsonObject{{"type", "seg"}, {"stat", 1}, {"name", "Part one"}},
      QJsonObject{{"type", "vid"},
                  {"stat", 1},
                  {"_id", Media},
                  {"name", "Intro"},
                  {"size", QJsonArray{MediaBytes, 0}},
                  {"cdn", QJsonArray{5, 0}}},
      QJsonObject{{"type", "exm"},
                  {"stat", 1},
                  {"_id", Hex(Exam)},
                  {"name", "Quiz"},
                  {"exam", QJsonObject{{"mark", 50}, {"wait", ExamWaitMinutes}, {"online", 1}}},
                  {"items", questions}},
      QJsonObject{{"type", "exm"},
                  {"stat", 1},
                  {"_id", Hex(Exam2)},
                  {"name", "Quiz without a wait"},
                  {"exam", QJsonObject{{"mark", 50}, {"online", 1}}},
                  {"items", questions}}};
  // The first licence has an activation code and user data, the second neither. That lets
  // startErrors give the second one a clashing code, and gives the empty code in activation a
  // licence without a code that it must not match.
  return QJsonObject{
      {"publisher", Pub},
      {"update", "30-33"},
      {"licences",
       QJsonArray{
           QJsonObject{{"lid", Hex(Lid)},
                       {"access", Hex(Access)},
                       {"code", "DEMO-2026-TOVI"},
                       {"info", QJsonObject{{"name", "Demo"}}},
                       {"data", QJsonObject{{"confs", 1}, {"exams", QJsonArray{}}}},
                       {"courses", QJsonArray{Hex(Cid)}}},
           QJsonObject{
               {"lid", Hex(Lid2)}, {"access", Hex(Access)}, {"courses", QJsonArray{Hex(Cid2)}}}}},
      {"courses",
       QJsonArray{
           QJsonObject{{"cid", Hex(Cid)},
                       {"sync", Stamp},
                       {"info", QJsonObject{{"name", "Course"}, {"desc", ""}, {"img", "c.png"}}},
                       {"data", data}},
           QJsonObject{{"cid", Hex(Cid2)},
                       {"sync", 1},
                       {"info", QJsonObject{{"name", "Other"}}},
                       {"data", QJsonArray{}}}}}};
}

// Sends raw bytes to 127.0.0.1:port and returns what comes back until the server closes
// the connection (or 30 s pass). halfClose: the sending side is shut once all is sent.
// Writing stops quietly when the server stops reading or resets the connection.
QByteArray Raw(int port, const QByteArray& request, bool halfClose = false) {
  // Close-on-exec keeps the socket out of processes started by the tests; an inherited copy would
  // hold the connection open after the close below.
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return {};
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(quint16(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QByteArray answer;
  // Connects while the socket still blocks, so the outcome is known here, then makes it
  // non-blocking so that no send or recv can hold the loop beyond its time limit. A failed connect
  // leaves the answer empty, which RawStatus turns into 0.
  if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
    ::fcntl(sock, F_SETFL, O_NONBLOCK);
    qint64 sent = 0;
    bool writing = true;
    QElapsedTimer t;
    t.start();
    // Sending and receiving share one loop because the server may refuse a request before it has
    // taken all of it. Sending a 2 MiB request to the end first could get stuck, or miss the early
    // answer.
    while (t.elapsed() < 30000) {
      // Write readiness is asked for just as long as there is something to write. An idle socket
      // is nearly always writable, so asking on would make poll return at once and spin the loop.
      pollfd p{sock, short(POLLIN | (writing ? POLLOUT : 0)), 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      // Reading comes before writing in a round, so that an answer already here is collected
      // before a send that may fail on the closed connection.
      if (p.revents & POLLIN) {
        char buf[65536];
        const ssize_t n = ::recv(sock, buf, sizeof(buf), 0);
        if (n <= 0) break;  // closed or reset
        answer.append(buf, int(n));
      }
      if (writing && (p.revents & POLLOUT)) {
        // The socket takes as much as its buffer has room for, so a large request goes out over
        // several rounds, each going on from the bytes already sent.
        const ssize_t n =
            ::send(sock, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n > 0) sent += n;
        // A full buffer (EAGAIN) is tried again in the next round. Another error ends the writing
        // but not the loop, since a refusal sent before the close may still be waiting to be read.
        if (n < 0 && errno != EAGAIN) writing = false;
        // Shutting the sending side tells the server that no more input follows, while the
        // receiving side stays open for the answer. An empty request counts as sent in the first
        // round that finds the socket writable.
        if (sent == request.size()) {
          writing = false;
          if (halfClose) ::shutdown(sock, SHUT_WR);
        }
      }
      // An error or hang-up ends the loop once nothing is left to read. While POLLIN is set too,
      // later rounds go on draining the data until recv reports the end.
      if (p.revents & (POLLERR | POLLHUP) && !(p.revents & POLLIN)) break;
    }
  }
  ::close(sock);
  // After the time limit this is whatever has come so far, so callers check the status and the
  // body rather than take a non-empty answer for a whole one.
  return answer;
}

// The status code of a raw answer, 0 without one.
int RawStatus(const QByteArray& answer) {
  // "HTTP/1.1 " is 9 characters long, so the three digits of "HTTP/1.1 200 OK" start at index 9.
  // Text there that is no number gives 0 as well.
  return answer.startsWith("HTTP/1.") ? answer.mid(9, 3).toInt() : 0;
}

// A TCP connection to the loopback address dest from the loopback address src (0: any),
// non-blocking; -1 when it fails.
int Connect(quint32 dest, int port, quint32 src = 0) {
  // ConnectFrom hands back a socket whose connection may still be under way; the poll below waits
  // for its outcome.
  const int sock = ConnectFrom(dest, port, src);
  if (sock < 0) return -1;
  // A non-blocking connect is over when the socket turns writable. A refused one also wakes the
  // poll, but with an error or hang-up flag, so both the count and the flags are checked.
  pollfd p{sock, POLLOUT, 0};
  if (::poll(&p, 1, 5000) != 1 || (p.revents & (POLLERR | POLLHUP))) {
    ::close(sock);
    // The socket is closed already on this path. On success it belongs to the caller, who has to
    // close it.
    return -1;
  }
  return sock;
}

// Sends all of data on a non-blocking socket (within 5 s).
bool SendAll(int sock, const QByteArray& data) {
  // A non-blocking send may take part of the data, so the position is kept and the rest sent in
  // later rounds. Empty data skips the loop and counts as success, which the silent connection in
  // deadlines relies on.
  qint64 sent = 0;
  QElapsedTimer t;
  t.start();
  while (sent < data.size() && t.elapsed() < 5000) {
    const ssize_t n =
        ::send(sock, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
    if (n > 0) sent += n;
    if (n < 0 && errno != EAGAIN) return false;
    // With the buffer full, waits up to 100 ms for room instead of calling send over and over. The
    // deadline of the loop still applies.
    if (n <= 0) {
      pollfd p{sock, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
  // False also when time ran out with part of the data sent; the connection then holds an
  // incomplete request and is of no further use.
  return sent == data.size();
}

// Reads until an answer's head is in, the server closes or ms pass.
QByteArray ReadHead(int sock, int ms) {
  // The result may hold the start of a body after the head, or an incomplete head when the server
  // closed or time ran out. Callers therefore check the status and headers they expect.
  QByteArray in;
  QElapsedTimer t;
  t.start();
  // The search runs over everything read so far, so an end of head split between two reads is
  // still found.
  while (!in.contains("\r\n\r\n") && t.elapsed() < ms) {
    pollfd p{sock, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::recv(sock, buf, sizeof(buf), 0);
    if (n <= 0) break;
    in.append(buf, int(n));
  }
  return in;
}

// Whether the server has closed the connection (reset counts too); what it sent is dropped.
bool ClosedByPeer(int sock, int waitMs) {
  // The wait doubles as the pace of the caller: deadlines passes 200 ms and so sends its next byte
  // about five times a second. Nothing to read within the wait means the connection is still open.
  pollfd p{sock, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) return false;
  char buf[4096];
  ssize_t n;
  // An answer may lie in front of the close, so the data is drained first. What ends the loop then
  // decides: 0 is an orderly close, EAGAIN an open connection with nothing more to read, another
  // error a reset.
  while ((n = ::recv(sock, buf, sizeof(buf), MSG_DONTWAIT)) > 0) {
  }
  return n == 0 || (n < 0 && errno != EAGAIN);
}

constexpr quint32 Loopback(int last) { return 0x7f000000u | quint32(last); }

// The parts of an answer the tests look at, copied out so that the network reply can be deleted
// before Fetch returns.
struct Reply {
  int status = 0;  // HTTP status; 0 without an answer
  // Has to be read beside the status: an answer cut off in its body has status 200 and an error
  // here, as faultPacing checks.
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body;
  QByteArray wait;  // "x-wait" header
  // Target of a redirect, which Fetch reports instead of following.
  QByteArray location;
  // Empty when the header is absent, so a comparison with a number of seconds fails without it.
  QByteArray retryAfter;
  qint64 ms = 0;  // until finished
};

}  // namespace

// Runs its test functions against one server that initTestCase starts on a folder it has written.
// Before each function and each data row, init clears the fault plan and the request log, but
// stored uploads and exam results stay, so tests compare upload counts from before and after and
// partly depend on the order of declaration. Most requests go through Fetch, which waits in an
// event loop and returns a Reply; the free functions above speak to the sockets directly where a
// client library would hide the effect. Tests needing other options or a shutdown of their own
// mostly start a second server with its own state file.
class ServerTest : public QObject {
  Q_OBJECT

 public:
  explicit ServerTest(TestEnv& env) : env(env) {}

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void startErrors_data();
  void startErrors();
  void sync_data();
  void sync();
  void activation_data();
  void activation();
  // Has to stay ahead of stateSurvivesRestart: it expects no attempt at Exam and no passed exam at
  // its start, and passing Exam2 is stored for good in the shared server's state.
  void examAttempts();
  void uploads();
  void uploadShapes_data();
  void uploadShapes();
  void uploadLimits_data();
  void uploadLimits();
  void updateAndImages_data();
  void updateAndImages();
  void content_data();
  void content();
  void faultStatus();
  void faultPacing();
  void faultStall();
  void requestLog();
  void stateSurvivesRestart();
  void stopWhileStalled();
  void badCommandLine_data();
  void badCommandLine();
  void faultPlanValues_data();
  void faultPlanValues();
  void readyThenStop();
  void requestLimits_data();
  void requestLimits();
  void connectionCap();
  void deadlines_data();
  void deadlines();
  void tlsSuites_data();
  void tlsSuites();
  void listenAddress();
  void halfClosedClient();
  void ranges_data();
  void ranges();
  void openFailureCloses();

 private:
  Reply Fetch(const QByteArray& method, const QString& url, const QByteArray& body = {});
  // Goes to the shared server and to Pub. Tests with a server of their own call Fetch with that
  // server's address instead.
  Reply Post(const QByteArray& body) { return Fetch("POST", server.Api(Pub), body); }
  QString ContentUrl(int host, const QString& scheme, const QString& tail) const {
    return QStringLiteral("%1://127.0.%2.1:%3/%4")
        .arg(scheme)
        .arg(host)
        .arg(server.ContentPort())
        .arg(tail);
  }
  // Licence, access, course and file name, without a leading slash. Rows of content_data swap one
  // part by replacing its text, which works because the parts differ from each other.
  QString FilePath(const QString& file = Media + QStringLiteral(".qorv")) const {
    return Hex(Lid) + '/' + Hex(Access) + '/' + Hex(Cid) + '/' + file;
  }
  QByteArray ExamUpload(const QByteArray& lid, char claimed,
                        const QList<QPair<QByteArray, char>>& answers,
                        const QByteArray& exam = Exam);

  TestEnv& env;
  // Shared by the tests. One that stops it should start it again; init does so when a failed check
  // left it stopped.
  TestServer server;
  QString pub;       // publisher folder
  QByteArray media;  // the v3 media file as served
  // Its requests run in the event loop of this thread, so an answer makes progress only while
  // Fetch or a QTRY or qWait call is spinning that loop.
  QNetworkAccessManager nam;
};

// Writes the publisher folder and then starts the server, in this order, because a missing or bad
// folder is an error at start-up.
void ServerTest::initTestCase() {
  pub = env.Scratch() + QStringLiteral("/pub");
  // Kept in memory as well as on disk, so that answers can be compared with the exact bytes from
  // an offset.
  media = MediaFile(3, HeaderV3, MediaBytes);
  const QString mdir = pub + QStringLiteral("/media/") + Hex(Cid) + '/';
  QVERIFY(
      WriteFile(pub + QStringLiteral("/publisher.json"), QJsonDocument(PublisherJson()).toJson()));
  QVERIFY(WriteFile(mdir + Media + QStringLiteral(".qorv"), media));
  QVERIFY(WriteFile(mdir + Media + QStringLiteral("L.qorv"), MediaFile(0, 186, 1000)));
  // Two files that exist but cannot be served: this one has a header version above 3 and is
  // answered with 581; the next is 100 bytes in all, less than a version 3 header of 184, and gets
  // 582.
  QVERIFY(WriteFile(mdir + QStringLiteral("0d0000000000000000000004.qorv"), MediaFile(4, 184, 10)));
  QVERIFY(WriteFile(mdir + QStringLiteral("0d0000000000000000000005.qorv"), MediaFile(3, 100, 0)));
  QVERIFY(WriteFile(pub + QStringLiteral("/img/c.png"), "PNG image"));
  // Lies beside the publisher folder, not in it. The link made next gives it a name inside the
  // image folder, so that updateAndImages can check that the server judges the link by where it
  // leads.
  QVERIFY(WriteFile(env.Scratch() + QStringLiteral("/secret.png"), "outside"));
  QVERIFY(QFile::link(env.Scratch() + QStringLiteral("/secret.png"),
                      pub + QStringLiteral("/img/out.png")));
  QVERIFY2(server.Start(pub), qPrintable(server.Output()));
}

// Exit code 0 is part of the test: after everything it was sent, the shared server must still shut
// down normally.
void ServerTest::cleanupTestCase() { QCOMPARE(server.Stop(), 0); }

// Qt Test calls this before each data row too, not just once for each function.
void ServerTest::init() {
  // Covers a test that failed between stopping the shared server and starting it again; without
  // this, the functions after it would fail for no reason of their own.
  if (!server.Running()) QVERIFY2(server.Start(pub), qPrintable(server.Output()));
  // An empty plan drops the rules of the test before, which could otherwise answer in place of the
  // server. With the log cleared as well, tests can expect an exact number of entries.
  QVERIFY(server.SetFaults("[]"));
  QVERIFY(server.ClearRequests());
}

// Makes the asynchronous network request synchronous: starts it, spins a local event loop until it
// finishes or 60 s pass, then copies the result. A failed connection gives status 0 with the error
// set, not an exception or a hang.
Reply ServerTest::Fetch(const QByteArray& method, const QString& url, const QByteArray& body) {
  QNetworkRequest req{QUrl(url)};
  req.setSslConfiguration(TestServer::Tls());
  req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
  // Keeps a 302 as the final answer, so that faultStatus can check its status, body and Location.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QElapsedTimer t;
  t.start();
  QNetworkReply* r = nam.sendCustomRequest(req, method, body);
  QEventLoop loop;
  connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Ends the wait when the reply does not finish. The timer is tied to the loop object, so it goes
  // away with it when the answer comes first.
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  // A reply that is finished already will not signal again, and entering the loop then would wait
  // for the full 60 s.
  if (!r->isFinished()) loop.exec();
  Reply out;
  out.ms = t.elapsed();
  // Without an answer the attribute is unset and converts to 0.
  out.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  out.error = r->error();
  // Holds the bytes that arrived even when the connection broke afterwards; the cut of faultPacing
  // is measured this way.
  out.body = r->readAll();
  out.wait = r->rawHeader("x-wait");
  out.location = r->rawHeader("Location");
  out.retryAfter = r->rawHeader("Retry-After");
  // Stops a request that is still running after the time limit. Deleting at once is possible
  // because the loop has returned and no signal of the reply is being handled.
  r->abort();
  delete r;
  return out;
}

// Builds an exam result: 2 leading bytes, licence, Cid, exam, the number of right answers the
// client claims, then 13 bytes per answer (question id and chosen option). With two answers that
// is 2 + 3 * 12 + 1 + 26 = 65 bytes.
QByteArray ServerTest::ExamUpload(const QByteArray& lid, char claimed,
                                  const QList<QPair<QByteArray, char>>& answers,
                                  const QByteArray& exam) {
  // The count is appended as a character, not as a C string, so a claim of 0 stays in the body as
  // a zero byte. The same holds for option 0 below.
  QByteArray b = QByteArray("\x6f\x02") + lid + Cid + exam + claimed;
  for (const auto& a : answers) b += a.first + a.second;
  return b;
}

// The first column picks what startErrors breaks and also names the row's folder, so its words
// must match the comparisons there; the second is text the server's message has to contain.
void ServerTest::startErrors_data() {
  QTest::addColumn<QString>("setup");   // what to break
  QTest::addColumn<QString>("expect");  // a word of the message
  QTest::newRow("no folder") << "folder"
                             << "does not exist";
  QTest::newRow("bad json") << "json"
                            << "not a JSON object";
  QTest::newRow("unknown course") << "course"
                                  << "unknown course";
  QTest::newRow("no certificate") << "cert"
                                  << "certificate";
  QTest::newRow("bad fault plan") << "faults"
                                  << "fault";
  QTest::newRow("bad port") << "port"
                            << "port";
  QTest::newRow("course stamp 0") << "stamp 0"
                                  << "\"sync\" must be a 64-bit integer above 0";
  QTest::newRow("course stamp negative") << "stamp -1"
                                         << "\"sync\" must be a 64-bit integer above 0";
  QTest::newRow("course stamp missing") << "no stamp"
                                        << "\"sync\" must be a 64-bit integer above 0";
  // Activation ignores letter case, so two codes that differ in nothing else would name two
  // licences at once. The server has to refuse this at start.
  QTest::newRow("codes differing in letter case") << "codes"
                                                  << "is used twice";
}

void ServerTest::startErrors() {
  QFETCH(QString, setup);
  QFETCH(QString, expect);
  const QString dir = env.Scratch() + QStringLiteral("/bad-") + setup;
  QJsonObject json = PublisherJson();
  if (setup == QLatin1String("course")) {
    // Qt's JSON values are copies: changing the nested licence has no effect on the document until
    // it is put back into the array and the array into the object. The blocks below do the same.
    QJsonArray ls = json.value("licences").toArray();
    QJsonObject l = ls.at(0).toObject();
    // No course has this id, so the licence refers to something the folder does not describe.
    l.insert("courses", QJsonArray{"ffff"});
    ls[0] = l;
    json.insert("licences", ls);
  }
  // Matches the three rows with "stamp" in their setup word. They change the second course and
  // leave the first intact, so the check has to look beyond the first entry.
  if (setup.contains(QLatin1String("stamp"))) {
    QJsonArray cs = json.value("courses").toArray();
    QJsonObject c = cs.at(1).toObject();
    if (setup == QLatin1String("no stamp"))
      c.remove("sync");
    else
      c.insert("sync", setup == QLatin1String("stamp 0") ? 0 : -1);
    cs[1] = c;
    json.insert("courses", cs);
  }
  if (setup == QLatin1String("codes")) {
    QJsonArray ls = json.value("licences").toArray();
    // This licence has no code in the fixture; the one given here is the first licence's in small
    // letters.
    QJsonObject l = ls.at(1).toObject();
    l.insert("code", "demo-2026-tovi");
    ls[1] = l;
    json.insert("licences", ls);
  }
  if (setup != QLatin1String("folder"))
    QVERIFY(WriteFile(dir + "/publisher.json", setup == QLatin1String("json")
                                                   ? QByteArray("{\"publisher\": ")
                                                   : QJsonDocument(json).toJson()));
  // Written for all rows but handed to the server just in the "faults" row. The name lies beside
  // the row's folder, not in it, so the "folder" row still finds its folder absent. The unknown
  // key "colour" is what makes the rule bad.
  QVERIFY(WriteFile(dir + "-faults.json", "[{\"host\": 1, \"colour\": 3}]"));
  // Everything but the broken part is valid, so the exit can be put down to the row's own fault.
  // The state file is separate per row and keeps clear of the shared server's.
  QStringList args{
      "--publisher", dir,
      "--cert",      setup == QLatin1String("cert") ? dir + "/none.pem" : TestServer::CertFile(),
      "--key",       TestServer::KeyFile(),
      "--state",     dir + "-state.db"};
  if (setup == QLatin1String("faults")) args << "--faults" << dir + "-faults.json";
  // Above 65535, the largest TCP port.
  if (setup == QLatin1String("port"))
    args << "--course-port"
         << "70000";
  QByteArray out;
  // Exit code 2 stands for a start refused because of its input; the text check after it makes
  // sure that it was refused for the expected reason.
  QCOMPARE(TestEnv::Run(QStringLiteral(TOVIMAR_SERVER_BIN), args, &out, 30000), 2);
  QVERIFY2(out.contains(expect.toUtf8()), out.constData());
}

// "held" is the stamp the client says it has; -1 stands for a body that ends without one. The ids
// column joins licence and course, so that mismatched pairs can be sent.
void ServerTest::sync_data() {
  QTest::addColumn<QByteArray>("ids");
  QTest::addColumn<qint64>("held");
  QTest::addColumn<int>("status");
  QTest::addColumn<bool>("crs");
  QTest::newRow("never synchronised") << Lid + Cid << qint64(0) << 200 << true;
  QTest::newRow("older stamp") << Lid + Cid << Stamp - 1 << 200 << true;
  QTest::newRow("current stamp") << Lid + Cid << Stamp << 200 << false;
  // Both ids are known to the server, yet the answer is the same 404 as for an unknown licence.
  QTest::newRow("course of another licence") << Lid + Cid2 << qint64(0) << 404 << false;
  QTest::newRow("unknown licence") << QByteArray(12, '\x7f') + Cid << qint64(0) << 404 << false;
  QTest::newRow("stamp missing") << Lid + Cid << qint64(-1) << 404 << false;
}

void ServerTest::sync() {
  QFETCH(QByteArray, ids);
  QFETCH(qint64, held);
  QFETCH(int, status);
  QFETCH(bool, crs);
  // 2 + 12 + 12 + 8 = 34 bytes with the stamp as a big-endian 64-bit number, or 26 without it.
  const QByteArray body = QByteArray("\x0b\x02") + ids + (held < 0 ? QByteArray() : Be64(held));
  const Reply r = Post(body);
  QCOMPARE(r.status, status);
  if (status != 200) return;
  const QJsonObject o = QJsonDocument::fromJson(r.body).object();
  // The first 8 decoded bytes of "sec" are the course's current stamp, sent whether or not the
  // course itself is. This is the value a client sends back next time.
  const QByteArray sec = QByteArray::fromBase64(o.value("sec").toString().toLatin1());
  QCOMPARE(qFromBigEndian<qint64>(sec.left(8).constData()), Stamp);
  // The course is included just for a client whose stamp is out of date; the licence part checked
  // further down comes in either case.
  QCOMPARE(o.contains("crs"), crs);
  if (crs) {
    QCOMPARE(o.value("crs")["info"]["name"].toString(), QStringLiteral("Course"));
    QCOMPARE(o.value("crs")["data"].toArray(),
             PublisherJson().value("courses").toArray().at(0)["data"].toArray());
  }
  QCOMPARE(o.value("lcn")["info"]["name"].toString(), QStringLiteral("Demo"));
  QCOMPARE(o.value("lcn")["data"]["confs"].toInt(), 1);
  // Only the type is checked, since the content depends on the exams passed so far in the shared
  // server's state.
  QVERIFY(o.value("lcn")["data"]["exams"].isArray());
}

void ServerTest::activation_data() {
  QTest::addColumn<QByteArray>("code");
  QTest::addColumn<int>("status");
  QTest::newRow("exact") << QByteArray("DEMO-2026-TOVI") << 200;
  QTest::newRow("letter case and spaces") << QByteArray("  demo-2026-tovi\n") << 200;
  QTest::newRow("unknown") << QByteArray("DEMO-2026-XXXX") << 404;
  // The second licence is published without a code, and an empty code must not be taken as a match
  // for it.
  QTest::newRow("empty") << QByteArray() << 404;
  QTest::newRow("too long") << QByteArray(65, 'D') << 404;
}

// The code fills the rest of the body after the two leading bytes, without a length or an end
// mark. A good one returns the licence with its access value and courses, which is what a client
// needs for its later requests.
void ServerTest::activation() {
  QFETCH(QByteArray, code);
  QFETCH(int, status);
  const Reply r = Post(QByteArray("\x0c\x02") + code);
  QCOMPARE(r.status, status);
  if (status != 200) return;
  const QJsonObject o = QJsonDocument::fromJson(r.body).object();
  QCOMPARE(o["lcn"]["lid"].toString(), Hex(Lid));
  QCOMPARE(o["lcn"]["access"].toString(), Hex(Access));
  QCOMPARE(o["lcn"]["info"]["name"].toString(), QStringLiteral("Demo"));
  QCOMPARE(o["lcn"]["data"]["confs"].toInt(), 1);
  // One course exactly: Cid2 belongs to the other licence and must not be listed here.
  const QJsonArray crs = o["crs"].toArray();
  QCOMPARE(crs.size(), 1);
  QCOMPARE(crs[0]["cid"].toString(), Hex(Cid));
  QCOMPARE(crs[0]["info"]["img"].toString(), QStringLiteral("c.png"));
}

// Failed and passed attempts: the retake wait, told and enforced, and the passed exam in
// the user data.
void ServerTest::examAttempts() {
  // Asks how long until the exam may be taken again; the answer comes in the "x-wait" header in
  // seconds, 0 when it may be taken now.
  const QByteArray check = QByteArray("\x32\x02") + Lid + Exam;
  // Sent with the current stamp, so the answer leaves out the course but still carries the user
  // data with the passed exams.
  const QByteArray sync = QByteArray("\x0b\x02") + Lid + Cid + Be64(Stamp);
  // Asks the server afresh on each call, so the list shows what it has stored at that moment.
  const auto passed = [&] {
    return QJsonDocument::fromJson(Post(sync).body)["lcn"]["data"]["exams"].toArray();
  };
  Reply r = Post(check);
  QCOMPARE(r.status, 200);
  QCOMPARE(r.wait, QByteArray("0"));
  QCOMPARE(Post(QByteArray("\x32\x02") + Lid2 + Exam).status, 404);  // not this licence's exam

  // Both wrong: failed, and the retake wait starts now.
  QCOMPARE(Post(ExamUpload(Lid, 0, {{Q1, 1}, {Q2, 1}})).status, 200);
  r = Post(check);
  // Allows 30 s for a slow run: the wait must lie above 570 and at most at 600.
  QVERIFY2(r.wait.toInt() > ExamWaitMinutes * 60 - 30 && r.wait.toInt() <= ExamWaitMinutes * 60,
           r.wait.constData());
  // A result inside the wait is refused with what is left of it, and nothing is stored.
  const int stored = server.Uploads().size();
  // One right answer of two meets the mark of 50, so this result would pass outside the wait. The
  // 429 therefore comes from the wait, and the empty list below shows that the pass was not
  // recorded.
  r = Post(ExamUpload(Lid, 1, {{Q1, 0}, {Q2, 1}}));
  QCOMPARE(r.status, 429);
  QCOMPARE(r.retryAfter, r.wait);
  QVERIFY2(r.wait.toInt() > ExamWaitMinutes * 60 - 30 && r.wait.toInt() <= ExamWaitMinutes * 60,
           r.wait.constData());
  // Equal counts before and after: a refused result leaves no trace among the uploads either.
  QCOMPARE(server.Uploads().size(), stored);
  QCOMPARE(passed(), QJsonArray{});

  // Without a wait a pass may follow a failure at once: one of two right meets the mark of 50.
  QCOMPARE(Post(ExamUpload(Lid, 0, {{Q1, 1}}, Exam2)).status, 200);
  QCOMPARE(Post(ExamUpload(Lid, 1, {{Q1, 0}, {Q2, 1}}, Exam2)).status, 200);
  QCOMPARE(passed(), QJsonArray{Hex(Exam2)});
  QCOMPARE(Post(QByteArray("\x32\x02") + Lid + Exam2).wait, QByteArray("0"));
  // Passing again adds nothing twice.
  QCOMPARE(Post(ExamUpload(Lid, 2, {{Q1, 0}, {Q2, 0}}, Exam2)).status, 200);
  // Activation reports the passed exams just as synchronisation does, and lists Exam2 once
  // although it was passed twice.
  r = Post(QByteArray("\x0c\x02") + "DEMO-2026-TOVI");
  QCOMPARE(QJsonDocument::fromJson(r.body)["lcn"]["data"]["exams"].toArray(),
           QJsonArray{Hex(Exam2)});
}

// Kind 110 is a viewing record (an item id, then intervals) and 111 an exam result (an exam id,
// the claimed count, then pairs of question and option). Rows expecting 200 mark the edge of what
// is accepted; those near them go just past it.
void ServerTest::uploadShapes_data() {
  QTest::addColumn<QByteArray>("payload");  // after kind, platform, licence and course
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("status");
  const QByteArray item = QByteArray::fromHex("0d0000000000000000000001");
  const auto pair = [](const QByteArray& q, char option) { return QByteArray(q).append(option); };
  // An interval is two 16-bit big-endian numbers, start and end: these 8 bytes are the intervals 0
  // to 2 and 3 to 7.
  QTest::newRow("viewing record") << item + QByteArray::fromHex("0000000200030007") << 110 << 200;
  QTest::newRow("viewing record without an interval") << item << 110 << 400;
  QTest::newRow("viewing record, half an interval")
      << item + QByteArray::fromHex("000000") << 110 << 400;
  QTest::newRow("viewing record ending before it starts")
      << item + QByteArray::fromHex("00050002") << 110 << 400;
  // Read as a signed 16-bit number, ffff is -1.
  QTest::newRow("viewing record of a negative start")
      << item + QByteArray::fromHex("ffff0002") << 110 << 400;
  // One interval above the limit; the row after it sits right on the limit, with 4096 * 4 = 16384
  // bytes of intervals, and is stored.
  QTest::newRow("viewing record of 4097 intervals")
      << item + QByteArray::fromHex("00000001").repeated(4097) << 110 << 400;
  QTest::newRow("viewing record of 4096 intervals")
      << item + QByteArray::fromHex("00000001").repeated(4096) << 110 << 200;
  QTest::newRow("exam result of one byte") << QByteArray(1, '\0') << 111 << 400;
  // Accepted as an attempt without answers. The accepted row uses Exam2 because Exam may still be
  // in the retake wait that examAttempts started, which would answer 429.
  QTest::newRow("exam result, no answer") << Exam2 + '\0' << 111 << 200;
  QTest::newRow("exam result of an unknown exam")
      << QByteArray::fromHex("0e0000000000000000000009") + '\1' + pair(Q1, 0) << 111 << 400;
  QTest::newRow("exam result, unknown question")
      << Exam2 + '\1' + pair(QByteArray::fromHex("0f0000000000000000000009"), 0) << 111 << 400;
  // A wrong and then a right answer to the same question: taking both would let a client try the
  // options in turn within one result.
  QTest::newRow("exam result, a question twice")
      << Exam2 + '\1' + pair(Q1, 1) + pair(Q1, 0) << 111 << 400;
  QTest::newRow("exam result, an option the question has not")
      << Exam2 + '\0' + pair(Q1, 2) << 111 << 400;
  QTest::newRow("exam result, a negative option") << Exam2 + '\0' + pair(Q1, -1) << 111 << 400;
  // Claims 2, but of the options sent only Q2's is right. The server counts for itself instead of
  // believing the claim.
  QTest::newRow("exam result claiming more right answers")
      << Exam2 + '\2' + pair(Q1, 1) + pair(Q2, 0) << 111 << 400;
  // Five bytes where a pair takes 13, so the list of answers does not divide evenly.
  QTest::newRow("exam result, half a pair") << Exam2 + '\0' + Q1.left(5) << 111 << 400;
}

// Each kind of upload must have the shape the player gives it, else 400 and nothing stored.
void ServerTest::uploadShapes() {
  QFETCH(QByteArray, payload);
  QFETCH(int, kind);
  QFETCH(int, status);
  const int before = server.Uploads().size();
  QCOMPARE(Post(QByteArray(1, char(kind)) + '\x02' + Lid + Cid + payload).status, status);
  // The count goes up by one for an accepted upload and stays for a refused one, so a 400 sent
  // after storing would be caught.
  QCOMPARE(server.Uploads().size(), before + (status == 200 ? 1 : 0));
}

void ServerTest::uploadLimits_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("accepted");  // viewing records stored before the limit
  QTest::addColumn<int>("status");    // of the next one
  // A record of one interval is 2 + 12 + 12 + 16 bytes.
  QTest::newRow("records of a licence") << QStringList{"--quota-rows", "3"} << 3 << 413;
  // 42 bytes a record: two make 84, and a third would reach 126, above the quota of 100. The
  // leading bytes and ids count towards it, not just the intervals.
  QTest::newRow("bytes of a licence") << QStringList{"--quota-bytes", "100"} << 2 << 413;
  // Four uploads may come at once, after which one more is allowed per minute; the fifth follows
  // at once and is too early. A rate gives 429, since waiting helps, and a full quota 413.
  QTest::newRow("uploads a minute")
      << QStringList{"--upload-burst", "4", "--uploads-per-minute", "1"} << 4 << 429;
}

// A licence's uploads are capped in records, bytes and rate; the licence next to it still
// uploads.
void ServerTest::uploadLimits() {
  QFETCH(QStringList, args);
  QFETCH(int, accepted);
  QFETCH(int, status);
  TestServer other;
  const QString db = env.Scratch() + QStringLiteral("/limits-%1.db").arg(QTest::currentDataTag());
  // Records left in the file would count towards the quota and make the limit come too soon.
  QFile::remove(db);
  QVERIFY2(other.Start(pub, QStringList{"--state", db} + args), qPrintable(other.Output()));
  const QString api = other.Api(Pub);
  // An item id and the single interval 0 to 42 (hex 2a).
  const QByteArray record = QByteArray::fromHex("0d00000000000000000000010000002a");
  for (int i = 0; i < accepted; ++i)
    QCOMPARE(Fetch("POST", api, QByteArray("\x6e\x02") + Lid + Cid + record).status, 200);
  const Reply r = Fetch("POST", api, QByteArray("\x6e\x02") + Lid + Cid + record);
  QCOMPARE(r.status, status);
  QCOMPARE(other.Uploads().size(), accepted);
  // Just the rate limit passes with time, so just 429 has to say when to try again.
  if (status == 429) QVERIFY2(r.retryAfter.toInt() > 0, r.retryAfter.constData());
  // Uses Cid2, the course this licence holds; with Cid the answer would be 404 and say nothing
  // about the limit.
  QCOMPARE(Fetch("POST", api, QByteArray("\x6e\x02") + Lid2 + Cid2 + record).status, 200);
  QCOMPARE(other.Stop(), 0);
}

// One good upload among four bad ones: a course of another licence, an unknown licence, a body too
// short to name one, and a kind the server does not know. The count at the end shows that just the
// good one was stored.
void ServerTest::uploads() {
  const int before = server.Uploads().size();
  const QByteArray view =
      QByteArray("\x6e\x02") + Lid + Cid + QByteArray::fromHex("0d00000000000000000000010000002a");
  QCOMPARE(Post(view).status, 200);
  // Ids that do not fit together give 404, and a body whose form or kind is wrong gives 400.
  QCOMPARE(Post(QByteArray("\x6e\x02") + Lid + Cid2 + "x").status, 404);
  QCOMPARE(Post(QByteArray("\x6e\x02") + QByteArray(12, '\x01') + Cid).status, 404);
  QCOMPARE(Post(QByteArray("\x6e")).status, 400);
  QCOMPARE(Post(QByteArray("\x63\x02") + Lid + Cid).status, 400);
  const QJsonArray all = server.Uploads();
  QCOMPARE(all.size(), before + 1);
  const QJsonObject last = all.last().toObject();
  QCOMPARE(last["kind"].toInt(), 110);
  QCOMPARE(last["lid"].toString(), Hex(Lid));
  QCOMPARE(last["cid"].toString(), Hex(Cid));
  // The payload is the body without its first 2 + 12 + 12 = 26 bytes; the whole body is kept
  // beside it.
  QCOMPARE(last["payload"].toString(), QStringLiteral("0d00000000000000000000010000002a"));
  QCOMPARE(last["body"].toString(), Hex(view));
}

// The last column is the exact body, which is empty for the refused paths: a 404 must not carry
// anything of the file it refuses.
void ServerTest::updateAndImages_data() {
  QTest::addColumn<QString>("path");  // between the host and the query
  QTest::addColumn<QString>("publisher");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("body");
  QTest::newRow("update") << "/player/" << Pub << 200 << QByteArray("30-33");
  QTest::newRow("image") << "/img/c.png" << Pub << 200 << QByteArray("PNG image");
  QTest::newRow("other publisher") << "/img/c.png" << QString(24, '0') << 404 << QByteArray();
  QTest::newRow("missing image") << "/img/none.png" << Pub << 404 << QByteArray();
  // Decoded, the name would lead out of the image folder to publisher.json, which does exist; a
  // 404 here therefore means refused, not absent.
  QTest::newRow("escaped slash") << "/img/..%2Fpublisher.json" << Pub << 404 << QByteArray();
  QTest::newRow("link out of the folder") << "/img/out.png" << Pub << 404 << QByteArray();
  QTest::newRow("state file") << "/img/../server.db" << Pub << 404 << QByteArray();
  QTest::newRow("unknown path") << "/course/" << Pub << 404 << QByteArray();
}

void ServerTest::updateAndImages() {
  QFETCH(QString, path);
  QFETCH(QString, publisher);
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  // The three texts are filled in with one call on purpose: this replaces the placeholders in a
  // single pass. In a chain of calls the "%2F" of the escaped row would itself be taken for
  // placeholder 2 and the publisher put into the path.
  const Reply r =
      Fetch("GET",
            QStringLiteral("https://%1%2?p=2&v=33&u=%3").arg(server.CourseHost(), path, publisher));
  QCOMPARE(r.status, status);
  QCOMPARE(r.body, body);
  // The update text can be changed while the server runs. It is set back afterwards because the
  // server is shared and the row above expects "30-33".
  if (path == QLatin1String("/player/")) {
    QVERIFY(server.SetUpdate("34-35"));
    QCOMPARE(Fetch("GET",
                   QStringLiteral("https://%1/player/?p=2&v=33&u=%2").arg(server.CourseHost(), Pub))
                 .body,
             QByteArray("34-35"));
    QVERIFY(server.SetUpdate("30-33"));
  }
}

// Columns give the host number, scheme, path and query of a request. The position of "bytes" in
// the query matters: the form with "bytes" last gets 400 for a bad offset where the form with
// "bytes" first gets 500. A "from" of -1 leaves the body unchecked.
void ServerTest::content_data() {
  QTest::addColumn<int>("host");
  QTest::addColumn<QString>("scheme");
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("query");
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("from");  // offset of the expected body in the media file
  const QString file = FilePath();
  const QString size = QString::number(HeaderV3 + MediaBytes);
  QTest::newRow("whole file") << 0 << "http" << file << "bytes=0&r=0&f=3&v=33" << 200 << 0;
  QTest::newRow("rest, last host")
      << 19 << "http" << file << "bytes=1000&r=1&f=3&v=33" << 200 << 1000;
  QTest::newRow("list query, https")
      << 3 << "https" << file << "r=1&f=3&v=33&bytes=77" << 200 << 77;
  // An offset equal to the file size means that nothing is left: 200 with an empty body, not an
  // error.
  QTest::newRow("complete") << 1 << "http" << file << "bytes=" + size + "&r=0&f=3&v=33" << 200
                            << HeaderV3 + MediaBytes;
  // From offset 0 there is no older part to match, so a version other than the file's is accepted;
  // at offset 500, in the rows further down, it is refused.
  QTest::newRow("fresh file asks any version")
      << 2 << "http" << file << "bytes=0&r=0&f=0&v=33" << 200 << 0;
  // Adds the digit 1 to the size, which makes 300184 into 3001841, far past the end.
  QTest::newRow("beyond the end") << 1 << "http" << file << "bytes=" + size + "1&r=0&f=3&v=33"
                                  << 500 << -1;
  QTest::newRow("beyond the end, list")
      << 1 << "http" << file << "r=0&f=3&v=33&bytes=" + size + "1" << 400 << -1;
  QTest::newRow("other header version")
      << 1 << "http" << file << "bytes=500&r=0&f=0&v=33" << 500 << -1;
  QTest::newRow("other header version, list")
      << 1 << "https" << file << "r=1&f=0&v=33&bytes=500" << 400 << -1;
  QTest::newRow("no offset") << 1 << "http" << file << "r=0&f=3&v=33" << 400 << -1;
  QTest::newRow("wrong access") << 1 << "http" << FilePath().replace(Hex(Access), QString(32, 'f'))
                                << "bytes=0" << 403 << -1;
  QTest::newRow("course of another licence")
      << 1 << "http" << FilePath().replace(Hex(Cid), Hex(Cid2)) << "bytes=0" << 403 << -1;
  // A file that cannot be served has a status of its own outside the standard set: 580 when
  // absent, 581 for a newer header and 582 for one that is too short. A client can thus tell them
  // from a refused licence (403).
  QTest::newRow("missing file") << 1 << "http" << FilePath("0d0000000000000000000009.qorv")
                                << "bytes=0" << 580 << -1;
  QTest::newRow("newer header") << 1 << "http" << FilePath("0d0000000000000000000004.qorv")
                                << "bytes=0" << 581 << -1;
  QTest::newRow("short file") << 1 << "http" << FilePath("0d0000000000000000000005.qorv")
                              << "bytes=0" << 582 << -1;
  QTest::newRow("dot segments") << 1 << "http" << FilePath("../../../../publisher.json")
                                << "bytes=0" << 404 << -1;
}

void ServerTest::content() {
  QFETCH(int, host);
  QFETCH(QString, scheme);
  QFETCH(QString, path);
  QFETCH(QString, query);
  QFETCH(int, status);
  QFETCH(int, from);
  const Reply r = Fetch("GET", ContentUrl(host, scheme, path) + '?' + query);
  QCOMPARE(r.status, status);
  // The expected body runs from the offset to the end of the file; at the full size it is empty.
  if (from >= 0) QVERIFY(r.body == media.mid(from));
  const QJsonArray log = server.Requests();
  // init cleared the log, so its last entry belongs to this request. It shows the host and scheme
  // as the server saw them, though the hosts share one port.
  QVERIFY(!log.isEmpty());
  QCOMPARE(log.last()["server"].toString(), QStringLiteral("content"));
  QCOMPARE(log.last()["host"].toInt(), host);
  QCOMPARE(log.last()["scheme"].toString(), scheme);
  QCOMPARE(log.last()["status"].toInt(), status);
}

// Statuses by host and attempt, used-up rules, redirects and the course server's rules.
void ServerTest::faultStatus() {
  // "attempt" is compared with the "r" of the query, "times" limits how often a rule applies, host
  // -1 stands for any content host, and "course" for the course server. A rule without "times"
  // goes on applying.
  QVERIFY(server.SetFaults(R"([{"host": 3, "attempt": 0, "status": 503, "times": 1},
                               {"host": 2, "status": 302},
                               {"host": -1, "attempt": 7, "status": 500},
                               {"host": "course", "status": 550, "times": 1}])"));
  const QString url = ContentUrl(3, "http", FilePath());
  QCOMPARE(Fetch("GET", url + "?bytes=0&r=0&f=3&v=33").status, 503);
  QCOMPARE(Fetch("GET", url + "?bytes=0&r=0&f=3&v=33").status, 200);  // used up
  QCOMPARE(Fetch("GET", url + "?bytes=0&r=7&f=3&v=33").status, 500);  // any content host
  // The redirect has no body and points to the same host, path and query, now over http on the
  // content port.
  const Reply moved = Fetch("GET", ContentUrl(2, "http", FilePath()) + "?r=0&f=3&v=33&bytes=0");
  QCOMPARE(moved.status, 302);
  QCOMPARE(moved.body, QByteArray());
  QCOMPARE(moved.location,
           QStringLiteral("http://127.0.2.1:%1/").arg(server.ContentPort()).toUtf8() +
               FilePath().toUtf8() + "?r=0&f=3&v=33&bytes=0");
  const QString update =
      QStringLiteral("https://%1/player/?p=2&v=33&u=%2").arg(server.CourseHost(), Pub);
  // The course rule works once: the first request gets 550, the next the normal answer.
  QCOMPARE(Fetch("GET", update).status, 550);
  QCOMPARE(Fetch("GET", update).status, 200);
  QCOMPARE(Post(QByteArray("\x0b\x02") + Lid + Cid + Be64(0)).status,
           200);  // r=7 rule: content only

  // Reading the plan back shows the live counters: the first rule is used up with "times" 0 but
  // keeps its place, so later indexes do not shift.
  const QJsonDocument plan = QJsonDocument::fromJson(server.Control("GET", "/faults"));
  QCOMPARE(plan[0]["times"].toInt(), 0);
  QCOMPARE(plan[3]["host"].toString(), QStringLiteral("course"));
  int status = 0;
  // One bad rule refuses the new plan as a whole, and the four rules set before stay in force.
  server.Control("PUT", "/faults", R"([{"host": 1, "colour": 3}])", &status);
  QCOMPARE(status, 400);
  QCOMPARE(QJsonDocument::fromJson(server.Control("GET", "/faults")).array().size(), 4);
}

// A cut after N bytes, a capped rate and a delay, seen from the client and in the log.
void ServerTest::faultPacing() {
  // "cut" is a number of body bytes after which the connection is dropped, "rate" is in bytes per
  // second and "delay" in milliseconds.
  QVERIFY(server.SetFaults(R"([{"host": 4, "cut": 1000},
                               {"host": 5, "rate": 100000, "delay": 400},
                               {"host": 6, "cut": 1000000}])"));
  Reply r = Fetch("GET", ContentUrl(4, "https", FilePath()) + "?bytes=0&r=1&f=3&v=33");
  QCOMPARE(r.status, 200);
  // The status line had already gone out with 200, so the early end shows as a network error and
  // not as a status.
  QVERIFY(r.error != QNetworkReply::NoError);
  QCOMPARE(r.body, media.left(1000));
  r = Fetch("GET",
            ContentUrl(6, "http", FilePath()) + "?bytes=0&r=0&f=3&v=33");  // cut past the end
  QCOMPARE(r.error, QNetworkReply::NoError);
  QVERIFY(r.body == media);

  // From offset 100184 of 300184 bytes, 200000 are left, a round number for the timing below.
  r = Fetch("GET", ContentUrl(5, "http", FilePath()) + "?bytes=100184&r=0&f=3&v=33");
  QCOMPARE(r.error, QNetworkReply::NoError);
  QVERIFY(r.body == media.mid(100184));
  // 200000 bytes at 100000 bytes per second after 400 ms: at least 2.4 s, less a margin.
  QVERIFY2(r.ms >= 2000, qPrintable(QString::number(r.ms)));

  const QJsonArray log = server.Requests();
  QCOMPARE(log.size(), 3);
  // Entries follow the order of the requests: hosts 4, 6, 5. "sent" counts body bytes, so the cut
  // answer has exactly 1000 and the paced one 200000.
  QCOMPARE(log[0]["sent"].toInt(), 1000);
  QCOMPARE(log[2]["sent"].toInt(), 200000);
}

// A stall sends the headers and then nothing, until the client gives up.
void ServerTest::faultStall() {
  QVERIFY(server.SetFaults(R"([{"host": 8, "stall": true}])"));
  // Sent without Fetch, which would wait for an end that a stalled answer does not reach.
  QNetworkRequest req{QUrl(ContentUrl(8, "http", FilePath()) + "?bytes=0&r=0&f=3&v=33")};
  QNetworkReply* r = nam.get(req);
  QSignalSpy headers(r, &QNetworkReply::metaDataChanged);
  QTRY_VERIFY_WITH_TIMEOUT(headers.count() > 0, 30000);
  QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  // Gives body bytes a second to turn up, so that the check after it is more than a look at the
  // moment the headers arrived.
  QTest::qWait(1000);
  QCOMPARE(r->bytesAvailable(), qint64(0));
  QVERIFY(!r->isFinished());
  r->abort();
  delete r;
  const QJsonArray log = server.Requests();
  QCOMPARE(log.size(), 1);
  QCOMPARE(log[0]["sent"].toInt(), 0);
  // The server keeps answering other requests meanwhile and after.
  QCOMPARE(Fetch("GET", ContentUrl(9, "http", FilePath()) + "?bytes=0&r=0&f=3&v=33").status, 200);
}

void ServerTest::requestLog() {
  const QByteArray body = QByteArray("\x0b\x02") + Lid + Cid + Be64(Stamp);
  QCOMPARE(Post(body).status, 200);
  // Offset 184 skips exactly the header, which is why "sent" is compared with MediaBytes below.
  QCOMPARE(Fetch("GET", ContentUrl(7, "http", FilePath()) + "?bytes=184&r=2&f=3&v=33").status, 200);
  QJsonArray log = server.Requests();
  QCOMPARE(log.size(), 2);
  const QJsonObject course = log[0].toObject();
  QCOMPARE(course["server"].toString(), QStringLiteral("course"));
  QCOMPARE(course["scheme"].toString(), QStringLiteral("https"));
  QCOMPARE(course["method"].toString(), QStringLiteral("POST"));
  QCOMPARE(course["path"].toString(), QStringLiteral("/"));
  QCOMPARE(course["query"]["u"].toString(), Pub);
  QCOMPARE(course["body"].toString(), Hex(body));
  QCOMPARE(course["status"].toInt(), 200);
  const QJsonObject content = log[1].toObject();
  QCOMPARE(content["host"].toInt(), 7);
  QCOMPARE(content["path"].toString(), '/' + FilePath());
  // The query is logged as decoded pairs with text values, so numbers are compared as strings and
  // their order does not matter.
  QCOMPARE(content["query"].toObject(),
           (QJsonObject{{"bytes", "184"}, {"r", "2"}, {"f", "3"}, {"v", "33"}}));
  QCOMPARE(content["sent"].toInt(), MediaBytes);
  QVERIFY(content["ms"].toInt() >= course["ms"].toInt());
  // Of a large body the log keeps the first 4096 bytes.
  const QByteArray large = QByteArray("\x0b\x02") + QByteArray(10000, 'q');
  // The ids in this body are made of the letter q and name no licence, hence the 404; refused
  // requests are logged too. The 4096 bytes kept appear as 8192 hex digits.
  QCOMPARE(Post(large).status, 404);
  QCOMPARE(server.Requests().last()["body"].toString(), Hex(large.left(4096)));
  QVERIFY(server.ClearRequests());
  QCOMPARE(server.Requests().size(), 0);
}

// Uploads and passed exams live in the server's own file across restarts.
void ServerTest::stateSurvivesRestart() {
  // Makes sure that a passed exam and at least one upload exist, whatever the functions before
  // have stored.
  QCOMPARE(Post(ExamUpload(Lid, 2, {{Q1, 0}, {Q2, 0}}, Exam2)).status, 200);
  const int uploads = server.Uploads().size();
  QCOMPARE(server.Stop(), 0);
  // Started with the same arguments as in initTestCase, so it opens the state file used before.
  QVERIFY2(server.Start(pub), qPrintable(server.Output()));
  QCOMPARE(server.Uploads().size(), uploads);
  const Reply r = Post(QByteArray("\x0b\x02") + Lid + Cid + Be64(Stamp));
  QCOMPARE(QJsonDocument::fromJson(r.body)["lcn"]["data"]["exams"].toArray(),
           QJsonArray{Hex(Exam2)});
}

// SIGTERM ends the server promptly even while an answer is stalled.
void ServerTest::stopWhileStalled() {
  TestServer other;
  QVERIFY2(other.Start(pub, {"--state", env.Scratch() + "/other.db"}), qPrintable(other.Output()));
  QVERIFY(other.SetFaults(R"([{"host": 0, "stall": true}])"));
  QNetworkReply* r =
      nam.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(other.ContentPort()) +
                                   FilePath() + "?bytes=0&r=0&f=3&v=33")));
  QSignalSpy headers(r, &QNetworkReply::metaDataChanged);
  // Once the headers are in, the answer is known to be under way when the server is told to stop;
  // stopping earlier would test an ordinary shutdown.
  QTRY_VERIFY_WITH_TIMEOUT(headers.count() > 0, 30000);
  QElapsedTimer t;
  t.start();
  QCOMPARE(other.Stop(), 0);
  QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
  // The client has to see the connection end, and with an error, since the promised body did not
  // come.
  QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 30000);
  QVERIFY(r->error() != QNetworkReply::NoError);
  delete r;
}

void ServerTest::badCommandLine_data() {
  QTest::addColumn<QStringList>("args");
  QTest::newRow("unknown option") << QStringList{"--colour", "red"};
  QTest::newRow("value missing") << QStringList{"--course-port"};
  QTest::newRow("port not a number") << QStringList{"--content-port", "x"};
  QTest::newRow("stray word") << QStringList{"serve"};
}

// A bad command line exits 2 with a message, whatever else is given.
void ServerTest::badCommandLine() {
  QFETCH(QStringList, args);
  QByteArray out;
  // The bad words come after a complete, valid command line. That makes "--course-port" the last
  // word, with no value behind it.
  QCOMPARE(TestEnv::Run(QStringLiteral(TOVIMAR_SERVER_BIN),
                        QStringList{"--publisher", pub, "--cert", TestServer::CertFile(), "--key",
                                    TestServer::KeyFile()} +
                            args,
                        &out, 30000),
           2);
  QVERIFY2(out.contains("tovimar-server: "), out.constData());
}

// Values at the edges of what a rule accepts. A status below 200 is interim in HTTP and cannot end
// an answer, so 199 is refused and 200 is the smallest one taken.
void ServerTest::faultPlanValues_data() {
  QTest::addColumn<QByteArray>("plan");
  QTest::addColumn<int>("status");
  QTest::newRow("interim status") << QByteArray(R"([{"host": "course", "status": 150}])") << 400;
  QTest::newRow("status 199") << QByteArray(R"([{"host": 1, "status": 199}])") << 400;
  QTest::newRow("status 200 with a body")
      << QByteArray(R"([{"host": "course", "status": 200, "body": "x"}])") << 200;
  QTest::newRow("body without a status") << QByteArray(R"([{"host": 1, "body": "x"}])") << 400;
  QTest::newRow("body not a text")
      << QByteArray(R"([{"host": 1, "status": 500, "body": 3}])") << 400;
  // Numbers no qint64 holds are no whole numbers of a rule.
  QTest::newRow("rate beyond 64 bits") << QByteArray(R"([{"host": 1, "rate": 1e300}])") << 400;
  // The smallest 64-bit integer is about -9.22e18, so -1e19 lies below it. The next row is one
  // above the largest, 9223372036854775807.
  QTest::newRow("cut below 64 bits") << QByteArray(R"([{"host": 1, "cut": -1e19}])") << 400;
  QTest::newRow("delay of 2^63") << QByteArray(R"([{"host": 1, "delay": 9223372036854775808}])")
                                 << 400;
}

void ServerTest::faultPlanValues() {
  QFETCH(QByteArray, plan);
  QFETCH(int, status);
  int got = 0;
  // A plan that is accepted takes effect on the shared server; init removes it before the next
  // row.
  server.Control("PUT", "/faults", plan, &got);
  QCOMPARE(got, status);
}

// "ready" is printed once every listener runs: a SIGTERM right after it always ends the
// server, at once and cleanly.
void ServerTest::readyThenStop() {
  // Repeated because the case depends on timing: a signal arriving before the server can handle it
  // would show in some rounds only.
  for (int i = 0; i < 20; ++i) {
    TestServer quick;
    QVERIFY2(quick.Start(pub, {"--state", env.Scratch() + "/quick.db"}),
             qPrintable(quick.Output()));
    QElapsedTimer t;
    t.start();
    // A process killed by the signal before its handler was in place would not report exit code 0.
    QCOMPARE(quick.Stop(), 0);
    QVERIFY2(t.elapsed() < 2000,
             qPrintable(QStringLiteral("round %1: %2 ms").arg(i).arg(t.elapsed())));
  }
}

// Bodies of unknown length, compressed bodies and oversized heads are refused without
// being read: the server's peak memory stays where it was.
void ServerTest::requestLimits_data() {
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<int>("status");  // or no answer at all (0), since the server closes
  // 32 chunks of hex 10000 = 65536 bytes make 2 MiB of body whose size the head does not tell; the
  // answer is 411, which asks for a length.
  QByteArray chunked("POST /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n");
  const QByteArray piece(64 * 1024, 'z');
  for (int i = 0; i < 32; ++i) chunked += "10000\r\n" + piece + "\r\n";
  chunked += "0\r\n\r\n";
  QTest::newRow("2 MiB chunked POST") << chunked << 411;
  QTest::newRow("compressed body")
      << QByteArray(
             "POST /x HTTP/1.1\r\nHost: a\r\nContent-Encoding: gzip\r\n"
             "Content-Length: 4\r\n\r\nabcd")
      << 415;
  QTest::newRow("100 KiB header line")
      << QByteArray("GET /x HTTP/1.1\r\nHost: a\r\nX-Long: " + QByteArray(100 * 1024, 'h') +
                    "\r\n\r\n")
      << 400;
  // Here the number of lines is what is too large; the head as a whole stays far smaller than that
  // of the row above.
  QByteArray many("GET /x HTTP/1.1\r\nHost: a\r\n");
  for (int i = 0; i < 500; ++i) many += "X-" + QByteArray::number(i) + ": 1\r\n";
  QTest::newRow("500 header lines") << many + "\r\n" << 400;
  // Two lengths that disagree leave it open where the body ends and the next request begins, so
  // the request is refused instead of one being picked.
  QTest::newRow("two lengths")
      << QByteArray(
             "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 4\r\nContent-Length: 40\r\n\r\nabcd")
      << 400;
  QTest::newRow("a length that is no number")
      << QByteArray("POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 4x\r\n\r\nabcd") << 400;
  QTest::newRow("a 2 MiB request line")
      << QByteArray("GET /" + QByteArray(2 << 20, 'p') + " HTTP/1.1\r\nHost: a\r\n\r\n") << 400;
}

void ServerTest::requestLimits() {
  QFETCH(QByteArray, request);
  QFETCH(int, status);
  // VmHWM is the highest resident memory the process has reached, so a large buffer would still
  // show after it was freed.
  const qint64 before = ProcStatus(server.Pid(), "VmHWM");
  QVERIFY(before > 0);
  const QByteArray answer = Raw(server.ContentPort(), request);  // host 0 is 127.0.0.1
  const int got = RawStatus(answer);
  // A server that closes with input unread may reset the connection, and the reset can discard the
  // answer before it is read. An absent answer is therefore accepted, but another status is not.
  QVERIFY2(got == status || got == 0, answer.left(200).constData());
  const qint64 grown = ProcStatus(server.Pid(), "VmHWM") - before;
  // The limit of 1 MiB lies below the 2 MiB of the largest requests, so holding one of them whole
  // would break it.
  QVERIFY2(grown < 1024, qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(grown)));
  // The server still answers.
  QCOMPARE(Fetch("GET", ContentUrl(0, "http", FilePath()) + "?bytes=0&r=0&f=3&v=33").status, 200);
}

// Connections beyond a group's slots, or beyond the slots of one address, are answered at
// once with 503 and Retry-After (over TLS on the course server) and closed; clients of
// other addresses go on being served, and once the holders leave everyone is again.
void ServerTest::connectionCap() {
  // Eight slots per group and six per address make the two limits reachable one after the other.
  // The long idle time keeps the held connections from being closed during the test.
  TestServer other;
  QVERIFY2(other.Start(pub, {"--state", env.Scratch() + "/cap.db", "--max-connections", "8",
                             "--max-per-address", "6", "--idle-timeout", "60"}),
           qPrintable(other.Output()));
  const qint64 pid = other.Pid();
  const qint64 before = ProcStatus(pid, "Threads");
  // Asks for a file that does not exist: the 580 proves that the connection was taken and served,
  // and without a body the head is the whole answer, so the connection stays usable and idle.
  const QByteArray ask = "GET /" + FilePath("0d0000000000000000000009.qorv").toUtf8() +
                         "?bytes=0&r=0&f=3&v=33 HTTP/1.1\r\nHost: a\r\n\r\n";  // 580, no body
  const quint32 host11 = 0x7f000b01;
  QList<int> held;
  // Closes the held sockets when a failed check returns early. It refers to the list itself, so
  // clearing the list after a manual close keeps it from closing descriptor numbers that may be in
  // use again.
  struct Close {
    QList<int>& socks;
    ~Close() {
      for (int s : socks) ::close(s);
    }
  } closeAll{held};
  // An answered request on a kept-alive connection: it holds its slot.
  const auto hold = [&](quint32 dest, int port, int from) {
    // The source address decides which per-address count the connection goes to, so "from" stands
    // for a client.
    const int sock = Connect(dest, port, Loopback(from));
    if (sock < 0) return 0;
    held << sock;
    if (dest != host11) return 1;  // no TLS: a handshake that has not begun
    return SendAll(sock, ask) ? RawStatus(ReadHead(sock, 10000)) : 0;
  };
  // Takes over the socket and closes it, so callers must not add it to the held list. The head is
  // lowered because header names may come in either case.
  const auto refused = [](int sock) {
    const QByteArray head = ReadHead(sock, 5000);
    ::close(sock);
    return RawStatus(head) == 503 && head.toLower().contains("\r\nretry-after: 5\r\n");
  };

  for (int i = 0; i < 6; ++i) QCOMPARE(hold(host11, other.ContentPort(), 1), 580);
  // A seventh from the same address is refused at once, one from another address served.
  int sock = Connect(host11, other.ContentPort(), Loopback(1));
  QVERIFY(sock >= 0 && SendAll(sock, ask));
  QVERIFY(refused(sock));
  // Two from address 2 bring the group to 6 + 2 = 8, its limit, while that address stays below its
  // own. The refusal of address 3, which holds nothing, then comes from the group.
  QCOMPARE(hold(host11, other.ContentPort(), 2), 580);
  QCOMPARE(hold(host11, other.ContentPort(), 2), 580);
  // All eight slots of the content hosts are taken.
  sock = Connect(host11, other.ContentPort(), Loopback(3));
  QVERIFY(sock >= 0 && SendAll(sock, ask));
  QVERIFY(refused(sock));
  // Refused connections must not cost a thread each: eight for the held ones and two to spare is
  // the most allowed above the count at the start.
  QVERIFY2(ProcStatus(pid, "Threads") <= before + 8 + 2,
           qPrintable(QString::number(ProcStatus(pid, "Threads") - before)));
  // The course server has slots of its own, but address 1 has used all it may have.
  sock = Connect(Loopback(1), other.CoursePort(), Loopback(1));
  QVERIFY(sock >= 0);
  ::close(sock);  // the handshake is what the TLS client below makes
  const QString update =
      QStringLiteral("https://%1/player/?p=2&v=33&u=%2").arg(other.CourseHost(), Pub);
  Reply r = Fetch("GET", update);  // from 127.0.0.1, address 1
  // The six connections address 1 holds on the content hosts count on the course server too, whose
  // own slots are free.
  QCOMPARE(r.status, 503);
  QCOMPARE(r.retryAfter, QByteArray("5"));

  for (int s : qAsConst(held)) ::close(s);
  // The sockets are closed, so they must leave the list before closeAll sees it.
  held.clear();
  // Eight silent connections fill the course server's slots: a TLS client gets its 503.
  for (int i = 0; i < 8; ++i) QCOMPARE(hold(Loopback(1), other.CoursePort(), 10 + i), 1);
  // Once the server has taken all eight (the threads of the connections closed above may
  // still be ending, so their count tells nothing), a TLS client gets its 503.
  QTRY_COMPARE_WITH_TIMEOUT(Fetch("GET", update).status, 503, 10000);
  // The content hosts have slots of their own and still serve while those of the course server are
  // full.
  QCOMPARE(Fetch("GET", ContentUrl(11, "http", FilePath()) + "?bytes=0&r=0&f=3&v=33").status, 200);

  for (int s : qAsConst(held)) ::close(s);
  held.clear();
  // Tried again and again, because a slot becomes free when the server notices the close, not at
  // the moment the client makes it.
  QTRY_COMPARE_WITH_TIMEOUT(Fetch("GET", update).status, 200, 10000);
  QCOMPARE(other.Stop(), 0);
}

void ServerTest::deadlines_data() {
  QTest::addColumn<QString>("listener");  // "course" or "content"
  QTest::addColumn<QByteArray>("start");  // sent at once
  QTest::addColumn<bool>("trickle");      // then a byte every 200 ms
  // Ends after a header line and without the blank line, so the head is still open. The trickle
  // row adds a header that keeps growing, the idle row the blank line that completes the request.
  const QByteArray request =
      "GET /" + FilePath().toUtf8() + "?bytes=0&r=0&f=3&v=33 HTTP/1.1\r\nHost: a\r\n";
  QTest::newRow("a head a byte at a time") << "content" << request + "X-Slow: " << true;
  // The start of a handshake that the bytes trickled after it do not complete. The next row sends
  // the same to a content host, where TLS and plain HTTP arrive on one port.
  QTest::newRow("a TLS handshake a byte at a time")
      << "course" << QByteArray::fromHex("1603010200") << true;
  QTest::newRow("a TLS handshake a byte at a time, content host")
      << "content" << QByteArray::fromHex("1603010200") << true;
  // At about five bytes a second the promised 1000 would take some 200 s, far beyond the deadline
  // of 1 s.
  QTest::newRow("a body a byte at a time")
      << "content" << QByteArray("POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 1000\r\n\r\n")
      << true;
  QTest::newRow("kept alive, idle") << "content" << request + "\r\n" << false;
  QTest::newRow("connected, silent") << "content" << QByteArray() << false;
}

// A head or a body must be in whole by its deadline however slowly its bytes keep coming,
// and an idle connection closes after the idle time (here all 1 s).
void ServerTest::deadlines() {
  QFETCH(QString, listener);
  QFETCH(QByteArray, start);
  QFETCH(bool, trickle);
  TestServer other;
  QVERIFY2(other.Start(pub, {"--state", env.Scratch() + "/deadlines.db", "--head-timeout", "1",
                             "--body-timeout", "1", "--idle-timeout", "1"}),
           qPrintable(other.Output()));
  const bool course = listener == QLatin1String("course");
  const int sock =
      Connect(course ? Loopback(1) : 0x7f000501, course ? other.CoursePort() : other.ContentPort());
  QVERIFY(sock >= 0);
  QElapsedTimer t;
  t.start();
  QVERIFY(SendAll(sock, start));
  bool closed = false;
  while (!closed && t.elapsed() < 8000) {
    // The result is ignored because the server may have closed just before; MSG_NOSIGNAL keeps
    // such a write from ending the test program with SIGPIPE.
    if (trickle) ::send(sock, "x", 1, MSG_NOSIGNAL);
    // Also reads away the answer of the idle row, so that the close behind it can be seen.
    closed = ClosedByPeer(sock, 200);
  }
  const qint64 ms = t.elapsed();
  ::close(sock);
  QVERIFY2(closed, "still open after 8 s");
  // The lower bound shows that the server did not close at once for another reason. The upper one
  // catches a deadline that starts anew with each byte: the trickle would then hold the connection
  // for the full 8 s.
  QVERIFY2(ms >= 800 && ms < 4000, qPrintable(QString::number(ms)));
  QCOMPARE(other.Stop(), 0);
}

void ServerTest::tlsSuites_data() {
  QTest::addColumn<QStringList>("args");  // of openssl s_client
  QTest::addColumn<bool>("accepted");
  QTest::newRow("TLS 1.3") << QStringList{"-tls1_3"} << true;
  QTest::newRow("ECDHE-RSA-AES128-GCM-SHA256")
      << QStringList{"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"} << true;
  QTest::newRow("ECDHE-RSA-AES256-GCM-SHA384")
      << QStringList{"-tls1_2", "-cipher", "ECDHE-RSA-AES256-GCM-SHA384"} << true;
  QTest::newRow("ECDHE-RSA-CHACHA20-POLY1305")
      << QStringList{"-tls1_2", "-cipher", "ECDHE-RSA-CHACHA20-POLY1305"} << true;
  // Static RSA key exchange gives no forward secrecy, so it is refused with CBC and, two rows
  // down, with GCM as well.
  QTest::newRow("static RSA, AES128-SHA")
      << QStringList{"-tls1_2", "-cipher", "AES128-SHA"} << false;
  QTest::newRow("static RSA, AES256-SHA256")
      << QStringList{"-tls1_2", "-cipher", "AES256-SHA256"} << false;
  QTest::newRow("static RSA, AES128-GCM-SHA256")
      << QStringList{"-tls1_2", "-cipher", "AES128-GCM-SHA256"} << false;
  // Has forward secrecy, but CBC with a separate MAC is not an AEAD mode.
  QTest::newRow("ECDHE with CBC") << QStringList{"-tls1_2", "-cipher", "ECDHE-RSA-AES128-SHA"}
                                  << false;
  // Has both forward secrecy and an AEAD mode and is refused all the same: for TLS 1.2 the
  // accepted rows are all ECDHE.
  QTest::newRow("DHE") << QStringList{"-tls1_2", "-cipher", "DHE-RSA-AES128-GCM-SHA256"} << false;
  // Security level 0 makes the client willing to offer this old version, so that the refusal comes
  // from the server and not from the client's own settings.
  QTest::newRow("TLS 1.1") << QStringList{"-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0"} << false;
}

// TLS 1.2 with forward-secret AEAD suites and TLS 1.3, nothing else, on the course server
// and the content hosts alike.
void ServerTest::tlsSuites() {
  QFETCH(QStringList, args);
  QFETCH(bool, accepted);
  for (const QString& where : {server.CourseHost(), server.ContentHost().arg(4)}) {
    QProcess client;
    client.start(
        QStringLiteral("openssl"),
        QStringList{"s_client", "-connect", where, "-CAfile", TestServer::CaFile()} + args);
    // A missing openssl program fails here; otherwise the rows that expect a refusal would pass
    // without having connected.
    QVERIFY(client.waitForStarted());
    client.write("Q\n");  // s_client's command to quit once connected
    client.closeWriteChannel();
    QVERIFY(client.waitForFinished(30000));
    const QByteArray out = client.readAll();
    // Asks for both a completed handshake and a certificate that verifies against the test's CA.
    const bool ok = client.exitCode() == 0 && out.contains("Verify return code: 0");
    QVERIFY2(ok == accepted, qPrintable(where + ": " + QString::fromLatin1(out.right(400))));
  }
}

// With --listen the course server and the content hosts listen on that address, the content
// hosts on one port together, each request's host number taken from its Host header.
void ServerTest::listenAddress() {
  TestServer other;
  QVERIFY2(other.Start(pub, {"--state", env.Scratch() + "/listen.db", "--listen", "127.0.0.2"}),
           qPrintable(other.Output()));
  RawHttp course(QStringLiteral("127.0.0.2"), other.CoursePort(), true);
  QCOMPARE(course.Request("GET", "/player/?p=2&v=33&u=" + Pub.toLatin1()).status, 200);
  RawHttp content(QStringLiteral("127.0.0.2"), other.ContentPort(), false);
  const QByteArray target = '/' + FilePath().toLatin1() + "?bytes=0&r=0&f=3&v=33";
  const RawHttp::Answer a = content.Request("GET", target, {}, "Host: c7.cdn.example.org\r\n");
  QCOMPARE(a.status, 200);
  QVERIFY(a.body == media);
  // The hosts of the loopback layout are not there.
  RawHttp spread(QStringLiteral("127.0.7.1"), other.ContentPort(), false);
  // In the loopback layout this would be host 7. The connection must fail, so --listen replaces
  // that layout and does not add to it.
  QVERIFY(!spread.Connect(2000));
  const QJsonArray log = other.Requests();
  QCOMPARE(log.size(), 2);
  // Entry 0 is the course request, entry 1 the content request.
  QCOMPARE(log[1]["host"].toInt(), 7);
  QCOMPARE(other.Stop(), 0);
}

// A client that closes its sending side after the request still reads the whole answer.
void ServerTest::halfClosedClient() {
  const QByteArray request =
      "GET /" + FilePath().toUtf8() + "?bytes=0&r=0&f=3&v=33 HTTP/1.1\r\nHost: a\r\n\r\n";
  // Raw returns when the server closes. The request does not ask for that, so the close follows
  // from the client having shut its sending side.
  const QByteArray answer = Raw(server.ContentPort(), request, true);
  QCOMPARE(RawStatus(answer), 200);
  const int head = answer.indexOf("\r\n\r\n") + 4;
  // Without an end of head, indexOf gives -1 and the sum is 3, so this check fails instead of
  // letting the body be cut from a wrong place.
  QVERIFY(head > 4);
  QVERIFY(answer.mid(head) == media);
}

void ServerTest::ranges_data() {
  QTest::addColumn<QByteArray>("query");
  QTest::addColumn<QByteArray>("range");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("contentRange");  // expected; empty: none checked
  QTest::addColumn<int>("from");                 // body offset in the file; -1: no body checked
  QTest::addColumn<int>("length");
  // Includes the header: 300184 bytes, the last of them at offset 300183. Range ends are
  // inclusive, so bytes=0-99 is 100 bytes long.
  const int size = media.size();
  const QByteArray total = QByteArray::number(size);
  const QByteArray end = QByteArray::number(size - 1);
  QTest::newRow("rest from an offset") << QByteArray() << QByteArray("bytes=1000-") << 206
                                       << "bytes 1000-" + end + "/" + total << 1000 << size - 1000;
  QTest::newRow("first bytes") << QByteArray() << QByteArray("bytes=0-99") << 206
                               << "bytes 0-99/" + total << 0 << 100;
  // Without a start, the number counts from the end: the last 50 bytes are 300134 to 300183.
  QTest::newRow("last bytes") << QByteArray() << QByteArray("bytes=-50") << 206
                              << QByteArray::number(size - 50).prepend("bytes ") + "-" + end + "/" +
                                     total
                              << size - 50 << 50;
  // An end past the file is cut back to its last byte, leaving 300184 - 10 = 300174 bytes.
  QTest::newRow("end past the file") << QByteArray() << QByteArray("bytes=10-99999999") << 206
                                     << "bytes 10-" + end + "/" + total << 10 << size - 10;
  // Query and header both name offset 100. The range counts from the start of the file, not from
  // the query's offset, so the body starts at 100 and not at 200.
  QTest::newRow("with the player's query")
      << QByteArray("?bytes=100&r=0&f=3&v=33") << QByteArray("bytes=100-") << 206
      << "bytes 100-" + end + "/" + total << 100 << size - 100;
  QTest::newRow("query without a range") << QByteArray("?bytes=100&r=0&f=3&v=33") << QByteArray()
                                         << 200 << QByteArray() << 100 << size - 100;
  QTest::newRow("beyond the end") << QByteArray() << "bytes=" + total + "-" << 416
                                  << "bytes */" + total << -1 << 0;
  // Both ranges lie within the file; the server refuses a list instead of sending several parts.
  QTest::newRow("several ranges") << QByteArray() << QByteArray("bytes=0-1,5-6") << 416
                                  << "bytes */" + total << -1 << 0;
  QTest::newRow("malformed") << QByteArray() << QByteArray("bytes=abc") << 416 << QByteArray() << -1
                             << 0;
  QTest::newRow("reversed") << QByteArray() << QByteArray("bytes=100-50") << 416 << QByteArray()
                            << -1 << 0;
  // The player's query still tells a partial file of another header version.
  QTest::newRow("other header version")
      << QByteArray("?bytes=500&r=0&f=0&v=33") << QByteArray("bytes=500-") << 500 << QByteArray()
      << -1 << 0;
}

// A "Range" header is answered as a standard web server does: 206 with Content-Range and
// exactly the bytes asked for, 416 for a range that is bad or names no byte of the file.
void ServerTest::ranges() {
  QFETCH(QByteArray, query);
  QFETCH(QByteArray, range);
  QFETCH(int, status);
  QFETCH(QByteArray, contentRange);
  QFETCH(int, from);
  QFETCH(int, length);
  QByteArray request = "GET /" + FilePath().toUtf8() + query + " HTTP/1.1\r\nHost: a\r\n";
  // An empty column means no header at all, which is different from a header with an empty value.
  if (!range.isEmpty()) request += "Range: " + range + "\r\n";
  // Raw reads until the connection closes; kept alive, the connection would stay open after the
  // answer and hold up the row.
  request += "Connection: close\r\n\r\n";
  const QByteArray answer = Raw(server.ContentPort(), request);
  QCOMPARE(RawStatus(answer), status);
  const int head = answer.indexOf("\r\n\r\n") + 4;
  QVERIFY(head > 4);
  // Header names may come in either case, and lowering the head lets plain text be searched. The
  // expected values are in small letters already.
  const QByteArray headers = answer.left(head).toLower();
  if (!contentRange.isEmpty())
    QVERIFY2(headers.contains("content-range: " + contentRange + "\r\n"), headers.constData());
  if (from < 0) return;
  // The length must match the body asked for, not the whole file; the bytes are then compared with
  // the same stretch of the file.
  QVERIFY2(headers.contains("content-length: " + QByteArray::number(length) + "\r\n"),
           headers.constData());
  QVERIFY(answer.mid(head) == media.mid(from, length));
}

// A media file that exists but cannot be opened (here: no file descriptor left) gets no
// answer at all, so that the client tries again instead of starting its file anew.
void ServerTest::openFailureCloses() {
  TestServer other;
  QVERIFY2(other.Start(pub, {"--state", env.Scratch() + "/fds.db"}), qPrintable(other.Output()));
  const pid_t pid = pid_t(other.Pid());
  rlimit old{};
  // Reads the limit of the running server from outside through prlimit, a Linux call, so that it
  // can be put back below.
  QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, nullptr, &old), 0);
  // Room for exactly one more descriptor: the connection takes it, the file finds none.
  QList<int> used;
  for (const QString& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                               .entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
    used << fd.toInt();
  // The system hands out the lowest free number and allows those below the limit, so the limit is
  // set to the second free one. With 0 to 9 and 12 in use, 10 is the first free and 11 the second:
  // limit 11 lets the connection have 10 and leaves nothing for the file.
  int freeSeen = 0;
  rlim_t limit = 0;
  for (int n = 0; freeSeen < 2; ++n)
    if (!used.contains(n) && ++freeSeen == 2) limit = rlim_t(n);
  // Lowers the soft limit and keeps the hard one, since an unprivileged process may raise the soft
  // limit again only up to the hard one.
  rlimit tight{limit, old.rlim_max};
  QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, &tight, nullptr), 0);
  const QByteArray request =
      "GET /" + FilePath().toUtf8() + "?bytes=0&r=0&f=3&v=33 HTTP/1.1\r\nHost: a\r\n\r\n";
  const QByteArray answer = Raw(other.ContentPort(), request);
  // Put back before the answer is checked, so that a failed check does not leave the server
  // without descriptors.
  QCOMPARE(::prlimit(pid, RLIMIT_NOFILE, &old, nullptr), 0);
  // Not even a status: a 580 would tell the client that the file is gone.
  QVERIFY2(answer.isEmpty(), answer.left(200).constData());
  // With descriptors again, the same request is answered.
  QCOMPARE(RawStatus(Raw(other.ContentPort(),
                         request.left(request.size() - 2) + "Connection: close\r\n\r\n")),
           200);
  QCOMPARE(other.Stop(), 0);
}

// The environment is made first and outlives both the application and the test, which keeps a
// reference to it. Its Finish turns the result of the run into the exit code. The arguments reach
// Qt Test, so single functions can be chosen on the command line.
int main(int argc, char** argv) {
  TestEnv env;
  QCoreApplication app(argc, argv);
  ServerTest test(env);
  return env.Finish(QTest::qExec(&test, argc, argv));
}

#include "ServerTest.moc"
