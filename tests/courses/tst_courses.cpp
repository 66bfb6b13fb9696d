// The courses: the description model (numbering, dropped entries, prerequisite binding,
// passed exams, text images, durations), the content widgets (marking, expanding, search,
// the media item's menu), the course list (order, menu, deleting files and courses) and
// opening a course against the reference server over TLS (request bytes, library updates,
// statuses, no network), plus answers the reference server never gives, from a canned
// TLS server: a portal's HTML page, malformed descriptions and user data.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlQuery>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include "core/Session.h"
#include "ui/BButton.h"

#include "courses/CourseFiles.h"
#include "courses/RichText.h"
#include "courses/SCourse.h"
#include "courses/SCourses.h"
#include "courses/SyncAnswer.h"
#include "courses/WContent.h"
#include "courses/WCourse.h"
#include "player/WMain.h"
#include "tests/harness/Browser.h"
#include "tests/harness/Fifo.h"
#include "tests/harness/Fixtures.h"
#include "tests/harness/Hostile.h"
#include "tests/harness/ShortLimit.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestServer.h"
#include "tests/ui/tst_window_fixture.h"
#include "ui/Icon.h"
#include "ui/MError.h"
#include "ui/WDialog.h"
#include "ui/WSide.h"
#include "ui/Win.h"
#include "views/MImage.h"
#include "views/MText.h"

namespace {

// The two licences and four courses below exist twice: WritePublisher gives them to the reference
// server and ResetLibrary gives them to the local library. Licence 1 holds courses 1 to 3 and
// licence 2 holds course 4. Their repeated bytes show up readably in folder names and in the
// "Stored c1" style names the library starts with, so a test can tell which course it sees.
const QString Publisher = QStringLiteral("5f1a0c3e9b7d24a6c8e0f213");
const QByteArray Lid1 = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabac");
const QByteArray Lid2 = QByteArray::fromHex("b1b2b3b4b5b6b7b8b9babbbc");
const QByteArray AccessKey = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray Cid1 = QByteArray::fromHex("c1c1c1c1c1c1c1c1c1c1c1c1");  // stamp 256
const QByteArray Cid2 = QByteArray::fromHex("c2c2c2c2c2c2c2c2c2c2c2c2");  // stamp 0x80...
const QByteArray Cid3 = QByteArray::fromHex("c3c3c3c3c3c3c3c3c3c3c3c3");  // stamp -1
const QByteArray Cid4 = QByteArray::fromHex("c4c4c4c4c4c4c4c4c4c4c4c4");  // licence 2
// ExamId is both the id of the exam in Data1 and the one entry of licence 1's "exams", so opening
// course 1 yields a passed exam. It holds letters, which passedExams needs: in upper case the id
// becomes a different string.
const QString ExamId = QStringLiteral("e1e1e1e1e1e1e1e1e1e1e1e1");
const QString MediaId = QStringLiteral("0123456789abcdef01234567");

// Both pointers refer to locals of main and are set there before WritePublisher or the tests run.
// The helpers below dereference them without a check, so none of them can be used from a static
// initialiser.
TestServer* server = nullptr;
TestEnv* env = nullptr;

// A null desc leaves the key out, while an empty one writes "desc":"". Tests rely on the
// difference: Course Two is made with QString() and so has no description at all, whereas Build
// passes "" and has an empty one. "img" is written in either case.
QJsonObject Info(const QString& name, const QString& desc, const QString& img) {
  QJsonObject o{{"name", name}, {"img", img}};
  if (!desc.isNull()) o.insert("desc", desc);
  return o;
}

// The course data the server holds for course 1.
QJsonArray Data1() {
  // In the pane this reads "Intro[1 2]": the segment takes no number, the video becomes 1 and the
  // exam 2. The tests that look up Numbered(pane, 2) as the passed exam depend on this order. The
  // video's 65000 are milliseconds, the exam's 5 are minutes.
  return {QJsonObject{{"type", "seg"}, {"stat", 1}, {"name", "Intro"}, {"desc", "Start here"}},
          QJsonObject{{"type", "vid"},
                      {"stat", 1},
                      {"name", "Intro Video"},
                      {"_id", MediaId},
                      {"time", 65000},
                      {"size", QJsonArray{1000, 0}},
                      {"cdn", QJsonArray{1, 0}},
                      {"items", QJsonArray{QJsonObject{{"name", "Start"}, {"time", 0}}}}},
          QJsonObject{{"type", "exm"},
                      {"stat", 1},
                      {"name", "Check"},
                      {"_id", ExamId},
                      {"exam", QJsonObject{{"time", 5}, {"preq", 1}}},
                      {"items", QJsonArray{QJsonObject{{"q", "?"}}}}}};
}

// Writes the server's side of the fixture: four images and the JSON of both licences. It needs env
// to be set, and its result is the folder main hands to TestServer::Serve.
QString WritePublisher() {
  const QString dir = env->Scratch() + QStringLiteral("/pub");
  QDir().mkpath(dir + QStringLiteral("/img"));
  // One plain colour for each course image. Picture() reads a single pixel from the middle of the
  // image view, so the colour alone tells whose image is shown, for example red for course 1 and
  // yellow for course 4.
  const std::pair<const char*, Qt::GlobalColor> images[] = {{"one.png", Qt::red},
                                                            {"two.png", Qt::green},
                                                            {"three.png", Qt::blue},
                                                            {"four.png", Qt::yellow}};
  // The pictures are filled with one colour before saving as PNG, which loses nothing, so the
  // pixel read back later equals the Qt colour exactly and can be compared with QCOMPARE.
  for (const auto& image : images) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(image.second);
    picture.save(dir + QStringLiteral("/img/") + QLatin1String(image.first));
  }
  // Ids travel through the JSON as lower-case hex text, while the library and the session hold the
  // raw 12 bytes.
  auto hex = [](const QByteArray& b) { return QString::fromLatin1(b.toHex()); };
  // The "sync" numbers are the stamps the library is expected to hold after an opening. 256 is
  // useful for course 1 because its only non-zero byte is not the last one, so a swapped byte
  // order in the request would show. Course 2 leaves out its description, and courses 2 to 4 have
  // no entries.
  const QJsonArray courses{QJsonObject{{"cid", hex(Cid1)},
                                       {"sync", 256},
                                       {"info", Info("Course One", "<p>First</p>", "one.png")},
                                       {"data", Data1()}},
                           QJsonObject{{"cid", hex(Cid2)},
                                       {"sync", 9},
                                       {"info", Info("Course Two", QString(), "two.png")},
                                       {"data", QJsonArray()}},
                           QJsonObject{{"cid", hex(Cid3)},
                                       {"sync", 10},
                                       {"info", Info("Course Three", "third", "three.png")},
                                       {"data", QJsonArray()}},
                           QJsonObject{{"cid", hex(Cid4)},
                                       {"sync", 5},
                                       {"info", Info("Course Four", "fourth", "four.png")},
                                       {"data", QJsonArray()}}};
  // Licence 1 has an "info" and licence 2 has none. That gives stamps() both cases: the stored
  // licence info is replaced by "Licence One" for the first and stays "stored" for the second.
  const QJsonArray licences{QJsonObject{{"lid", hex(Lid1)},
                                        {"access", hex(AccessKey)},
                                        {"code", "TEST-COURSES-1"},
                                        {"info", QJsonObject{{"name", "Licence One"}}},
                                        {"data", QJsonObject{{"exams", QJsonArray{ExamId}}}},
                                        {"courses", QJsonArray{hex(Cid1), hex(Cid2), hex(Cid3)}}},
                            QJsonObject{{"lid", hex(Lid2)},
                                        {"access", hex(AccessKey)},
                                        {"code", "TEST-COURSES-2"},
                                        {"data", QJsonObject{{"confs", 1}}},
                                        {"courses", QJsonArray{hex(Cid4)}}}};
  // The publisher id is passed here and again to Serve and Export, so these calls have to agree on
  // it.
  TestServer::WritePublisherJson(dir, Publisher, licences, courses);
  return dir;
}

// The folder each library row names as its course's path. It is not created here; Build and
// several tests make it themselves, and init removes the common parent folder before each test.
QString CourseDir(const QByteArray& cid) {
  return env->Scratch() + QStringLiteral("/courses/") + QString::fromLatin1(cid.toHex());
}

// The library as a new user has it after activating both licences.
void ResetLibrary() {
  // Emptying the three tables first makes the result independent of what the previous test left,
  // including extra courses, a changed path or a filled download list.
  QSqlQuery q;
  q.exec(QStringLiteral("DELETE FROM licenses"));
  q.exec(QStringLiteral("DELETE FROM courses"));
  q.exec(QStringLiteral("DELETE FROM downloads"));
  // The user data starts as an empty object, so a passed exam seen after an opening must have come
  // from the server. The licence info starts as "stored", a name the server does not send, which
  // shows whether an opening replaced it.
  for (const QByteArray& lid : {Lid1, Lid2}) {
    q.prepare(QStringLiteral("INSERT INTO licenses (lid, user, info, access) VALUES (?, ?, ?, ?)"));
    q.addBindValue(lid);
    q.addBindValue(QByteArray("{}"));
    q.addBindValue(QStringLiteral("{\"name\":\"stored\"}"));
    q.addBindValue(AccessKey);
    // QVERIFY returns from the function it stands in, which is why this helper is void. After a
    // failure here the calling test goes on with a partly filled library, but is already marked as
    // failed.
    QVERIFY(q.exec());
  }
  // The data, sync and last columns are left unset, so they are NULL as for a course that was
  // never opened. A first opening then sends a stamp of eight zero bytes and fetches the whole
  // description.
  const QList<std::pair<QByteArray, QByteArray>> rows{
      {Lid1, Cid1}, {Lid1, Cid2}, {Lid1, Cid3}, {Lid2, Cid4}};
  for (const auto& r : rows) {
    q.prepare(QStringLiteral("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, ?, ?)"));
    q.addBindValue(r.first);
    q.addBindValue(r.second);
    // The name carries the first two hex digits of the course id: c2c2... gives "Stored c2". The
    // list tests search for and compare these names, and "old" as the common description lets one
    // query match all four rows.
    q.addBindValue(QStringLiteral("{\"name\":\"Stored %1\",\"desc\":\"old\"}")
                       .arg(QString::fromLatin1(r.second.toHex().left(2))));
    q.addBindValue(CourseDir(r.second));
    QVERIFY(q.exec());
  }
}

// One row of the library as text, to compare a whole row before and after.
QString RowText(const QByteArray& lid, const QByteArray& cid) {
  // Joins the seven columns an opening could change into one string, NULL kept apart from empty
  // text. The column "last" is left out on purpose: a successful opening changes it even when
  // nothing else does, and the comparison before and after would fail for that reason alone.
  QSqlQuery q;
  q.prepare(QStringLiteral(
      "SELECT c.info, c.data, c.sync, c.path, l.user, l.info, l.access FROM courses AS c "
      "JOIN licenses AS l ON c.lid = l.lid WHERE c.lid = ? AND c.cid = ?"));
  q.addBindValue(lid);
  q.addBindValue(cid);
  // A failed query and an absent row give the same text, so two equal results prove an unchanged
  // row only if the row existed at the start.
  if (!q.exec() || !q.next()) return QStringLiteral("(none)");
  QStringList parts;
  // The bound 7 has to match the number of columns selected above; a column added to the query is
  // not compared until this is raised too.
  for (int i = 0; i < 7; ++i)
    parts << (q.isNull(i) ? QStringLiteral("NULL") : QString::fromUtf8(q.value(i).toByteArray()));
  return parts.join(QStringLiteral(" | "));
}

// Reads one column of one course. The three outcomes differ: a value, a null QVariant for SQL
// NULL, and the text "(none)" when no such course exists, which is how deleteCourse sees that the
// row is gone.
QVariant Column(const QString& column, const QByteArray& cid) {
  QSqlQuery q;
  // A column name cannot be bound as a value, so it is joined into the statement. Callers pass
  // literals of this file; the course id is bound.
  q.prepare(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM courses WHERE cid = ?"));
  q.addBindValue(cid);
  return q.exec() && q.next() ? q.value(0) : QVariant(QStringLiteral("(none)"));
}

// The course data entries of a test, given as compact JSON; media entries without "_id"
// get one made from their position.
QJsonArray Entries(const QByteArray& json) {
  // Tests can then write short entries without inventing ids for media, which need 12 bytes to be
  // counted at all.
  QJsonArray in = QJsonDocument::fromJson(json).array(), out;
  for (int i = 0; i < in.size(); ++i) {
    QJsonObject e = in[i].toObject();
    // The test is for the key, not for a useful value, so a row that gives "_id" as "" or "abcd"
    // keeps it. The first entry otherwise gets the byte 1 repeated twelve times, that is "0101"
    // and so on to 24 digits, which differs from the next entry's "0202".
    if (!e.contains("_id"))
      e.insert("_id", QString::fromLatin1(QByteArray(12, char(i + 1)).toHex()));
    out.append(e);
  }
  return out;
}

// The tree of the course pane as text: items as their number (with "^n" for the number of
// their prerequisite exam), segments as name[items]. Every segment's items are made first,
// without opening it.
// Tables nested in tables and table cells of a document as Qt builds it from html.
struct Shape {
  // depth is the largest number of tables that enclose one another, with 1 for a single table.
  // cells adds up rows times columns over all tables, nested ones included. Both start at 0, the
  // result for a document without a table.
  int depth = 0;
  int cells = 0;
};
// Walks the frame tree below frame, with depth as the number of tables already around it. The
// result collects in shape across the recursion, so a caller starts with a fresh Shape and depth
// 0.
void Measure(const QTextFrame* frame, int depth, Shape* shape) {
  for (QTextFrame* child : frame->childFrames()) {
    // A frame that is not a table passes its depth on unchanged. Only tables add a level: a table
    // in a table cell gives d = 1 for the outer and 2 for the inner one.
    int d = depth;
    if (auto* table = qobject_cast<QTextTable*>(child)) {
      d = depth + 1;
      // The grid is counted, not the cell elements in the markup. One cell with colspan and
      // rowspan of 1000 counts as a million, since that is the grid Qt makes from it.
      shape->cells += table->rows() * table->columns();
    }
    shape->depth = std::max(shape->depth, d);
    Measure(child, d, shape);
  }
}
// Measures what Qt's own parser builds, not what the markup seems to say. That matters for markup
// with broken quotes, where a reading of the tags and Qt's reading can differ.
Shape ShapeOf(const QString& html) {
  QTextDocument doc;
  doc.setHtml(html);
  Shape shape;
  Measure(doc.rootFrame(), 0, &shape);
  return shape;
}

// Repeats open, then inner, then close, so two levels give "open open inner close close". An empty
// close makes unclosed markup of the same depth.
QString Nested(const char* open, const char* close, int levels, const QString& inner = "deep") {
  QString s;
  for (int i = 0; i < levels; ++i) s += QLatin1String(open);
  s += inner;
  for (int i = 0; i < levels; ++i) s += QLatin1String(close);
  return s;
}

// Makes a plain table of rows times columns cells with one letter each, so the cell count of a
// case can be read from its arguments: Grid(10, 20) has 200 cells and Grid(20, 20) has 400.
QString Grid(int rows, int columns) {
  QString s = QStringLiteral("<table>");
  for (int i = 0; i < rows; ++i) {
    s += QStringLiteral("<tr>");
    for (int j = 0; j < columns; ++j) s += QStringLiteral("<td>c</td>");
    s += QStringLiteral("</tr>");
  }
  return s + QStringLiteral("</table>");
}

// Changes the pane it describes: filling the segments makes the widgets of their items. A test
// about which widgets exist must use Made instead, which creates nothing.
QString Describe(SCourse* pane) {
  for (WSegment* s : pane->content->findChildren<WSegment*>()) pane->Fill(s);
  // The exam behind "^" is printed by its number, so binding to a wrong exam shows as well as a
  // lost binding.
  auto item = [](WContent* c) {
    QString s = QString::number(c->number);
    if (c->exam) s += QLatin1Char('^') + QString::number(c->exam->number);
    return s;
  };
  QStringList out;
  // Reading the layout instead of the child list checks the places on screen. The child list
  // follows the order in which widgets were made, which differs once items are made on demand.
  QLayout* box = pane->content->layout();
  for (int i = 0; i < box->count(); ++i) {
    QWidget* w = box->itemAt(i)->widget();
    if (auto* s = qobject_cast<WSegment*>(w)) {
      QStringList inner;
      // An item found in this body whose segment pointer names another segment is left out of the
      // text, so the comparison with the expected tree fails on it.
      for (int j = 0; j < s->bodyLayout->count(); ++j)
        if (auto* c = qobject_cast<WContent*>(s->bodyLayout->itemAt(j)->widget()))
          if (c->segment == s) inner << item(c);
      out << s->searchName + QLatin1Char('[') + inner.join(QLatin1Char(' ')) + QLatin1Char(']');
    } else if (auto* c = qobject_cast<WContent*>(w)) {
      // An item on the top level should belong to no segment. If it does, the "!" makes the text
      // differ from the expected tree. Layout entries without a widget pass both casts as null and
      // add nothing.
      out << item(c) + (c->segment ? QStringLiteral("!") : QString());
    }
  }
  return out.join(QLatin1Char(' '));
}

// What the course pane has made, in its order: items as their number (with "^n" for the
// number of their prerequisite exam), segments as name[items] with "+" when open, and "-"
// before whatever a search hides.
QString Made(SCourse* pane) {
  // Visibility is asked relative to the parent given. Items in a closed segment are not visible on
  // screen, yet they should get "-" only when a search hid them, so the state of the segment's
  // body must not count.
  auto item = [](WContent* c, QWidget* parent) {
    QString s = c->isVisibleTo(parent) ? QString() : QStringLiteral("-");
    s += QString::number(c->number);
    if (c->exam) s += QLatin1Char('^') + QString::number(c->exam->number);
    return s;
  };
  QStringList out;
  QLayout* box = pane->content->layout();
  for (int i = 0; i < box->count(); ++i) {
    QWidget* w = box->itemAt(i)->widget();
    if (auto* s = qobject_cast<WSegment*>(w)) {
      QStringList inner;
      for (int j = 0; j < s->bodyLayout->count(); ++j)
        if (auto* c = qobject_cast<WContent*>(s->bodyLayout->itemAt(j)->widget()))
          inner << item(c, s->body);
      // A segment that holds hidden items and is itself hidden shows both marks, for example
      // "-B+[-6^3 -7^3]". The "+" comes from the expanded flag and so tells opened segments from
      // segments that merely have some items made.
      out << (s->isVisibleTo(pane->content) ? QString() : QStringLiteral("-")) + s->searchName +
                 (s->expanded ? QStringLiteral("+") : QString()) + QLatin1Char('[') +
                 inner.join(QLatin1Char(' ')) + QLatin1Char(']');
    } else if (auto* c = qobject_cast<WContent*>(w)) {
      out << item(c, pane->content);
    }
  }
  return out.join(QLatin1Char(' '));
}

// Finds what exists now, at any depth below the pane's content, and makes nothing. Before a
// segment is filled, Items<WContent> therefore returns fewer items than the description has.
template <typename T>
QList<T*> Items(SCourse* pane) {
  return pane->content->findChildren<T*>();
}

// The item with the number, made if it was not.
WContent* Numbered(SCourse* pane, int number) {
  // Searches the model, not the widgets, so it also finds items without a widget yet; pane->Item
  // then makes that one. Segments are skipped because they sit in the same list but are not
  // counted as items. A number that was not given out, such as that of an entry of unknown type,
  // yields null.
  for (int i = 0; i < pane->model.places.size(); ++i)
    if (pane->model.places[i].kind != CourseModel::Segment &&
        pane->model.places[i].number == number)
      return pane->Item(i);
  return nullptr;
}

// Runs open (which shows a modal menu) and returns the menu's entries; the menu is closed,
// or the entry named pick is clicked.
QStringList MenuEntries(const std::function<void()>& open, const QString& pick = QString()) {
  // open() does not return while the menu's own event loop runs, so the menu has to be handled
  // from a timer started beforehand. The locals captured by reference stay alive because the timer
  // is destroyed with this function.
  QStringList texts;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // The popup may not be up at the first tick; the timer then simply tries again 20 ms later.
    // Nothing here limits that wait, which ends when open() returns.
    if (!menu || !menu->isVisible()) return;
    // Stopped before the menu is touched, since a click can start a nested event loop in which
    // another tick would handle the menu a second time.
    poll.stop();
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      // The texts are read from the label inside each entry, because QAction::text is not what
      // these entries show. The cast requires that the menu consists of QWidgetActions; an entry
      // whose widget is not a label is reported as "?".
      auto* label = qobject_cast<QLabel*>(static_cast<QWidgetAction*>(a)->defaultWidget());
      texts << (label ? label->text() : QStringLiteral("?"));
      if (label && label->text() == pick) chosen = a;
    }
    // The choice is made by a real click in the middle of the entry, so the menu's own mouse
    // handling is tested along with the action. If pick names no entry, the menu closes and
    // nothing is triggered.
    if (chosen)
      QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                        menu->actionGeometry(chosen).center());
    else
      menu->close();
  });
  poll.start(20);
  open();
  return texts;
}

// Whether a message dialog is open under parent.
bool Dialog(QWidget* parent, const QString& = QString(), QString* = nullptr) {
  for (WDialog* d : parent->findChildren<WDialog*>())
    if (d->isVisible()) return true;
  return false;
}

// The one open message dialog under parent: clicks the button with the text.
bool ClickDialog(QWidget* parent, const QString& button, QString* message = nullptr) {
  // Hidden dialogs are passed over because a closed one can remain a child of its parent for a
  // while. With several visible ones the last found is used, so callers should have one open at a
  // time.
  WDialog* dialog = nullptr;
  for (WDialog* d : parent->findChildren<WDialog*>())
    if (d->isVisible()) dialog = d;
  if (!dialog) return false;
  // The message is read before the click, as the click may destroy the dialog. It is filled in
  // even when no button has the wanted text and the result is false. The body has to be a QLabel.
  if (message) *message = static_cast<QLabel*>(dialog->body)->text();
  for (QPushButton* b : dialog->buttons->findChildren<QPushButton*>())
    if (b->text() == button) {
      QTest::mouseClick(b, Qt::LeftButton);
      return true;
    }
  return false;
}

// A TLS server on loopback that answers every request with one canned body, for answers
// the reference server never gives. It keeps the request bodies it got.
class Canned : public QTcpServer {
 public:
  // status and body are read when a request is complete, so a test can set them up to that moment.
  // posted grows by one for each request, and its size tells whether the program asked once or
  // more often.
  QByteArray status = "200 OK";
  QByteArray body;
  QList<QByteArray> posted;

 protected:
  // Handles one connection from the raw descriptor up. The socket becomes a child of the server,
  // so a connection still open at the end of a test goes with the server.
  void incomingConnection(qintptr fd) override {
    auto* s = new QSslSocket(this);
    // If the descriptor cannot be taken over there is nothing to answer, so the socket is deleted
    // at once, before the buffer below is allocated.
    if (!s->setSocketDescriptor(fd)) return delete s;
    QFile key(TestServer::KeyFile());
    key.open(QIODevice::ReadOnly);
    // Key and certificate are those of the reference server, so a client set up to accept that one
    // accepts this one as well. They must be in place before the handshake starts at the end of
    // this function.
    s->setPrivateKey(QSslKey(&key, QSsl::Rsa));
    s->setLocalCertificate(TestServer::CertFile());
    // A request can arrive in several pieces, so the bytes are gathered in a buffer that outlives
    // this function. The handler of disconnected deletes it.
    auto* got = new QByteArray;
    connect(s, &QSslSocket::readyRead, s, [this, s, got] {
      *got += s->readAll();
      // Until the blank line that ends the headers has come, and then until the announced length
      // is there, the handler returns and waits for more. With headers ending at offset 100 and a
      // length of 34, it answers once 138 bytes have arrived.
      const int end = got->indexOf("\r\n\r\n");
      if (end < 0) return;
      int length = 0;
      for (const QByteArray& line : got->left(end).split('\n'))
        if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toInt();
      if (got->size() < end + 4 + length) return;
      // Only the body is kept. A request without a Content-Length counts as complete with an empty
      // body and still adds an entry.
      posted << got->mid(end + 4, length);
      got->clear();
      s->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
      // disconnectFromHost sends what was written before it closes, so the answer is not cut off.
      // The "Connection: close" header tells the client the same.
      s->disconnectFromHost();
    });
    // The buffer and the socket end together. deleteLater is needed because this runs inside a
    // signal of the socket being removed.
    connect(s, &QSslSocket::disconnected, s, [s, got] {
      delete got;
      s->deleteLater();
    });
    // Started after the signals are connected, so no decrypted data can arrive unheard.
    s->startServerEncryption();
  }
};

}  // namespace

// Drives one real window through all tests. A test either calls Build, which hands entries
// straight to the course pane without library or network, or calls Open, which clicks a row and
// goes through the whole opening against the server that TOVIMAR_COURSE_HOST names. Results are
// then read from the widgets, the session, the library tables and the server's record of requests.
// init puts the shared state back before each test, so tests and data rows do not depend on their
// order.
class TstCourses : public QObject {
  Q_OBJECT

  std::unique_ptr<Win> win;
  // Owned by the window and taken from it in initTestCase; it dangles once cleanupTestCase has
  // destroyed the window.
  SCourse* pane = nullptr;
  // Receives the links the program opens, in place of a real browser or file manager. init empties
  // its list, so a test counts only its own links.
  Browser urls;

  // The code of the error overlay, 0 while it is hidden.
  int Shown() { return win->view->error->isVisible() ? win->view->error->code : 0; }

  // The colour in the middle of the player view's image view, or black while it is hidden.
  QColor Picture() {
    // An image view that is absent, hidden or without a picture gives black. No course image of
    // the fixture is black, so the result cannot be mistaken for one.
    MImage* image = win->view->image;
    if (!image || image->isHidden()) return Qt::black;
    const QImage shown = image->picture.toImage();
    return shown.isNull() ? Qt::black : shown.pixelColor(shown.rect().center());
  }

  // Looks the row up among the widgets that exist, null if there is none. Tests ask again after
  // the list is shown anew or a row is deleted instead of keeping the pointer, which may no longer
  // be valid then.
  WCourse* Row(const QByteArray& cid) {
    for (WCourse* r : win->side->courses->content->findChildren<WCourse*>())
      if (r->cid == cid) return r;
    return nullptr;
  }

  // Leaves an open course and shows the list again.
  void Home() {
    // Leave is called only with a course open. The list is read from the library again by
    // side->Home(), so a change made with SQL shows up after this call.
    if (win->session->courseOpen()) win->side->Leave();
    win->HideAll();
    win->side->Home();
  }

  // Clicks the course's row and waits until the opening has ended.
  void Open(const QByteArray& cid) {
    // Needs the course list to be showing, with a row for the course. The checks in here return
    // from this helper and not from the test, so a test that depends on the opening also checks
    // courseOpen() itself.
    WCourse* row = Row(cid);
    QVERIFY(row);
    QTest::mouseClick(row, Qt::LeftButton);
    QVERIFY(!win->side->isEnabled() || win->side->course->isVisible() ||
            !win->session->courseOpen());
    // The side panel is disabled while an opening runs, so its being enabled again marks the end,
    // whether the opening succeeded or failed. The cursor check after it catches a busy cursor
    // left behind.
    QTRY_VERIFY_WITH_TIMEOUT(win->side->isEnabled(), 30000);
    QCOMPARE(win->cursor().shape(), Qt::ArrowCursor);
  }

  // Builds the course pane from entries with the given user data.
  void Build(const QJsonArray& data, const QJsonObject& user = {}) {
    // The data folder is made first, as an opening would have done, and the pane then gets its
    // folder, entries and user data directly. No session is selected here; a test whose action
    // needs the licence and course ids calls Select first.
    QDir().mkpath(CourseDir(Cid1) + QStringLiteral("/data"));
    pane->Course(QDir(CourseDir(Cid1)), Info("Built", "", ""), data, user);
  }

  // The bodies of the POST requests, in order, turned back from the hex in which the server
  // reports them. Image downloads are left out by the method test, so the count is that of the
  // synchronisations.
  QList<QByteArray> Posted() {
    QList<QByteArray> out;
    for (const QJsonValue& v : server->Requests()) {
      const QJsonObject r = v.toObject();
      if (r.value("method").toString() == QLatin1String("POST"))
        out << QByteArray::fromHex(r.value("body").toString().toLatin1());
    }
    return out;
  }

 private slots:
  // The window is made once and shared by all tests, as its construction is part of no test. The
  // three URL handlers go in before anything can be clicked, so no link leaves the process.
  void initTestCase() {
    win = std::make_unique<Win>();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    pane = win->side->course;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &urls, "Open");
  }
  void init() {
    // Called for every test because some tests overwrite TOVIMAR_COURSE_HOST with qputenv and
    // leave it so. failures() makes the same call before it tries the reference server again.
    server->Export(Publisher);
    QVERIFY(server->SetFaults("[]"));
    // An open course is left before its rows are deleted from the library. The list is shown a
    // second time further down, after the reset, so that its rows match the new library.
    Home();
    ResetLibrary();
    // Removes files of earlier tests. Otherwise a leftover course image or media file would change
    // what a menu offers or whether an image is downloaded.
    QDir(env->Scratch() + QStringLiteral("/courses")).removeRecursively();
    CONFS->vlow = false;
    win->side->Home();
    QVERIFY(win->side->courses->isVisible());
    // Cleared last, so that requests caused by the steps above are not counted as the test's own.
    QVERIFY(server->ClearRequests());
    urls.urls.clear();
  }
  void cleanupTestCase() {
    // The handlers are removed while the object they point to still exists. The window is
    // destroyed here too, and not with the test object, so it is gone before TestEnv::Finish runs.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    win.reset();
  }

  // The description model.

  void tree_data() {
    // Expected trees are written in the form Describe gives. confs comes from the user data: 1
    // shows entries whatever their "stat", while 0 and 2 keep those hidden whose "stat" is 0 or
    // absent.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("confs");
    QTest::addColumn<QString>("tree");
    QTest::newRow("items before the first segment")
        << QByteArray(R"([{"type":"txt","stat":1},{"type":"vid","stat":1,"cdn":[1]},
                         {"type":"seg","stat":1,"name":"A"},{"type":"aud","stat":1,"cdn":[2]}])")
        << 0 << "1 2 A[3]";
    // Hiding a segment removes the heading but not the items after it. B is hidden, so the second
    // text lands in A and takes the next number, giving "A[1 2]".
    QTest::newRow("hidden segment: its items join the one before")
        << QByteArray(R"([{"type":"seg","stat":1,"name":"A"},{"type":"txt","stat":1},
                         {"type":"seg","stat":0,"name":"B"},{"type":"txt","stat":1}])")
        << 0 << "A[1 2]";
    QTest::newRow("hidden first segment: its items stay on top")
        << QByteArray(R"([{"type":"seg","name":"B"},{"type":"txt","stat":1}])") << 0 << "1";
    // Three entries, the second of a type the pane cannot show: it gets no widget but uses up
    // number 2. This differs from media that cannot be played and from hidden entries, which leave
    // no gap.
    QTest::newRow("unknown type takes a number")
        << QByteArray(
               R"([{"type":"txt","stat":1},{"type":"pdf","stat":1},{"type":"txt","stat":1}])")
        << 0 << "1 3";
    QTest::newRow("media without cdn take no number")
        << QByteArray(R"([{"type":"vid","stat":1,"cdn":[]},{"type":"aud","stat":1},
                         {"type":"txt","stat":1}])")
        << 0 << "1";
    // Both bad ids are given explicitly, as Entries would otherwise fill in a usable one. The text
    // behind them is number 1, which shows that neither video was counted.
    QTest::newRow("media whose id is not 12 bytes take no number")
        << QByteArray(R"([{"type":"vid","stat":1,"cdn":[1],"_id":"abcd"},
                         {"type":"vid","stat":1,"cdn":[1],"_id":""},{"type":"txt","stat":1}])")
        << 0 << "1";
    QTest::newRow("missing stat hides, confs 1 shows all")
        << QByteArray(
               R"([{"type":"seg","stat":0,"name":"A"},{"type":"txt"},{"type":"txt","stat":0}])")
        << 1 << "A[1 2]";
    // The hidden segment and the text without "stat" disappear. The last text then stands on the
    // top level as number 1, since no visible segment came before it.
    QTest::newRow("missing stat hides")
        << QByteArray(
               R"([{"type":"seg","stat":0,"name":"A"},{"type":"txt"},{"type":"txt","stat":1}])")
        << 2 << "1";
    // Exam 1 has preq 1 and binds what follows, across the borders of segments: 2 to 5 point to
    // it. Exam 4 has preq 0 and takes over nothing. Exam 6 has preq 1, is itself bound to exam 1,
    // and from then on binds the items behind it, so 7 points to 6.
    QTest::newRow("prerequisite exams across segments")
        << QByteArray(R"([{"type":"exm","stat":1,"exam":{"preq":1}},
                         {"type":"seg","stat":1,"name":"A"},{"type":"txt","stat":1},
                         {"type":"vid","stat":1,"cdn":[1]},{"type":"seg","stat":1,"name":"B"},
                         {"type":"exm","stat":1,"exam":{"preq":0}},{"type":"txt","stat":1},
                         {"type":"exm","stat":1,"exam":{"preq":1}},{"type":"txt","stat":1}])")
        << 0 << "1 A[2^1 3^1] B[4^1 5^1 6^1 7^6]";
  }
  void tree() {
    QFETCH(QByteArray, data);
    QFETCH(int, confs);
    QFETCH(QString, tree);
    // Entries gives the media their ids, so the rows about "cdn" fail for the reason they name and
    // not for want of an id.
    Build(Entries(data), {{"confs", confs}});
    QCOMPARE(Describe(pane), tree);
    QVERIFY(pane->isVisible() || !win->side->isVisible());
    QCOMPARE(pane->title->text(), QStringLiteral("Built"));
    // Describe has filled the segments by now; this shows that making the items does not open the
    // segment.
    for (WSegment* s : Items<WSegment>(pane)) QVERIFY(!s->expanded);
  }

  void passedExams_data() {
    QTest::addColumn<QJsonValue>("id");
    QTest::addColumn<bool>("passed");
    QTest::newRow("listed") << QJsonValue(ExamId) << true;
    // Ids are compared as exact strings, so the same id with capital letters is another exam.
    QTest::newRow("other letter case") << QJsonValue(ExamId.toUpper()) << false;
    QTest::newRow("not listed") << QJsonValue(QString(24, '0')) << false;
    QTest::newRow("no id") << QJsonValue() << false;
  }
  void passedExams() {
    QFETCH(QJsonValue, id);
    QFETCH(bool, passed);
    QJsonObject exam{{"type", "exm"}, {"stat", 1}};
    if (!id.isUndefined()) exam.insert("_id", id);
    // The list of passed exams holds a number next to the id. A value that is not a string must
    // neither match nor keep the id before it from being found.
    Build({exam}, {{"exams", QJsonArray{ExamId, 5}}});
    const QList<WExam*> exams = Items<WExam>(pane);
    QCOMPARE(exams.size(), 1);
    QCOMPARE(exams[0]->passed, passed);
  }

  void fields() {
    // The entries use values that a careless conversion would spoil: a size of 3000000000, which
    // does not fit 32 bits, times in milliseconds and in minutes, and "/img/" paths in a text.
    const QByteArray json = R"([
      {"type":"vid","stat":1,"name":"Big Video","_id":"0123456789abcdef01234567","time":3725000,
       "size":[3000000000,1500],"cdn":[5,6],"img":"v.png",
       "items":[{"name":"One","time":0},{"name":"Two","time":60}]},
      {"type":"aud","stat":1,"name":"Song","time":999,"size":[10,0],"cdn":[1]},
      {"type":"exm","stat":1,"name":"Quiz","exam":{"time":5,"mark":60,"wait":2,"preq":1,"online":1},
       "items":[{},{},{}]},
      {"type":"dls","stat":1,"name":"Files","time":2,"text":"<a href='/img/x.zip'>x</a> /IMG/a.png"}])";
    Build(Entries(json));
    const QString data = QDir(CourseDir(Cid1)).absoluteFilePath(QStringLiteral("data"));
    auto* video = qobject_cast<WMedia*>(Numbered(pane, 1));
    QVERIFY(video);
    // The two sizes belong to the normal and the low variant, in that order, as do the two cdn
    // values below.
    QCOMPARE(video->size[0], qint64(3000000000));
    QCOMPARE(video->size[1], qint64(1500));
    QCOMPARE(video->cdn[0], 5);
    QCOMPARE(video->cdn[1], 6);
    // 3725000 ms become 3725 s. The division drops the rest, which is why the song of 999 ms
    // further down has a time of 0.
    QCOMPARE(video->time, 3725);
    QCOMPARE(video->id.toHex(), QByteArray("0123456789abcdef01234567"));
    QCOMPARE(video->name, QStringLiteral("Big Video"));
    // The search text is the name in lower case, made once; the shown name stays as it came.
    QCOMPARE(video->searchName, QStringLiteral("big video"));
    QCOMPARE(video->img, QStringLiteral("v.png"));
    QVERIFY(!video->audio);
    QCOMPARE(video->chapters.size(), 2);
    QCOMPARE(video->chapters[1].name, QStringLiteral("Two"));
    QCOMPARE(video->chapters[1].time, 60);
    QCOMPARE(video->dir.absolutePath(), QDir(CourseDir(Cid1)).absolutePath());
    auto* song = qobject_cast<WMedia*>(Numbered(pane, 2));
    QVERIFY(song && song->audio);
    QCOMPARE(song->time, 0);
    auto* exam = qobject_cast<WExam*>(Numbered(pane, 3));
    QVERIFY(exam);
    QCOMPARE(exam->time, 5);
    QCOMPARE(exam->mark, 60);
    QCOMPARE(exam->wait, 2);
    QVERIFY(exam->preq && exam->online && !exam->passed);
    // The count is the number of questions in "items", whose contents do not matter for it: three
    // empty objects make 3.
    QCOMPARE(exam->count, 3);
    QCOMPARE(exam->type, WContent::EXAM);
    auto* text = qobject_cast<WText*>(Numbered(pane, 4));
    QVERIFY(text);
    QCOMPARE(text->type, WContent::TEXT);
    // A text's time is given in minutes and stored in seconds, 2 becoming 120. An exam keeps its
    // minutes, as its time of 5 above shows.
    QCOMPARE(text->time, 120);
    // "/img/" in the link is replaced by the absolute data folder, so the link works from the
    // course's own files. "/IMG/" remains, as the letter case counts.
    QCOMPARE(text->text,
             QStringLiteral("<a href='") + data + QStringLiteral("/x.zip'>x</a> /IMG/a.png"));
  }

  void durations_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("label");  // "(none)": no time label
    QTest::addColumn<int>("seconds");    // the item's time; exams keep their minutes there
    QTest::newRow("65 s") << QByteArray(R"({"type":"vid","time":65000})") << "1:05" << 65;
    QTest::newRow("600 s") << QByteArray(R"({"type":"aud","time":600000})") << "10:00" << 600;
    QTest::newRow("3725 s") << QByteArray(R"({"type":"vid","time":3725000})") << "1:02:05" << 3725;
    QTest::newRow("999 ms") << QByteArray(R"({"type":"vid","time":999})") << "(none)" << 0;
    // The label exists but is empty here, which is a different outcome from "(none)", where no
    // label is made. A full day is beyond what the label shows, while the item still keeps its
    // 86400 seconds.
    QTest::newRow("a day") << QByteArray(R"({"type":"vid","time":86400000})") << "" << 86400;
    QTest::newRow("text, minutes") << QByteArray(R"({"type":"txt","time":2})") << "2:00" << 120;
    // The minutes come from the "exam" object, 5, and not from the entry's own "time", 9.
    QTest::newRow("exam, minutes")
        << QByteArray(R"({"type":"exm","time":9,"exam":{"time":5}})") << "5:00" << 5;
    QTest::newRow("no time") << QByteArray(R"({"type":"txt"})") << "(none)" << 0;
    // Minutes whose seconds do not fit an int: the longest and the most negative stay so.
    QTest::newRow("text, the most minutes")
        << QByteArray(R"({"type":"txt","time":2147483647})") << "" << INT_MAX;
    // Multiplying by 60 would overflow an int, so the result stops at the end of the range on the
    // side of its sign.
    QTest::newRow("text, the fewest minutes")
        << QByteArray(R"({"type":"dls","time":-2147483648})") << "" << INT_MIN;
    // The smallest number of minutes that no longer fits as seconds: 35791394 x 60 = 2147483640 is
    // still within INT_MAX, 2147483647, but 35791395 x 60 = 2147483700 is not. The item keeps the
    // minutes and the label stays empty.
    QTest::newRow("exam, the most minutes")
        << QByteArray(R"({"type":"exm","exam":{"time":35791395}})") << "" << 35791395;
  }
  void durations() {
    QFETCH(QByteArray, entry);
    QFETCH(QString, label);
    QFETCH(int, seconds);
    QJsonObject e = QJsonDocument::fromJson(entry).object();
    // "stat" and "cdn" are added here so that the rows need only the fields they are about.
    // Without a cdn the media entries would get no number and Numbered would return null.
    e.insert("stat", 1);
    e.insert("cdn", QJsonArray{1});
    Build(Entries(QJsonDocument(QJsonArray{e}).toJson()));
    WContent* item = Numbered(pane, 1);
    QVERIFY(item);
    auto* time = item->findChild<QLabel*>(QStringLiteral("time"));
    QCOMPARE(time ? time->text() : QStringLiteral("(none)"), label);
    QCOMPARE(item->time, seconds);
    // The model's own conversion must agree with the widget's value. Exams are left out because
    // the widget keeps minutes for them.
    if (item->type != WContent::EXAM) QCOMPARE(CourseModel::Seconds(e, item->type), seconds);
  }

  // The content widgets.

  void descriptions_data() {
    // The second row is not empty as a string but shows no words: tags, a line break, a
    // non-breaking space and blanks. It must not produce an empty label that takes up room.
    QTest::addColumn<QString>("desc");
    QTest::addColumn<bool>("label");
    QTest::newRow("text") << "<p>Some <b>words</b></p>" << true;
    QTest::newRow("markup and spaces only") << "<p> </p>\n<br/>&nbsp;\t<div></div>" << false;
    QTest::newRow("none") << QString() << false;
  }
  void descriptions() {
    QFETCH(QString, desc);
    QFETCH(bool, label);
    QJsonObject e{{"type", "txt"}, {"stat", 1}, {"name", "T"}};
    if (!desc.isNull()) e.insert("desc", desc);
    Build({e});
    WContent* item = Numbered(pane, 1);
    QCOMPARE(item->descLabel != nullptr, label);
    // The search text is kept whether or not a label is made, with its markup and in lower case.
    QCOMPARE(item->searchDesc, desc.toLower());
    // The description is shown while the item is marked and hidden again afterwards. The count of
    // labels in between shows that marking does not make a second one.
    item->Mark(true);
    if (label) QVERIFY(item->descLabel->isVisible());
    QCOMPARE(item->findChildren<QLabel*>(QStringLiteral("desc")).size(), label ? 1 : 0);
    item->Mark(false);
    if (label) QVERIFY(item->descLabel->isHidden());
  }

  void marking() {
    Build(Entries(R"([{"type":"seg","stat":1,"name":"A","desc":"about A"},
                      {"type":"txt","stat":1,"name":"T","desc":"d"}])"));
    WSegment* seg = Items<WSegment>(pane).value(0);
    WContent* item = Numbered(pane, 1);
    QVERIFY(seg && item);
    // The starting state matters for what follows: the segment is closed, its body hidden and its
    // arrow the one for closed segments.
    QVERIFY(!seg->expanded);
    QVERIFY(seg->body->isHidden());
    QCOMPARE(seg->head->arrow->pixmap(Qt::ReturnByValue).toImage(),
             Icon::Get(QStringLiteral("uw")).toImage());

    // Marking an item inside a closed segment has to open it, or the current item would be out of
    // sight. The head turns faint and stops reacting to clicks for as long as the item is marked.
    item->Mark(true);
    QVERIFY(seg->expanded);
    QVERIFY(seg->body->isVisible());
    QCOMPARE(seg->head->effect->opacity(), 0.3);
    QCOMPARE(seg->head->arrow->pixmap(Qt::ReturnByValue).toImage(),
             Icon::Get(QStringLiteral("dw")).toImage());
    QVERIFY(item->styleSheet().contains(QStringLiteral("#223333")));
    QTest::mouseClick(seg->head, Qt::LeftButton);  // not while it holds the current item
    QVERIFY(seg->expanded);

    // Taking the mark away frees the segment again but does not close it. The head's opacity
    // returns to 0.999, the value the comparison needs exactly.
    item->Mark(false);
    QVERIFY(seg->expanded);
    QCOMPARE(seg->head->effect->opacity(), 0.999);
    QVERIFY(item->styleSheet().isEmpty());
    // The right button leaves the segment as it is. The left clicks that follow close and open it,
    // which shows that it was really released by the unmarking.
    QTest::mouseClick(seg->head, Qt::RightButton);
    QVERIFY(seg->expanded);
    QTest::mouseClick(seg->head, Qt::LeftButton);
    QVERIFY(!seg->expanded);
    QVERIFY(seg->body->isHidden());
    QTest::mouseClick(seg->head, Qt::LeftButton);
    QVERIFY(seg->expanded);
  }

  void search_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("made");      // the segments' items were made (opened) before
    QTest::addColumn<QString>("shown");  // visible segments and item numbers
    // rows[i] and queries[i] belong together by position, so an added case needs an entry in both
    // arrays at the same place. Each pair becomes two data rows, without and with items made
    // beforehand, and both must show the same.
    const std::pair<const char*, const char*> rows[] = {
        {"empty", "1 Intro[2 3] Other[4]"},
        {"item name, lower case", "Intro[2]"},
        {"segment name compared unchanged", "Intro[]"},
        {"item description", "Other[4]"},
        {"markup of a description", "Other[4]"},
        {"segment description", "Other[]"},
        {"nothing", ""}};
    // A segment's name is compared as written but an item's in lower case. So "intro" finds the
    // item "Intro Video" and shows its segment around it, "Intro[2]", while "Intro" finds the
    // segment alone, "Intro[]". "<b>" matches because a description is searched together with its
    // markup.
    const char* queries[] = {"", "intro", "Intro", "chapter", "<b>", "welcome", "zzz"};
    for (int i = 0; i < int(std::size(rows)); ++i)
      for (bool made : {false, true})
        QTest::newRow(qPrintable(QString::fromLatin1(rows[i].first) +
                                 (made ? QStringLiteral(", items made") : QString())))
            << QString::fromLatin1(queries[i]) << made << QString::fromLatin1(rows[i].second);
  }
  void search() {
    QFETCH(QString, query);
    QFETCH(bool, made);
    QFETCH(QString, shown);
    Build(Entries(R"([{"type":"txt","stat":1,"name":"Top"},
                      {"type":"seg","stat":1,"name":"Intro"},
                      {"type":"vid","stat":1,"cdn":[1],"name":"Intro Video"},
                      {"type":"txt","stat":1,"name":"Notes"},
                      {"type":"seg","stat":1,"name":"Other","desc":"welcome"},
                      {"type":"txt","stat":1,"name":"Last","desc":"A <b>Chapter</b>"}])"));
    const QList<WSegment*> segments = Items<WSegment>(pane);
    // Two clicks open the segment and close it again. Its items exist from then on, yet the
    // segment is closed as in the other variant, so the two differ in nothing else.
    if (made)
      for (WSegment* s : segments) {
        QTest::mouseClick(s->head, Qt::LeftButton);
        QTest::mouseClick(s->head, Qt::LeftButton);
      }
    // Checks the premise of both variants: three items are in segments and one is on top, so 4 are
    // made in the one case and 1 in the other.
    QCOMPARE(Items<WContent>(pane).size(), made ? 4 : 1);
    pane->Search(query);
    // Items made after the search, as opening a segment makes them, follow it too.
    for (WSegment* s : segments) {
      QVERIFY(!s->expanded);  // search never expands
      // Filling after the search makes the remaining items, which must come out hidden or shown
      // according to the query already in force.
      pane->Fill(s);
    }
    QStringList out;
    QLayout* box = pane->content->layout();
    for (int i = 0; i < box->count(); ++i) {
      QWidget* w = box->itemAt(i)->widget();
      if (!w || w->isHidden()) continue;
      if (auto* s = qobject_cast<WSegment*>(w)) {
        QStringList inner;
        // Visibility is asked relative to the body, as the body itself is hidden while the segment
        // is closed.
        for (WContent* c : s->body->findChildren<WContent*>())
          if (c->isVisibleTo(s->body)) inner << QString::number(c->number);
        out << s->searchName + '[' + inner.join(' ') + ']';
      } else {
        out << QString::number(static_cast<WContent*>(w)->number);
      }
    }
    QCOMPARE(out.join(' '), shown);
  }

  // The pane makes widgets only for what it shows or is asked for, and what it makes later
  // is what the whole tree would have held: number, segment and place, prerequisite exam,
  // search state; the media keys step through items not made yet.
  void lazyTree_data() {
    // The numbers used below: Top is 1; A holds 2 (video), 3 (the exam Gate) and 4 (text); the
    // unknown entry takes 5; B holds the video 6 and the audio 7; C holds the text 8 and the video
    // 9. Items 4 to 9 have Gate as their prerequisite.
    QTest::addColumn<QString>("actions");  // verb and argument pairs, in order
    QTest::addColumn<QString>("made");     // what is made afterwards (Made)
    QTest::addColumn<QString>("stepped");  // the items Next and Previous reached
    QTest::newRow("opening makes the top level only") << ""
                                                      << "1 A[] B[] C[]"
                                                      << "";
    // Opening B makes its items 6 and 7, and these need their exam. So item 3 is made as well,
    // alone, in the closed segment A.
    QTest::newRow("an opened segment makes its items, each with its exam")
        << "open B"
        << "1 A[3] B+[6^3 7^3] C[]"
        << "";
    QTest::newRow("an item asked for alone takes its place and its exam") << "item 9 item 8"
                                                                          << "1 A[3] B[] C[8^3 9^3]"
                                                                          << "";
    // Item 4 exists first and brings exam 3 along. When A is opened, the video 2 has to be
    // inserted before them and not appended, which "2 3 4" shows.
    QTest::newRow("opening a segment later fills in around it") << "item 4 open A"
                                                                << "1 A+[2 3 4^3] B[] C[]"
                                                                << "";
    QTest::newRow("marking an item of a closed segment opens it") << "mark 9"
                                                                  << "1 A[3] B[] C+[8^3 9^3]"
                                                                  << "";
    // From 4 the step skips the unknown entry 5 and reaches 6, then 7. From 7 it skips the text 8
    // and reaches 9, after which there is no further media item. Item 8 is not made, as the search
    // for a neighbour reads the model.
    QTest::newRow("next passes over other kinds and the gap into a segment not made")
        << "next 4 next 6 next 7 next 9"
        << "1 A[3 4^3] B[6^3 7^3] C[9^3]"
        << "6 7 9 none";
    // Going back from 6 passes the text 4 and the exam 3 and reaches the video 2. Before that
    // there is only the text 1, so the second step yields none.
    QTest::newRow("previous from a segment back into one not made") << "previous 6 previous 2"
                                                                    << "1 A[2 3] B[6^3] C[]"
                                                                    << "2 none";
    // The text 4 matches through its description "About gates". The exam is named "Gate", which
    // does not contain "gates", so it is made and hidden, like the video next to it.
    QTest::newRow("a search finds items not made; those made later follow it")
        << "search gates open A"
        << "-1 A+[-2 -3 4^3] -B[] -C[]"
        << "";
    QTest::newRow("a search before anything is made, then all")
        << "search c2 open A open B open C"
        << "-1 -A+[-2 -3 -4^3] -B+[-6^3 -7^3] C+[-8^3 9^3]"
        << "";
  }
  void lazyTree() {
    QFETCH(QString, actions);
    QFETCH(QString, made);
    QFETCH(QString, stepped);
    Build(Entries(R"([{"type":"txt","stat":1,"name":"Top"},
                      {"type":"seg","stat":1,"name":"A"},
                      {"type":"vid","stat":1,"cdn":[1],"name":"A1"},
                      {"type":"exm","stat":1,"name":"Gate","exam":{"preq":1}},
                      {"type":"txt","stat":1,"name":"A3","desc":"About gates"},
                      {"type":"seg","stat":1,"name":"B"},
                      {"type":"pdf","stat":1,"name":"Gap"},
                      {"type":"vid","stat":1,"cdn":[1],"name":"B1"},
                      {"type":"aud","stat":1,"cdn":[1],"name":"B2"},
                      {"type":"seg","stat":1,"name":"C"},
                      {"type":"txt","stat":1,"name":"C1"},
                      {"type":"vid","stat":1,"cdn":[1],"name":"C2"}])"));
    QStringList reached;
    const QStringList words = actions.split(' ', Qt::SkipEmptyParts);
    // The words are taken in pairs, and a lone word at the end is ignored. A verb not listed is
    // treated as a step backwards, so a misspelt verb in a row shows up as an unexpected step.
    for (int i = 0; i + 1 < words.size(); i += 2) {
      const QString verb = words[i], arg = words[i + 1];
      if (verb == QLatin1String("open")) {
        for (WSegment* s : Items<WSegment>(pane))
          if (s->searchName == arg) QTest::mouseClick(s->head, Qt::LeftButton);
      } else if (verb == QLatin1String("item")) {
        QVERIFY(Numbered(pane, arg.toInt()));
      } else if (verb == QLatin1String("mark")) {
        Numbered(pane, arg.toInt())->Mark(true);
      } else if (verb == QLatin1String("search")) {
        pane->Search(arg);
      } else {
        // Numbered makes the starting item if it was not made, and Neighbour makes the one it
        // returns. Both leave their trace in the expected text.
        WMedia* m =
            pane->Neighbour(Numbered(pane, arg.toInt()), verb == QLatin1String("next") ? 1 : -1);
        reached << (m ? QString::number(m->number) : QStringLiteral("none"));
      }
    }
    // Made comes before anything that could create widgets, so the text describes the effect of
    // the actions alone.
    QCOMPARE(Made(pane), made);
    QCOMPARE(reached.join(' '), stepped);
  }

  // The searchable pane runs the search 1.5 s after the last edit.
  void searchThroughField() {
    Build(Entries(
        R"([{"type":"txt","stat":1,"name":"Alpha"},{"type":"txt","stat":1,"name":"Beta"}])"));
    // The keys go to the edit field, which the click on the search button brings up. The capitals
    // typed show that the field's text is put in lower case: "BET" has to find "beta".
    QTest::mouseClick(pane->searchButton, Qt::LeftButton);
    QTest::keyClicks(pane->searchEdit, QStringLiteral("BET"));
    // The list disappears with the first key and comes back once the search has run, so its return
    // is the signal to wait for. The limit of 10 s leaves room for a slow machine beyond the 1.5 s
    // delay.
    QVERIFY(pane->scroll->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(pane->scroll->isVisible(), 10000);
    QVERIFY(Numbered(pane, 1)->isHidden());
    QVERIFY(!Numbered(pane, 2)->isHidden());
    // Closing the search field drops the filter at once, with no second delay.
    QTest::mouseClick(pane->searchClose, Qt::LeftButton);
    QVERIFY(!Numbered(pane, 1)->isHidden());
  }

  void mediaMenu_data() {
    // lowSize is the size of the low variant in the description, 0 if the course has none. have is
    // compared with the size of the variant in use: less means partial, and the menu then offers
    // both to fetch and to delete.
    QTest::addColumn<bool>("vlow");
    QTest::addColumn<qint64>("lowSize");
    QTest::addColumn<int>("version");   // header version byte of the local file; -1: no file
    QTest::addColumn<qint64>("have");   // media bytes after the header
    QTest::addColumn<QString>("file");  // the variant examined: "" or "L"
    QTest::addColumn<QStringList>("entries");
    // The progress entry last: the item is one of the pane's.
    const QStringList add{"Add to Download List", "Mark as Done"},
        del{"Delete File", "Mark as Done"},
        both{"Add to Download List", "Delete File", "Mark as Done"};
    QTest::newRow("no file") << false << qint64(0) << -1 << qint64(0) << "" << add;
    QTest::newRow("partial file") << false << qint64(0) << 3 << qint64(500) << "" << both;
    QTest::newRow("complete, version 3 header")
        << false << qint64(0) << 3 << qint64(1000) << "" << del;
    // 999 of 1000 media bytes are there. Subtracting the shorter header would count 1001 bytes and
    // take the file for complete, so this row fails unless the header's length is read from its
    // version.
    QTest::newRow("version 0 header is 2 bytes longer")
        << false << qint64(0) << 0 << qint64(999) << "" << both;
    // With the low setting on but a low size of 0, the normal file is the one to look at. It is
    // complete, so only deleting is offered.
    QTest::newRow("low setting without a low variant")
        << true << qint64(0) << 3 << qint64(1000) << "" << del;
    // The two low rows differ in the file alone: none gives the entry to fetch it, 400 of 400
    // bytes the entry to delete it.
    QTest::newRow("low variant examined") << true << qint64(400) << -1 << qint64(0) << "L" << add;
    QTest::newRow("low variant complete") << true << qint64(400) << 3 << qint64(400) << "L" << del;
  }
  void mediaMenu() {
    QFETCH(bool, vlow);
    QFETCH(qint64, lowSize);
    QFETCH(int, version);
    QFETCH(qint64, have);
    QFETCH(QString, file);
    QFETCH(QStringList, entries);
    CONFS->vlow = vlow;
    Build({QJsonObject{{"type", "vid"},
                       {"stat", 1},
                       {"name", "Clip"},
                       {"_id", MediaId},
                       {"size", QJsonArray{1000, lowSize}},
                       {"cdn", QJsonArray{1, 1}}}});
    auto* media = qobject_cast<WMedia*>(Numbered(pane, 1));
    QVERIFY(media);
    if (version >= 0) {
      // The file object lives in this block, so it is closed and its contents are on disk before
      // the menu looks at the size.
      QFile f(CourseDir(Cid1) + '/' + MediaId + file + ".qorv");
      QVERIFY(f.open(QIODevice::WriteOnly));
      // The header is zeros apart from its first byte, the version, which is what the size
      // calculation needs.
      QByteArray header(Fixtures::HeaderSize(version), 0);
      header[0] = char(version);
      f.write(header + QByteArray(int(have), 'x'));
    }
    QCOMPARE(MenuEntries([&] { media->Menu(QCursor::pos()); }), entries);
    // A right-button release opens the same menu.
    QCOMPARE(MenuEntries([&] { QTest::mouseClick(media, Qt::RightButton); }), entries);
  }

  // A disabled item handles no input; an enabled one asks for the menu and the start.
  void disabledMedia() {
    Build(Entries(R"([{"type":"vid","stat":1,"cdn":[1],"size":[10,0]}])"));
    auto* media = qobject_cast<WMedia*>(Numbered(pane, 1));
    // The event is sent directly below because a simulated click is meant for widgets that take
    // input. What is tested is that the item's own handler does nothing while it is disabled.
    media->setEnabled(false);
    bool opened = false;
    // If a menu did open, its event loop would block the test for good; this timer closes it and
    // records the fact. It captures a local by reference, so the test waits 400 ms, longer than
    // the timer's 300, before going on.
    QTimer::singleShot(300, [&] {
      if (QApplication::activePopupWidget()) {
        opened = true;
        QApplication::activePopupWidget()->close();
      }
    });
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(media, &release);
    QTest::qWait(400);
    QVERIFY(!opened);
    QVERIFY(!win->current);
    // The same event with the item enabled opens the menu, so the silence before was due to the
    // disabled state and not to a badly made event. The two entries are fetching and marking as
    // done.
    media->setEnabled(true);
    QCOMPARE(MenuEntries([&] { QApplication::sendEvent(media, &release); }).size(), 2);
  }

  void addToDownloadList() {
    // The ids of licence and course in the download row come from the session, as the entry itself
    // carries only the media id. Build does not set them.
    win->session->Select(Lid1, Cid1);
    Build({QJsonObject{{"type", "vid"},
                       {"stat", 1},
                       {"name", "Clip"},
                       {"_id", MediaId},
                       {"size", QJsonArray{3000000000.0, 0}},
                       {"cdn", QJsonArray{1, 0}}}});
    auto* media = qobject_cast<WMedia*>(Numbered(pane, 1));
    // Through the menu, twice: the second insert is refused and changes nothing.
    for (int i = 0; i < 2; ++i)
      QCOMPARE(
          MenuEntries([&] { media->Menu(QCursor::pos()); }, QStringLiteral("Add to Download List")),
          (QStringList{"Add to Download List", "Mark as Done"}));
    // A direct third attempt reports the refusal as false. The query below then finds exactly one
    // row, so none of the repeated attempts added or changed anything.
    QVERIFY(!media->AddDownload());
    QSqlQuery q(QStringLiteral("SELECT lid, cid, mid, low, size, name FROM downloads"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toByteArray(), Lid1);
    QCOMPARE(q.value(1).toByteArray(), Cid1);
    QCOMPARE(q.value(2).toByteArray().toHex(), MediaId.toLatin1());
    QCOMPARE(q.value(3).toInt(), 0);
    // The size has to survive as 64 bits: 3000000000 is above the largest 32-bit signed number.
    QCOMPARE(q.value(4).toLongLong(), 3000000000LL);
    QCOMPARE(q.value(5).toString(), QStringLiteral("Clip"));
    QVERIFY(!q.next());
  }

  void deleteFileDialog() {
    Build({QJsonObject{{"type", "vid"},
                       {"stat", 1},
                       {"name", "Clip <b>x</b>"},
                       {"_id", MediaId},
                       {"size", QJsonArray{1000, 0}},
                       {"cdn", QJsonArray{1, 0}}}});
    auto* media = qobject_cast<WMedia*>(Numbered(pane, 1));
    const QString file = CourseDir(Cid1) + '/' + MediaId + ".qorv";
    // The 7 bytes written are far from the 1000 of the description, so the file counts as partial
    // and the menu shows both entries.
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("partial");
    f.close();
    QCOMPARE(MenuEntries([&] { media->Menu(QCursor::pos()); }, QStringLiteral("Delete File")),
             (QStringList{"Add to Download List", "Delete File", "Mark as Done"}));
    QString message;
    // The dialog may appear only after the menu has closed, hence the wait for it.
    QTRY_VERIFY(Dialog(media, QStringLiteral("Cancel"), &message));
    QVERIFY(ClickDialog(media, QStringLiteral("Cancel"), &message));
    // The title is a server's text shown in a message that can hold markup, so its angle brackets
    // have to arrive escaped.
    QVERIFY(message.contains(QStringLiteral("Clip &lt;b&gt;x&lt;/b&gt;")));
    QVERIFY(QFile::exists(file));
    // Confirmed, both variants go.
    QFile low(CourseDir(Cid1) + '/' + MediaId + "L.qorv");
    QVERIFY(low.open(QIODevice::WriteOnly));
    low.close();
    // The confirmed deletion works in the session's folder, which Build does not set, so it is set
    // here before the menu is used again.
    win->session->SetFolder(QDir(CourseDir(Cid1)));
    QCOMPARE(MenuEntries([&] { media->Menu(QCursor::pos()); }, QStringLiteral("Delete File")),
             (QStringList{"Add to Download List", "Delete File", "Mark as Done"}));
    QTRY_VERIFY(Dialog(media));
    QVERIFY(ClickDialog(media, QStringLiteral("Delete File")));
    // The menu looked at the normal file, yet its low variant "L" goes as well, even though it is
    // empty here.
    QVERIFY(!QFile::exists(file));
    QVERIFY(!QFile::exists(low.fileName()));
  }

  // Rich text from the server loads no local file but the course's images and opens only
  // web and mail links.
  void richText_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("unchanged");
    const QString data = env->Scratch() + QStringLiteral("/rt/data");
    // The column tells whether the html comes back identical. Where it does not, the test still
    // checks what Qt would load from the result, so a rewritten text that keeps a reference fails
    // too.
    QTest::newRow("course image") << QString("<img src='" + data + "/a.png'>x") << true;
    QTest::newRow("course image as file URL")
        << QString("<img src='file://" + data + "/a.png'>x") << true;
    // The path stands in plain words and names nothing to load, so it must not be touched. It is
    // the one case in which "etc" may remain in the result.
    QTest::newRow("plain text") << "no markup /etc/passwd" << true;
    QTest::newRow("web image") << "<img src='https://example.org/a.png'>" << true;
    QTest::newRow("absolute path elsewhere") << "<p>a<img src=\"/etc/hostname\">b</p>" << false;
    // The path begins with the data folder as a string but leaves it through "..", so comparing
    // the beginning without resolving the path would let it pass.
    QTest::newRow("climbing out of data")
        << QString("<img src='" + data + "/../../secret.png'>") << false;
    QTest::newRow("relative path") << "<img src='secret.png'>" << false;
    // The slashes are written as entities. The check has to see the value as Qt decodes it,
    // /etc/hostname.
    QTest::newRow("entity-encoded path") << "<img src='&#47;etc&#47;hostname'>" << false;
    QTest::newRow("resource") << "<img src=':/img/vid.svg'>" << false;
    QTest::newRow("background attribute")
        << "<table background='/etc/x.png'><tr><td>a</td></tr></table>" << false;
    QTest::newRow("style sheet link") << "<html><head><link rel='stylesheet' type='text/css' "
                                         "href='/etc/x.css'></head><body><p>a</p></body></html>"
                                      << false;
    QTest::newRow("background image in style")
        << "<table style=\"background-image: url('/etc/x.png')\"><tr><td>a</td></tr></table>"
        << false;
  }
  void richText() {
    QFETCH(QString, html);
    QFETCH(bool, unchanged);
    const QString data = env->Scratch() + QStringLiteral("/rt/data");
    // The folder need not exist for this: a reference is judged by its path.
    const QString safe = RichText::Safe(html, data);
    QCOMPARE(safe == html, unchanged);
    // What a label would load from the result.
    struct Doc : QTextDocument {
      // Records each resource the document asks for and returns nothing, so the test sees the
      // requests without touching the disk or the network.
      QStringList asked;
      QVariant loadResource(int, const QUrl& url) override {
        asked << url.toString();
        return {};
      }
    } doc;
    doc.setHtml(safe);
    // Images are asked for when the document is laid out, not when it is parsed. Setting a width
    // and asking for the size forces that layout.
    doc.setTextWidth(200);
    doc.size();
    for (const QString& a : doc.asked)
      QVERIFY2(a.startsWith("https:") || a.contains(data + "/a.png"), qPrintable(a));
    QVERIFY(!safe.contains(QStringLiteral("etc")) || unchanged);
  }

  // Server markup within its budget before anything lays it out: tables nested too deep
  // lose their markup but keep their words, a document of too many cells or characters is
  // cut, and what is cut or flattened says "(shortened)". What real courses hold passes as
  // it is.
  void budget_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("page");  // the text view's budget; else a label's
    QTest::addColumn<bool>("shortened");
    QTest::addColumn<QString>("kept");  // words that stay
    // The unclosed fragment puts a letter before the next level, so each nested table has some
    // text beside it.
    const char* table = "<table><tr><td>x";
    const char* untable = "</td></tr></table>";
    QTest::newRow("a description") << "<p>Learn <b>this</b> <a href='https://x.org'>here</a></p>"
                                      "<ul><li>one<li>two</ul><img src='/img/a.png'>"
                                   << false << false << "two";
    // Four levels must pass on a label and six on a page: the budgets are wide enough for what
    // real courses nest, and such markup comes back unchanged.
    QTest::newRow("tables 4 deep") << Nested(table, untable, 4) << false << false << "deep";
    QTest::newRow("tables 6 deep on a page")
        << Nested(table, untable, 6) << true << false << "deep";
    QTest::newRow("tables 30 deep") << Nested(table, untable, 30) << false << true << "deep";
    QTest::newRow("tables 30 deep, unclosed") << Nested(table, "", 30) << false << true << "deep";
    QTest::newRow("tables 60 deep on a page")
        << Nested(table, untable, 60) << true << true << "deep";
    // Attribute values hold ">" and even "<td>". A reader that ends a tag at the first ">" would
    // misjudge where tags begin and end.
    QTest::newRow("tables deep, quoted >")
        << Nested("<table title='a>b'><tr><td title=\"<td>\">x", untable, 20) << false << true
        << "deep";
    // Markup this reads otherwise than Qt does: what Qt builds from it is held to the budget.
    QTest::newRow("tables after a quote never closed")
        << "<p title=\"a>" + Nested(table, untable, 30) << false << false << "";
    QTest::newRow("tables inside a quoted value")
        << "<img src=\"" + Nested(table, untable, 30) + "\">" << false << false << "";
    QTest::newRow("tables behind a quote, fuzzed")
        << "<p>a<img src=\"/img/a.png\" widt\u06009></p><img src=<br/>:x></a.png\" w=8>" +
               Nested(table, "", 30)
        << false << true << "";
    QTest::newRow("lists 40 deep")
        << Nested("<ul><li>x", "</li></ul>", 40) << false << true << "deep";
    QTest::newRow("quotations 40 deep")
        << Nested("<blockquote>", "</blockquote>", 40) << false << true << "deep";
    // Tables in a comment build nothing, so they must not use up the budget and the text comes
    // back as it was.
    QTest::newRow("tables in a comment")
        << "<!--" + Nested(table, untable, 30) + "-->words" << false << false << "words";
    QTest::newRow("style sheet") << "<style>td > p {color: red}</style><p>words</p>" << false
                                 << false << "words";
    // 200 cells fit a label and the 400 of the next row do not, so the limit for labels lies
    // between them. On a page 5,000 cells fit and 400,000 do not.
    QTest::newRow("10 x 20 in a label") << Grid(10, 20) << false << false << "c";
    QTest::newRow("20 x 20 in a label") << Grid(20, 20) << false << true << "c";
    // The markup holds one cell element, but its spans make a grid of 1000 x 1000. A count of td
    // tags would see 1.
    QTest::newRow("one cell spanning a million")
        << "<table><tr><td colspan=1000 rowspan=1000>x</td></tr></table>after" << false << true
        << "";
    QTest::newRow("250 x 20 on a page") << Grid(250, 20) << true << false << "c";
    QTest::newRow("20,000 x 20 on a page") << Grid(20000, 20) << true << true << "c";
    QTest::newRow("words over a label's") << QString(30000, 'w') << false << true << "www";
    // Three characters are left before the limit when the first "&amp;" begins, and it needs five,
    // so the cut falls inside an entity. The test checks that no piece of "&amp" appears as words.
    QTest::newRow("words and an entity at the end")
        << QString(RichText::Label.chars - 3, 'w') + "&amp;&amp;" << false << true << "www";
  }
  void budget() {
    QFETCH(QString, html);
    QFETCH(bool, page);
    QFETCH(bool, shortened);
    QFETCH(QString, kept);
    const RichText::Budget& budget = page ? RichText::Page : RichText::Label;
    bool cut = false;
    // cut, the comparison with the input and the "(shortened)" note have to agree: either all
    // three say that something was changed or none does.
    const QString fitted = RichText::Fit(html, budget, &cut);
    QCOMPARE(cut, shortened);
    QCOMPARE(fitted == html, !shortened);
    QCOMPARE(fitted.contains(QStringLiteral("(shortened)")), shortened);
    const Shape shape = ShapeOf(fitted);
    // The limits are checked on the document Qt builds from the result, so they hold even where
    // the reading of the markup in Fit differs from Qt's.
    QVERIFY2(shape.depth <= budget.tableDepth, qPrintable(QString::number(shape.depth)));
    QVERIFY2(shape.cells <= budget.cells, qPrintable(QString::number(shape.cells)));
    // The result may exceed the character limit a little, for the note and for the markup that
    // closes what the cut left open.
    QVERIFY(fitted.size() <= budget.chars + 200);
    const QString words = QTextDocumentFragment::fromHtml(fitted).toPlainText();
    QVERIFY(words.contains(kept));
    QVERIFY(!words.contains(QStringLiteral("&amp")));
  }

  // A course row, an item and a text item laid out from hostile descriptions: within the
  // budget, whatever the library holds (an older version stored them whole).
  void hostileLayout_data() {
    QTest::addColumn<QString>("desc");
    QTest::newRow("30 nested tables") << Nested("<table><tr><td>x", "</td></tr></table>", 30);
    QTest::newRow("a table of 3,000 x 20") << Grid(3000, 20);
    QTest::newRow("a million words") << QString(1000000, 'w');
  }
  void hostileLayout() {
    QFETCH(QString, desc);
    // The row is built straight from the texts, past the check of a server's answer. This shows
    // that the limits also apply to what is already in the library.
    WCourse row(win.get(), Lid1, Cid1, QString(), AccessKey,
                QJsonObject{{"name", "Name"}, {"desc", desc}}, nullptr);
    row.resize(300, 100);
    // Asking for the height makes the label lay out its text, the step that unbounded markup would
    // make very slow.
    row.heightForWidth(300);
    auto* label = row.findChild<QLabel*>(QStringLiteral("desc"));
    QVERIFY(label);
    const Shape shape = ShapeOf(label->text());
    QVERIFY(shape.depth <= RichText::Label.tableDepth);
    QVERIFY(shape.cells <= RichText::Label.cells);
    // The allowance of 300 above the label's limit covers the note and the frame the row puts
    // around a description.
    QVERIFY(label->text().size() < RichText::Label.chars + 300);
    QVERIFY(label->text().contains(QStringLiteral("(shortened)")));
    // The same text goes through the path of the text view, which has its own, wider budget.
    const QString body = RichText::Body(desc, env->Scratch());
    QVERIFY(ShapeOf(body).depth <= RichText::Page.tableDepth);
    QVERIFY(ShapeOf(body).cells <= RichText::Page.cells);
  }

  // A course info too large to be real, stored by an older version, is not read: the list
  // shows the course without its texts, at once, and the library keeps what it holds.
  void storedHugeInfo() {
    const QByteArray before = Column("info", Cid1).toByteArray();
    // The description alone is one byte over the limit, so the JSON around it is over it by a
    // little more.
    const QByteArray huge =
        QJsonDocument(Info("Huge", QString(SyncAnswer::MaxInfoBytes + 1, 'w'), QString()))
            .toJson(QJsonDocument::Compact);
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE courses SET info = ? WHERE cid = ?"));
    q.addBindValue(QString::fromUtf8(huge));
    q.addBindValue(Cid1);
    QVERIFY(q.exec());
    win->side->Home();
    WCourse* row = Row(Cid1);
    QVERIFY(row);
    // Name and description are both gone, as the info is skipped as a whole. The row itself
    // exists, so the course can still be opened and its description fetched anew.
    QVERIFY(row->name.isEmpty());
    QVERIFY(row->desc.isEmpty());
    QVERIFY(Row(Cid2));
    // Showing the list must not write back the emptied info: the stored length is that of the huge
    // text.
    QCOMPARE(Column("info", Cid1).toByteArray().size(), huge.size());
    // The prepared statement is used again with new values. The old info goes back because the
    // next test's init shows the list before it resets the library.
    q.addBindValue(QString::fromUtf8(before));
    q.addBindValue(Cid1);
    QVERIFY(q.exec());
  }

  // Markup that names a file outside the course's data folder, here a FIFO whose writer
  // waits for a reader: the course list and the course pane are built without opening it
  // (opening it would wake the writer, and freeze the window when no writer waits), and no
  // label keeps the reference.
  void hostileText_data() {
    // %1 is replaced by the path of the FIFO. hostileDirection uses the same rows and does its own
    // replacement.
    QTest::addColumn<QString>("markup");  // %1: the FIFO's path
    // Names are plain text: the markup goes into the course's, segment's and items' names
    // (and so their tooltips) instead of the descriptions.
    QTest::addColumn<bool>("names");
    QTest::newRow("image") << "<p>a<img src='%1'>b</p>" << false;
    QTest::newRow("image as file URL") << "<p>a<img src='file://%1'>b</p>" << false;
    QTest::newRow("style sheet link")
        << "<html><head><link rel='stylesheet' type='text/css' href='%1'></head>"
           "<body><p>a</p></body></html>"
        << false;
    QTest::newRow("imported style sheet") << "<style>@import url(%1);</style><p>a</p>" << false;
    QTest::newRow("table background")
        << "<table background='%1'><tr><td>a</td></tr></table>" << false;
    QTest::newRow("image in names") << "<img src=%1>" << true;
    QTest::newRow("table background in names")
        << "<table background='%1'><tr><td>a</td></tr></table>" << true;
  }
  void hostileText() {
    QFETCH(QString, markup);
    QFETCH(bool, names);
    const QString fifo = env->Scratch() + QStringLiteral("/fifo");
    // A FIFO tells more than a file could: its writer waits until someone opens it for reading, so
    // even an opening without a read is counted. It is held by a pointer so that it can be ended
    // before the final checks.
    auto watch = std::make_unique<Fifo>(fifo);
    QVERIFY(watch->Made());
    const QString hostile = markup.arg(fifo);
    const QString desc = names ? QStringLiteral("Plain") : hostile;
    // With names set, the markup goes into the names and the descriptions are plain, otherwise the
    // reverse. Each row thus tests one of the two ways text takes to the screen.
    const auto name = [&](const char* plain) { return names ? hostile : QString(plain); };
    const QJsonArray data{
        QJsonObject{{"type", "seg"}, {"stat", 1}, {"name", name("Intro")}, {"desc", desc}},
        QJsonObject{{"type", "vid"},
                    {"stat", 1},
                    {"name", name("Intro Video")},
                    {"desc", desc},
                    {"_id", MediaId},
                    {"time", 65000},
                    {"size", QJsonArray{1000, 0}},
                    {"cdn", QJsonArray{1, 0}}},
        QJsonObject{
            {"type", "txt"}, {"stat", 1}, {"name", name("Notes")}, {"desc", desc}, {"text", desc}}};
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE courses SET info = ?, data = ? WHERE cid = ?"));
    q.addBindValue(QString::fromUtf8(
        QJsonDocument(Info(name("Hostile"), desc, QString())).toJson(QJsonDocument::Compact)));
    q.addBindValue(QJsonDocument(data).toJson(QJsonDocument::Compact));
    q.addBindValue(Cid1);
    QVERIFY(q.exec());
    // Nothing answers on this port, so the opening falls back to the library, where the texts
    // under test are. The list has shown them by then from the same rows.
    qputenv("TOVIMAR_COURSE_HOST", "127.0.0.1:9");  // offline: the stored description

    win->side->Home();
    QVERIFY(Row(Cid1));
    Open(Cid1);
    QVERIFY(win->session->courseOpen());
    QVERIFY(pane->isVisible());
    QCOMPARE(Describe(pane), name("Intro") + QStringLiteral("[1 2]"));
    // Every description shown and laid out, every tooltip shown.
    for (WContent* c : Items<WContent>(pane)) c->Mark(true);
    QApplication::processEvents();
    // Tooltips get their own pass, since Qt treats a tooltip that looks like markup as rich text.
    // Hidden labels are skipped, so this runs once with the course pane shown and once with the
    // list.
    const auto tips = [&] {
      for (QLabel* label : win->side->findChildren<QLabel*>())
        if (!label->toolTip().isEmpty() && label->isVisible()) {
          QToolTip::showText(label->mapToGlobal(QPoint()), label->toolTip(), label);
          QApplication::processEvents();
        }
      QToolTip::hideText();
    };
    tips();
    for (WContent* c : Items<WContent>(pane)) c->Mark(false);
    Home();
    QVERIFY(Row(Cid1)->isVisible());
    tips();

    QStringList kept;
    // A label with the format PlainText may hold the path, as it shows the characters and loads
    // nothing. In another format the mere presence of the path counts against it.
    for (QLabel* label : win->side->findChildren<QLabel*>())
      if (label->text().contains(QStringLiteral("fifo")) && label->textFormat() != Qt::PlainText)
        kept << label->text();
    for (WContent* c : Items<WContent>(pane))
      if (auto* t = qobject_cast<WText*>(c); t && t->text.contains(QStringLiteral("fifo")))
        kept << t->text;
    // The next start builds its rows from a harmless library.
    ResetLibrary();
    win->side->Home();
    // Both results are collected first and the library is put back to harmless texts before the
    // comparisons, since a failing comparison ends the function.
    const int opened = watch->Opened();
    watch.reset();
    QCOMPARE(opened, 0);
    QVERIFY2(kept.isEmpty(), qPrintable(kept.join('\n')));
  }

  // The direction of a server's rich text (the exam view asks it of names, questions and
  // options as they come) is read from its words: nothing the markup names is opened.
  void hostileDirection_data() { hostileText_data(); }
  void hostileDirection() {
    QFETCH(QString, markup);
    Fifo fifo(env->Scratch() + QStringLiteral("/fifo"));
    QVERIFY(fifo.Made());
    const QString html = markup.arg(env->Scratch() + QStringLiteral("/fifo"));
    // Each call passes the opposite direction as the default, so a correct result can only have
    // come from the words. The Arabic letter stands before the markup under test, the Latin one
    // behind it.
    QCOMPARE(RichText::Direction(QStringLiteral("<p>\u0633</p>") + html, Qt::LeftToRight),
             Qt::RightToLeft);
    // "a" (the names' rows have no words of their own)
    QCOMPARE(RichText::Direction(html + QStringLiteral("<p>a</p>"), Qt::RightToLeft),
             Qt::LeftToRight);
    QCOMPARE(fifo.Opened(), 0);
  }

  void links_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    // Only the scheme decides: web and mail links are handed to the desktop, the others are
    // dropped, even though the test's handlers would also accept a file link.
    QTest::newRow("https") << "https://example.org/a" << true;
    QTest::newRow("mailto") << "mailto:help@example.org" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("relative") << "notes.html" << false;
  }
  void links() {
    QFETCH(QString, link);
    QFETCH(bool, opened);
    Build({QJsonObject{
        {"type", "txt"}, {"stat", 1}, {"desc", QString("<a href='" + link + "'>here</a>")}}});
    QLabel* label = Numbered(pane, 1)->descLabel;
    // With this property on, Qt would open links by itself and the choice of schemes would be
    // bypassed. The signal is emitted directly, as a click on the link would do.
    QVERIFY(!label->openExternalLinks());
    emit label->linkActivated(link);
    QCOMPARE(urls.urls.size(), opened ? 1 : 0);
  }

  // The course list.

  void rows() {
    QCOMPARE(win->side->courses->content->findChildren<WCourse*>().size(), 4);
    WCourse* two = Row(Cid2);
    // The search name is in lower case, while the tooltip below keeps the name as it is in the
    // library.
    QCOMPARE(two->searchName, QStringLiteral("stored c2"));
    QCOMPARE(two->path, CourseDir(Cid2));
    QCOMPARE(two->access, AccessKey);
    QCOMPARE(two->lid, Lid1);
    QCOMPARE(two->objectName(), QStringLiteral("course"));
    QCOMPARE(two->nameLabel->toolTip(), QStringLiteral("Stored c2"));  // as the course names it
    // The visible text starts with U+200E, the left-to-right mark. It has no width, but
    // comparisons with the shown text have to include it.
    QCOMPARE(two->nameLabel->text(), QChar(0x200E) + QStringLiteral("Stored c2"));
    // Opened courses come first, the last opened on top; a course without "desc" still
    // has its description label.
    Open(Cid3);
    Home();
    Open(Cid2);
    Home();
    const QList<WCourse*> order = win->side->courses->content->findChildren<WCourse*>();
    QVBoxLayout* box = static_cast<QVBoxLayout*>(win->side->courses->content->layout());
    QCOMPARE(static_cast<WCourse*>(box->itemAt(0)->widget())->cid, Cid2);
    QCOMPARE(static_cast<WCourse*>(box->itemAt(1)->widget())->cid, Cid3);
    QCOMPARE(order.size(), 4);
    // The server's description of course 2 has no "desc" and has replaced the stored one by now,
    // so this row is built without any description text.
    auto* desc = Row(Cid2)->findChild<QLabel*>(QStringLiteral("desc"));
    QVERIFY(desc);
    QCOMPARE(desc->textInteractionFlags(), Qt::NoTextInteraction);
  }

  // The list reads every course at once and makes its rows in parts: what fills the pane
  // at once, the rest from the event loop. Rows made later follow the search and the order,
  // and rows made in a batch are never laid out squeezed into the list's old height.
  void listInParts() {
    constexpr int Many = 60;
    QSqlQuery q;
    q.prepare(
        QStringLiteral("INSERT INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < Many; ++i) {
      q.addBindValue(Lid1);
      // Eleven equal bytes and a counter make 60 different ids of the proper 12 bytes.
      q.addBindValue(QByteArray(QByteArray(11, 'm') + char(i)));
      q.addBindValue(QStringLiteral("{\"name\":\"Many %1\",\"desc\":\"<p>Row %1 of a long "
                                    "list, with words enough to wrap the line once</p>\"}")
                         .arg(i));
      q.addBindValue(CourseDir(Cid1));
      // The counter is also the time of the last opening, so the row added last comes first in the
      // list. The library's own four courses have no such time and come after all of these.
      q.addBindValue(i);
      QVERIFY(q.exec());
    }
    win->side->Home();
    SCourses* list = win->side->courses;
    // Fewer rows than courses, but not none: enough for the visible part are made at once. The
    // search below therefore runs while most rows do not exist yet.
    const int first = list->content->findChildren<WCourse*>().size();
    QVERIFY2(first > 0 && first < Many, qPrintable(QString::number(first)));
    list->Search(QStringLiteral("many 5"));
    // Makes the remaining rows now instead of waiting for the event loop, so the checks after it
    // see the complete list.
    list->Finish();
    list->content->layout()->activate();  // what the event loop does next
    QStringList shown;
    QLayout* box = list->content->layout();
    QCOMPARE(box->count(), Many + 4 + 1);  // the library's four courses and the stretch
    for (int i = 0; i < Many; ++i) {
      auto* row = qobject_cast<WCourse*>(box->itemAt(i)->widget());
      QVERIFY(row);
      // The row at place 0 is "many 59" and the one at place 59 is "many 0", hidden rows included,
      // as they keep their places in the layout.
      QCOMPARE(row->searchName, QStringLiteral("many %1").arg(Many - 1 - i));  // last first
      if (row->isHidden()) continue;
      shown << row->searchName;
      // A row lower than its text needs would be cut off. The names are long enough in their
      // descriptions to wrap, so the height depends on the width.
      QVERIFY2(row->height() >= row->heightForWidth(row->width()), qPrintable(row->searchName));
    }
    // "many 5" is matched anywhere in the name, so it finds 50 to 59 and 5 itself: eleven of the
    // sixty.
    QCOMPARE(shown.join(','), QStringLiteral("many 59,many 58,many 57,many 56,many 55,many 54,"
                                             "many 53,many 52,many 51,many 50,many 5"));
  }

  // A description that is one paragraph shows its words without the paragraph (which would
  // stand under an empty line after the direction mark); anything else as it is.
  void rowDescription_data() {
    // The paragraph tags go only if one paragraph makes up the whole text, blanks around it aside.
    // Text after it or a second paragraph keeps both as they are, as does a "pre", whose name also
    // begins with p.
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one paragraph") << "<p>A short course.</p>"
                                   << "A short course.";
    QTest::newRow("attributes, capitals, spaces")
        << "  <P style='color: red'>Text <b>bold</b></P>\n"
        << "Text <b>bold</b>";
    QTest::newRow("two paragraphs") << "<p>a</p><p>b</p>"
                                    << "<p>a</p><p>b</p>";
    QTest::newRow("a paragraph and more") << "<p>a</p>b"
                                          << "<p>a</p>b";
    QTest::newRow("pre") << "<pre>x</pre>"
                         << "<pre>x</pre>";
    QTest::newRow("plain words") << "old"
                                 << "old";
  }
  void rowDescription() {
    QFETCH(QString, desc);
    QFETCH(QString, shown);
    WCourse row(win.get(), Lid1, Cid1, QString(), AccessKey,
                QJsonObject{{"name", "Name"}, {"desc", desc}}, nullptr);
    auto* label = row.findChild<QLabel*>(QStringLiteral("desc"));
    QVERIFY(label);
    // The direction mark stands directly before the words. Before a paragraph tag it would form a
    // line of its own.
    QCOMPARE(label->text(), "<div style='line-height: 1.1;'>\u200E" + shown + "</div>");
  }

  void listSearch() {
    SCourses* list = win->side->courses;
    // "c3" is part of the name "stored c3" only. The next query matches through the descriptions,
    // which are "old" in each row.
    list->Search(QStringLiteral("c3"));
    for (WCourse* r : list->content->findChildren<WCourse*>())
      QCOMPARE(r->isHidden(), r->cid != Cid3);
    list->Search(QStringLiteral("old"));  // every description
    for (WCourse* r : list->content->findChildren<WCourse*>()) QVERIFY(!r->isHidden());
    // Search takes the query as it is and compares it with lower-case names, so the caller must
    // lower it first. With a capital it finds nothing.
    list->Search(QStringLiteral("Stored"));  // the query is lower case; names are too
    for (WCourse* r : list->content->findChildren<WCourse*>()) QVERIFY(r->isHidden());
  }

  void rowMenu() {
    // The support and download addresses are built from this setting, and the expected links below
    // begin with it.
    domain = QStringLiteral("help.example.org/en");
    WCourse* row = Row(Cid1);
    const QStringList all{"Course Support Page",     "Download Page", "Show Storage Location",
                          "Change Storage Location", "Delete Files",  "Delete Course",
                          "Reset Progress"};  // the course was opened: it has progress
    QCOMPARE(MenuEntries([&] { QTest::mouseClick(row, Qt::RightButton); }), all);
    // The ids are put into the address as hex: licence and course for the support page. The
    // download page has licence and access key in its path and the course behind "#".
    MenuEntries([&] { row->Menu(QCursor::pos()); }, QStringLiteral("Course Support Page"));
    MenuEntries([&] { row->Menu(QCursor::pos()); }, QStringLiteral("Download Page"));
    // A folder name with characters that mean something in a URL.
    row->path = env->Scratch() + QStringLiteral("/odd #1 ?x%20");
    MenuEntries([&] { row->Menu(QCursor::pos()); }, QStringLiteral("Show Storage Location"));
    QCOMPARE(urls.urls.size(), 3);
    QCOMPARE(urls.urls[0].toString(),
             QStringLiteral("https://help.example.org/en/"
                            "a1a2a3a4a5a6a7a8a9aaabac/c1c1c1c1c1c1c1c1c1c1c1c1"));
    QCOMPARE(urls.urls[1].toString(),
             QStringLiteral("https://help.example.org/en/a1a2a3a4a5a6a7a8a9aaabac/"
                            "00112233445566778899aabbccddeeff/#c1c1c1c1c1c1c1c1c1c1c1c1"));
    QCOMPARE(urls.urls[2].toLocalFile(), row->path);
    // A disabled row ignores clicks.
    row->setEnabled(false);
    // Sent straight to the row, as for the disabled media item. Neither a session nor a request to
    // the server may result.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(row, &release);
    QVERIFY(!win->session->courseOpen());
    QVERIFY(server->Requests().isEmpty());
  }

  void changeLocation_data() {
    QTest::addColumn<bool>("choose");
    QTest::newRow("cancelled") << false;
    QTest::newRow("chosen") << true;
  }
  void changeLocation() {
    QFETCH(bool, choose);
    // The folder has to exist, or the file dialog would not accept it.
    const QString target = env->Scratch() + QStringLiteral("/elsewhere");
    QDir().mkpath(target);
    WCourse* row = Row(Cid1);
    int shown = 0;
    QTimer poll;
    // ChangeLocation blocks while its dialog is open, so the dialog is answered from this timer.
    connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      auto* files = qobject_cast<QFileDialog*>(dialog);
      // Anything but the chooser itself, or the chooser a second time, is dismissed.
      if (!files || ++shown > 1 || !choose) return dialog->reject();
      // The chooser is pointed at the target and its name field emptied, so that accepting takes
      // the folder itself and not an entry within it.
      files->setDirectory(target);
      if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
      dialog->accept();
    });
    poll.start(50);
    row->ChangeLocation();
    const QString expected = choose ? target : CourseDir(Cid1);
    // The row and the library must agree. After a cancelled choice both still hold the old folder.
    QCOMPARE(QDir(row->path).absolutePath(), QDir(expected).absolutePath());
    QCOMPARE(QDir(Column("path", Cid1).toString()).absolutePath(), QDir(expected).absolutePath());
  }

  void deleteFiles_data() {
    // The course's folder is the one place where files are removed. A home or standard folder, a
    // relative or empty path and the root are refused even after the dialog was confirmed.
    QTest::addColumn<QString>("folder");  // "course", "home", "relative", "root", "documents"
    QTest::addColumn<bool>("removed");
    QTest::newRow("course folder") << "course" << true;
    QTest::newRow("home folder") << "home" << false;
    QTest::newRow("standard location") << "documents" << false;
    QTest::newRow("relative") << "relative" << false;
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("root") << "root" << false;
  }
  void deleteFiles() {
    QFETCH(QString, folder);
    QFETCH(bool, removed);
    QString path = CourseDir(Cid1);
    if (folder == "home") path = QDir::homePath();
    if (folder == "documents")
      path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder == "relative") path = QStringLiteral("courses/x");
    if (folder == "empty") path.clear();
    if (folder == "root") path = QStringLiteral("/");
    // The two media files carry the course's kind of name, 24 lower-case hex digits with or
    // without "L". The same pattern in capitals is among the foreign files and has to survive.
    const QStringList own{MediaId + ".qorv", MediaId + "L.qorv"};
    // These are named by the course: one.png by its info, the other two by the entry's "img" and
    // "subs". data/mine.png lies in the same folder but is named nowhere, so it stays.
    const QStringList images{"data/one.png", "data/v.png", "data/v.en.vtt"};
    const QStringList foreign{"notes.txt", "ABCDEF0123456789ABCDEF01.qorv", "data/mine.png"};
    // Files are laid out only where the test may write. For the other three paths it checks the
    // dialog and stops. The home folder is the test's own, as main sets HOME.
    const bool write = folder == "course" || folder == "home" || folder == "documents";
    if (write) {
      QDir().mkpath(path + "/data");
      for (const QString& f : own + images + foreign) {
        QFile file(path + '/' + f);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
      }
    }
    // A caption file is the course's own like an image; one named with a path is not.
    const QJsonArray subs{QJsonObject{{"lang", "en"}, {"file", "v.en.vtt"}},
                          QJsonObject{{"lang", "de"}, {"file", "../notes.txt"}}};
    QJsonArray data{QJsonObject{{"type", "vid"}, {"img", "v.png"}, {"subs", subs}},
                    QJsonObject{{"type", "txt"}, {"imgs", QJsonArray{"../notes.txt"}}}};
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE courses SET path = ?, info = ?, data = ? WHERE cid = ?"));
    q.addBindValue(path);
    q.addBindValue(QStringLiteral("{\"name\":\"Course ONE\",\"img\":\"one.png\"}"));
    q.addBindValue(QJsonDocument(data).toJson(QJsonDocument::Compact));
    q.addBindValue(Cid1);
    QVERIFY(q.exec());
    win->side->Home();
    WCourse* row = Row(Cid1);
    MenuEntries([&] { row->Menu(QCursor::pos()); }, QStringLiteral("Delete Files"));
    QString message;
    QTRY_VERIFY(Dialog(row, QStringLiteral("Delete Files"), &message));
    QVERIFY(ClickDialog(row, QStringLiteral("Delete Files"), &message));
    QVERIFY(message.contains(QStringLiteral("Course ONE")));
    if (!write) return;
    // For the refused folders this checks the reverse: the course's own files are still there as
    // well.
    for (const QString& f : own + images) QCOMPARE(QFile::exists(path + '/' + f), !removed);
    for (const QString& f : foreign) {
      QVERIFY2(QFile::exists(path + '/' + f), qPrintable(f));
      QFile::remove(path + '/' + f);
    }
    // Where nothing was removed, the test takes its files away itself. rmdir removes the data
    // folder only if it is empty.
    if (folder != "course") {
      for (const QString& f : own + images) QFile::remove(path + '/' + f);
      QDir(path).rmdir("data");
    }
    // Emptied by its own files only, the course folder goes.
    QDir().mkpath(CourseDir(Cid1) + "/data");
    for (const QString& f : own + images) {
      QFile file(CourseDir(Cid1) + '/' + f);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Five files: two media files, the image from the info, and the image and the caption file
    // from the entry. The second caption name and the text's image lead out of the folder and are
    // not counted.
    QCOMPARE(CourseFiles::Remove(CourseDir(Cid1), QJsonObject{{"img", "one.png"}}, data), 5);
    QVERIFY(!QDir(CourseDir(Cid1)).exists());
    QCOMPARE(Column("cid", Cid1).toByteArray(), Cid1);  // the course stays
  }

  void deleteCourse() {
    WCourse* row = Row(Cid2);
    // Goes through the dialog twice, first cancelled and then confirmed, so the row must outlive
    // the first.
    MenuEntries([&] { row->Menu(QCursor::pos()); }, QStringLiteral("Delete Course"));
    QString message;
    QTRY_VERIFY(Dialog(row, QStringLiteral("Cancel"), &message));
    QVERIFY(ClickDialog(row, QStringLiteral("Cancel"), &message));
    QVERIFY(message.contains(QStringLiteral("Stored c2")));
    QVERIFY(Row(Cid2));
    MenuEntries([&] { Row(Cid2)->Menu(QCursor::pos()); }, QStringLiteral("Delete Course"));
    QTRY_VERIFY(Dialog(Row(Cid2), QStringLiteral("Delete Course")));
    QVERIFY(ClickDialog(Row(Cid2), QStringLiteral("Delete Course")));
    // The row goes after the click has been handled, hence the wait. From here on a pointer to it
    // would dangle, so the test asks Row anew.
    QTRY_VERIFY(!Row(Cid2));
    QCOMPARE(win->side->courses->content->findChildren<WCourse*>().size(), 3);
    QCOMPARE(Column("cid", Cid2).toString(), QStringLiteral("(none)"));
  }

  // Opening a course.

  void num2Buf_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("bytes");
    // The most significant byte comes first and negative numbers are in two's complement: 256 ends
    // in 01 00, and -1 is eight bytes of ff.
    QTest::newRow("0") << qint64(0) << QByteArray::fromHex("0000000000000000");
    QTest::newRow("256") << qint64(256) << QByteArray::fromHex("0000000000000100");
    QTest::newRow("-1") << qint64(-1) << QByteArray::fromHex("ffffffffffffffff");
    QTest::newRow("largest") << std::numeric_limits<qint64>::max()
                             << QByteArray::fromHex("7fffffffffffffff");
  }
  void num2Buf() {
    QFETCH(qint64, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Win::Num2Buf<long long>(value).toHex(), bytes.toHex());
  }

  void firstOpening() {
    // The library holds neither entries nor a stamp for this course yet, so the opening has to
    // fetch everything.
    Open(Cid1);
    QVERIFY(win->session->courseOpen());
    QVERIFY(pane->isVisible());
    QVERIFY(win->side->courses->isHidden());
    QCOMPARE(pane->title->text(), QStringLiteral("Course One"));
    QCOMPARE(Describe(pane), QStringLiteral("Intro[1 2]"));
    // Passed exams come from the server's user data.
    QVERIFY(qobject_cast<WExam*>(Numbered(pane, 2))->passed);
    const QList<QByteArray> posted = Posted();
    QCOMPARE(posted.size(), 1);
    // The request has 34 bytes: two leading bytes, 12 for the licence, 12 for the course and 8 for
    // the stamp. The stamp is zero because the library's is NULL.
    QCOMPARE(posted[0].toHex(),
             QByteArray(QByteArray("\x0b\x02") + Lid1 + Cid1 + QByteArray(8, 0)).toHex());
    QCOMPARE(Column("sync", Cid1).toLongLong(), 256);
    QCOMPARE(QJsonDocument::fromJson(Column("data", Cid1).toByteArray()).array(), Data1());
    QCOMPARE(QJsonDocument::fromJson(Column("info", Cid1).toByteArray()).object(),
             Info("Course One", "<p>First</p>", "one.png"));
    QVERIFY(Column("last", Cid1).toLongLong() > 0);
    QSqlQuery l;
    l.prepare(QStringLiteral("SELECT user, info FROM licenses WHERE lid = ?"));
    l.addBindValue(Lid1);
    QVERIFY(l.exec() && l.next());
    // Compared as bytes, so the user data has to be stored as compact JSON.
    QCOMPARE(l.value(0).toByteArray(), QByteArray("{\"exams\":[\"") + ExamId.toLatin1() + "\"]}");
    QCOMPARE(l.value(1).toString(), QStringLiteral("{\"name\":\"Licence One\"}"));
    QCOMPARE(win->session->userData().value("exams").toArray(), QJsonArray{ExamId});
    QCOMPARE(win->session->dir().absolutePath(), QDir(CourseDir(Cid1)).absolutePath());
    QVERIFY(QDir(CourseDir(Cid1) + "/data").exists());
    QCOMPARE(win->session->lid(), Lid1);
    QCOMPARE(win->session->cid(), Cid1);
    // The course image arrives in the data folder.
    QCOMPARE(win->view->courseImage, QStringLiteral("one.png"));
    // The image is fetched after the opening has ended, which is why its name is known at once but
    // its colour is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(Picture(), QColor(Qt::red), 30000);
    QVERIFY(QFile::exists(CourseDir(Cid1) + "/data/one.png"));

    // The second opening sends the stamp and gets no description: nothing changes.
    const QString before = RowText(Lid1, Cid1);
    Home();
    QVERIFY(server->ClearRequests());
    Open(Cid1);
    // The stamp 256 now goes out as 00 00 00 00 00 00 01 00. The server holds the same and sends
    // no description, so the pane is built from the library.
    QCOMPARE(Posted().value(0).toHex(), QByteArray(QByteArray("\x0b\x02") + Lid1 + Cid1 +
                                                   QByteArray::fromHex("0000000000000100"))
                                            .toHex());
    QCOMPARE(RowText(Lid1, Cid1), before);
    QCOMPARE(Describe(pane), QStringLiteral("Intro[1 2]"));
    // Opening another course while one is open does nothing.
    win->Course(Lid1, Cid2, false);
    QCOMPARE(win->session->cid(), Cid1);
  }

  // Stamps at or above 0x80... are negative: the reference server never sends them, so the
  // canned server answers those rows.
  void stamps_data() {
    QTest::addColumn<QByteArray>("cid");
    QTest::addColumn<QByteArray>("lid");
    // An empty value means that the reference server answers. That is the case for the last row,
    // whose licence has no info on the server and so keeps "stored".
    QTest::addColumn<QByteArray>("sec");  // hexadecimal stamp of a canned answer, or empty
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QString>("licenceInfo");
    QTest::newRow("80 00 ... stores 0") << Cid2 << Lid1 << QByteArray("8000000000000000")
                                        << qint64(0) << "{\"name\":\"Licence One\"}";
    QTest::newRow("ff ff ... stores 0") << Cid3 << Lid1 << QByteArray("ffffffffffffffff")
                                        << qint64(0) << "{\"name\":\"Licence One\"}";
    QTest::newRow("no licence info: kept")
        << Cid4 << Lid2 << QByteArray() << qint64(5) << "{\"name\":\"stored\"}";
  }
  void stamps() {
    QFETCH(QByteArray, cid);
    QFETCH(QByteArray, lid);
    QFETCH(QByteArray, sec);
    QFETCH(qint64, stored);
    QFETCH(QString, licenceInfo);
    Canned canned;
    // The stamp's eight bytes go as Base64 into an otherwise complete answer, so the stamp is the
    // only unusual thing about it.
    if (!sec.isEmpty()) {
      const QJsonObject crs{{"info", Info("Canned", QString(), QString())}, {"data", QJsonArray()}};
      canned.body =
          QJsonDocument(
              QJsonObject{{"sec", QString::fromLatin1(QByteArray::fromHex(sec).toBase64())},
                          {"crs", crs},
                          {"lcn", QJsonObject{{"info", QJsonObject{{"name", "Licence One"}}},
                                              {"data", QJsonObject()}}}})
              .toJson(QJsonDocument::Compact);
      QVERIFY(canned.listen(QHostAddress::LocalHost));
      qputenv("TOVIMAR_COURSE_HOST", "127.0.0.1:" + QByteArray::number(canned.serverPort()));
    }
    Open(cid);
    QVERIFY(win->session->courseOpen());
    if (!sec.isEmpty()) QCOMPARE(canned.posted.size(), 1);
    QCOMPARE(Column("sync", cid).toLongLong(), stored);
    // toLongLong gives 0 for NULL too, so the comparison above cannot tell a stored 0 from a stamp
    // that was not written.
    QVERIFY(!Column("sync", cid).isNull());
    QSqlQuery l;
    l.prepare(QStringLiteral("SELECT info FROM licenses WHERE lid = ?"));
    l.addBindValue(lid);
    QVERIFY(l.exec() && l.next());
    QCOMPARE(l.value(0).toString(), licenceInfo);
  }

  // A stored course against the course server's statuses: a server that cannot answer now
  // (redirects and portals, time-outs, too many requests, server faults) opens the course
  // from the library with the network notice naming the status; a refusal (the other 4xx,
  // and 550 for a build no longer served) ends the opening with its own message.
  void failures_data() {
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QString>("host");  // empty: the reference server
    // The code of the error overlay. 18 is the network notice, under which the course opens from
    // the library; a refusal shows the status itself as its code.
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("named");  // the number the network notice names
    auto status = [](int s) -> QByteArray {
      return QByteArray(R"([{"host":"course","status":)") + QByteArray::number(s) + "}]";
    };
    // For these the notice names the status, so code and named differ: 503 gives the code 18 and
    // the number 503.
    for (const int s : {302, 307, 408, 429, 500, 502, 503, 504, 599})
      QTest::newRow(qPrintable(QString::number(s))) << status(s) << "" << 18 << true << s;
    // With a body that would change the course, were it taken for an answer.
    const QJsonObject answer{{"sec", "AAAAAAAAAQA="},
                             {"crs", QJsonObject{{"info", QJsonObject()}, {"data", QJsonArray()}}},
                             {"lcn", QJsonObject{{"data", QJsonObject()}}}};
    const QJsonObject portal{
        {"host", "course"},
        {"status", 511},
        {"body", QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))}};
    // The body is a complete answer with empty entries. If it were used, the course would lose its
    // data and the comparison with the row from before would fail.
    QTest::newRow("511 with a body")
        << QJsonDocument(QJsonArray{portal}).toJson(QJsonDocument::Compact) << "" << 18 << true
        << 511;
    for (const int s : {400, 401, 403, 404, 410, 550})
      QTest::newRow(qPrintable(QString::number(s))) << status(s) << "" << s << false << 0;
    // Without an answer there is no status, so the notice names Qt's error number for the refused
    // connection.
    QTest::newRow("no network") << QByteArray("[]") << "127.0.0.1:9" << 18 << true
                                << int(QNetworkReply::ConnectionRefusedError);
  }
  void failures() {
    QFETCH(QByteArray, faults);
    QFETCH(QString, host);
    QFETCH(int, code);
    QFETCH(bool, open);
    QFETCH(int, named);
    // Course 1 once synchronised, so that offline it opens from the library.
    Open(Cid1);
    Home();
    const QString before = RowText(Lid1, Cid1);
    // Faults and host are changed between the openings. init puts both back for the next test.
    QVERIFY(server->SetFaults(faults));
    if (!host.isEmpty()) qputenv("TOVIMAR_COURSE_HOST", host.toLatin1());
    Open(Cid1);
    QCOMPARE(Shown(), code);
    if (code == 18) {
      QCOMPARE(win->view->error->anchor, QStringLiteral("errors#net%1").arg(named));
      QVERIFY(win->view->error->message->text().contains(QString::number(named)));
    }
    QCOMPARE(win->session->courseOpen(), open);
    QCOMPARE(pane->isVisible(), open);
    QCOMPARE(win->side->courses->isVisible(), !open);
    QVERIFY(win->side->isEnabled());
    if (open) QCOMPARE(Describe(pane), QStringLiteral("Intro[1 2]"));
    // The library is untouched apart from the last opening.
    QSqlQuery().exec(QStringLiteral("UPDATE courses SET last = NULL"));
    QString after = RowText(Lid1, Cid1);
    QCOMPARE(after, before);
    // A failed attempt can be retried at once; the offline course stays open.
    server->Export(Publisher);
    QVERIFY(server->SetFaults("[]"));
    // Called directly, since after an offline opening the list is hidden and there is no row to
    // click. The course may be open already or not; at the end it has to be open.
    win->Course(Lid1, Cid1, false);
    QTRY_VERIFY_WITH_TIMEOUT(win->side->isEnabled() && win->session->courseOpen(), 30000);
  }

  // A course whose folder is not a place on disk is not opened, as the working folder would
  // become its folder: a message tells how to give it one, the server is not asked and
  // nothing is made on disk.
  void folderNotOnDisk_data() {
    QTest::addColumn<QString>("path");
    // With an empty or relative path, files would end up under the process's working folder. The
    // two rows are the two ways to get there.
    QTest::newRow("empty") << "";
    QTest::newRow("relative") << "courses/c1";
  }
  void folderNotOnDisk() {
    QFETCH(QString, path);
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE courses SET path = ? WHERE cid = ?"));
    q.addBindValue(path);
    q.addBindValue(Cid1);
    QVERIFY(q.exec());
    win->side->Home();
    const QString work = env->Scratch() + QStringLiteral("/work");
    QDir().mkpath(work);
    const QString before = QDir::currentPath();
    // The working folder is changed to an empty one for the opening, so a folder or file made by
    // mistake is found there by the listing at the end.
    QVERIFY(QDir::setCurrent(work));
    Open(Cid1);
    // Put back before the first check, as a failing check leaves the function and the later tests
    // would otherwise run in that folder.
    QDir::setCurrent(before);
    QVERIFY(win->view->error->isVisible());
    QCOMPARE(win->view->error->message->text(),
             QStringLiteral("This course has no storage folder on this computer. Choose one with "
                            "Change Storage Location in the course's menu, then open the course "
                            "again."));
    QVERIFY(!win->session->courseOpen());
    QVERIFY(win->side->courses->isVisible());
    QVERIFY(win->side->course->isHidden());
    QVERIFY(Posted().isEmpty());
    QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }

  // Answers the reference server never sends; the canned server stands in for it.
  void malformed_data() {
    QTest::addColumn<QByteArray>("body");
    // Three results are judged separately. An answer that is no JSON object counts as no answer
    // and brings the notice. An object with a bad part brings no notice, and its other parts are
    // still used.
    QTest::addColumn<bool>("notice");      // the offline notice, library untouched
    QTest::addColumn<bool>("courseKept");  // info, data and sync unchanged
    QTest::addColumn<bool>("userKept");
    // The stamp course 1 already has. Where the description is refused, the library must still
    // hold 256 afterwards.
    const QByteArray sec256 = QByteArray::fromHex("0000000000000100").toBase64();
    // A stamp the library does not hold yet: a refused description must not store it.
    const QByteArray sec512 = QByteArray::fromHex("0000000000000200").toBase64();
    const QByteArray crs = "\"crs\":{\"info\":{\"name\":\"New\"},\"data\":[]}";
    const QByteArray lcn = "\"lcn\":{\"data\":{\"exams\":[]}}";
    QTest::newRow("portal page") << QByteArray("<html><body>Sign in</body></html>") << true << true
                                 << true;
    QTest::newRow("JSON array") << QByteArray("[1,2]") << true << true << true;
    QTest::newRow("cut JSON") << QByteArray("{\"sec\":\"") << true << true << true;
    QTest::newRow("whole answer") << "{\"sec\":\"" + sec256 + "\"," + crs + "," + lcn + "}" << false
                                  << false << false;
    // A stamp of the wrong length makes the course part unusable, but the user data comes from
    // "lcn" and is still taken. Hence the course is kept and the user data is not.
    QTest::newRow("sec too short")
        << "{\"sec\":\"AAE=\"," + crs + "," + lcn + "}" << false << true << false;
    QTest::newRow("sec not Base64")
        << "{\"sec\":\"%%%%%%%%%%%%\"," + crs + "}" << false << true << true;
    QTest::newRow("info not an object")
        << "{\"sec\":\"" + sec512 + "\",\"crs\":{\"info\":\"x\",\"data\":[]}}" << false << true
        << true;
    QTest::newRow("data not an array")
        << "{\"sec\":\"" + sec512 + "\",\"crs\":{\"info\":{},\"data\":{}}}" << false << true
        << true;
    // The reverse case: the course is replaced, and without an "lcn" the user data stays.
    QTest::newRow("no lcn") << "{\"sec\":\"" + sec256 + "\"," + crs + "}" << false << false << true;
    QTest::newRow("info too large to be real")
        << "{\"sec\":\"" + sec512 + "\",\"crs\":{\"info\":{\"name\":\"New\",\"desc\":\"" +
               QByteArray(SyncAnswer::MaxInfoBytes, 'w') + "\"},\"data\":[]}," + lcn + "}"
        << false << true << false;
    // With bad user data the licence's info in the same object is left out too, although it would
    // be usable by itself.
    QTest::newRow("lcn data not an object")
        << "{\"sec\":\"" + sec512 + "\",\"lcn\":{\"data\":[1],\"info\":{\"name\":\"x\"}}}" << false
        << true << true;
  }
  void malformed() {
    QFETCH(QByteArray, body);
    QFETCH(bool, notice);
    QFETCH(bool, courseKept);
    QFETCH(bool, userKept);
    // A course with a description and user data worth keeping.
    Open(Cid1);
    Home();
    QSqlQuery().exec(QStringLiteral("UPDATE courses SET last = NULL"));
    const QString course = Column("info", Cid1).toString() + Column("data", Cid1).toString() +
                           Column("sync", Cid1).toString();
    QSqlQuery u;
    u.prepare(QStringLiteral("SELECT user, info FROM licenses WHERE lid = ?"));
    u.addBindValue(Lid1);
    QVERIFY(u.exec() && u.next());
    // User data and licence info are joined and so judged together: a change to either counts as
    // not kept.
    const QByteArray user = u.value(0).toByteArray() + u.value(1).toByteArray();

    Canned canned;
    canned.body = body;
    QVERIFY(canned.listen(QHostAddress::LocalHost));
    qputenv("TOVIMAR_COURSE_HOST", "127.0.0.1:" + QByteArray::number(canned.serverPort()));
    Open(Cid1);
    // One request, so a bad answer is not followed by another attempt.
    QCOMPARE(canned.posted.size(), 1);
    QCOMPARE(Shown(), notice ? 18 : 0);
    QVERIFY(win->session->courseOpen());
    QSqlQuery().exec(QStringLiteral("UPDATE courses SET last = NULL"));
    QCOMPARE(Column("info", Cid1).toString() + Column("data", Cid1).toString() +
                     Column("sync", Cid1).toString() ==
                 course,
             courseKept);
    // The query runs again with the licence id bound before and reads the present row.
    QVERIFY(u.exec() && u.next());
    QCOMPARE(u.value(0).toByteArray() + u.value(1).toByteArray() == user, userKept);
    if (courseKept) QCOMPARE(Column("sync", Cid1).toLongLong(), 256);
    // With both parts kept, the exam is still item 2 and still passed. With only one kept this
    // cannot be said: the course may have no items or the list of exams may be empty.
    if (userKept && courseKept) QVERIFY(qobject_cast<WExam*>(Numbered(pane, 2))->passed);
    if (!courseKept) QCOMPARE(pane->title->text(), QStringLiteral("New"));
  }

  // Sync answers no real server gives: without end, a length of 2^40, one byte a second, a
  // description far larger than a course. The opening ends as without a network (the
  // offline notice, the course open from the library) within the limits, the library keeps
  // what it held, and the answer is never kept whole in memory.
  void hostileSync_data() {
    // mode says how the server sends the body, and length is the size it announces, with -1 for
    // none. The bodies begin like a real answer, so the program cannot turn them down at the first
    // byte.
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QByteArray>("body");
    const QByteArray start =
        "{\"sec\":\"AAAAAAAAAQA=\",\"crs\":{\"info\":{\"name\":\"Huge\",\"desc\":\"";
    const QByteArray end = "\"},\"data\":[]},\"lcn\":{\"data\":{}}}";
    QTest::newRow("endless") << int(Hostile::Endless) << qint64(-1) << start;
    QTest::newRow("length 2^40") << int(Hostile::Endless) << (qint64(1) << 40) << start;
    QTest::newRow("a byte a second") << int(Hostile::Drip) << qint64(-1) << start;
    // This one is complete and well formed, with a description of 104,857,600 bytes. Its size is
    // the only reason to refuse it.
    QTest::newRow("100 MB description")
        << int(Hostile::Whole) << qint64(-1) << start + QByteArray(100 << 20, 'x') + end;
  }
  void hostileSync() {
    QFETCH(int, mode);
    QFETCH(qint64, length);
    QFETCH(QByteArray, body);
    Open(Cid1);
    Home();
    const QString title = Column("info", Cid1).toString();
    // The name is also kept apart, as the pane's title is compared with it below.
    const QString course =
        title + Column("data", Cid1).toString() + Column("sync", Cid1).toString();
    QSqlQuery u;
    u.prepare(QStringLiteral("SELECT user, info FROM licenses WHERE lid = ?"));
    u.addBindValue(Lid1);
    QVERIFY(u.exec() && u.next());
    const QByteArray user = u.value(0).toByteArray() + u.value(1).toByteArray();

    Hostile hostile;
    QVERIFY(hostile.Listen());
    hostile.Set({"200 OK", {}, body, Hostile::Mode(mode), length});
    body.clear();  // only the server's copy counts in the figures
    const ShortLimit limit;
    // Points the program at this server for the length of the test; the normal opening above had
    // to come first.
    PointAt host("TOVIMAR_COURSE_HOST", hostile.Host().toUtf8());
    // Made right before the opening and read right after it, so the growth in memory is that of
    // handling this answer.
    const Figures figures(hostile);
    Open(Cid1);
    const qint64 grown = figures.Report();
    QVERIFY2(grown < Figures::BoundMb, qPrintable(QStringLiteral("+%1 MiB").arg(grown)));
    QCOMPARE(hostile.Requests(), 1);
    QCOMPARE(Shown(), 18);  // the offline notice
    QVERIFY(win->session->courseOpen());
    QVERIFY(win->side->isEnabled());
    // The title comes from the library and not from the "Huge" in the unfinished answer.
    QCOMPARE(QJsonDocument::fromJson(title.toUtf8()).object().value("name").toString(),
             pane->title->text());
    QSqlQuery().exec(QStringLiteral("UPDATE courses SET last = NULL"));
    QCOMPARE(Column("info", Cid1).toString() + Column("data", Cid1).toString() +
                 Column("sync", Cid1).toString(),
             course);
    QVERIFY(u.exec() && u.next());
    QCOMPARE(u.value(0).toByteArray() + u.value(1).toByteArray(), user);
  }

  // Markup from a hostile course server: a description or a text item that Qt would take
  // minutes to lay out, held to the budget from the answer on (the course list, the pane,
  // the text view), the memory bounded.
  void hostileMarkup_data() {
    QTest::addColumn<QString>("desc");  // the course's, its segment's and its text item's
    QTest::addColumn<QString>("text");  // the text item's body
    // The same markup goes into three descriptions and the text, so one row covers the list, the
    // pane and the text view together.
    const QString deep = Nested("<table><tr><td>x", "</td></tr></table>", 30);
    QTest::newRow("30 nested tables") << deep << deep;
    // 400,000 cells, which is too many for the text view's budget. The descriptions are plain
    // here, so only the body is tested.
    QTest::newRow("a text of 20,000 x 20 cells") << QString("Plain") << Grid(20000, 20);
    QTest::newRow("60 unclosed tables") << Nested("<table><tr><td>x", "", 60) << QString("x");
  }
  void hostileMarkup() {
    QFETCH(QString, desc);
    QFETCH(QString, text);
    const QJsonObject answer{
        {"sec", QString::fromLatin1(QByteArray::fromHex("0000000000000200").toBase64())},
        {"crs",
         QJsonObject{
             {"info", Info("Hostile", desc, QString())},
             {"data",
              QJsonArray{QJsonObject{{"type", "seg"}, {"stat", 1}, {"name", "S"}, {"desc", desc}},
                         QJsonObject{{"type", "txt"},
                                     {"stat", 1},
                                     {"name", "T"},
                                     {"desc", desc},
                                     {"text", text},
                                     {"_id", MediaId}}}}}}};
    Hostile hostile;
    QVERIFY(hostile.Listen());
    hostile.Set({"200 OK", {}, QJsonDocument(answer).toJson(QJsonDocument::Compact)});
    PointAt host("TOVIMAR_COURSE_HOST", hostile.Host().toUtf8());
    const Figures figures(hostile);
    Open(Cid1);
    QVERIFY(win->session->courseOpen());
    QCOMPARE(pane->title->text(), QStringLiteral("Hostile"));
    auto* item = qobject_cast<WText*>(Numbered(pane, 1));
    QVERIFY(item);
    // Starting the item puts its body into the text view, and processing events lays it out. After
    // that the list is shown, whose row has the course's description.
    win->Start(item);
    QApplication::processEvents();
    QVERIFY(win->view->text->isVisible());
    Home();
    WCourse* row = Row(Cid1);
    QVERIFY(row);
    row->heightForWidth(300);
    QVERIFY2(figures.Report() < Figures::BoundMb, "memory");
    // What was laid out: within its budget.
    for (QLabel* label : win->side->findChildren<QLabel*>()) {
      // The label's text is parsed anew by Qt and measured, for the labels of the pane and of the
      // list alike.
      const Shape shape = ShapeOf(label->text());
      QVERIFY(shape.depth <= RichText::Label.tableDepth);
      QVERIFY(shape.cells <= RichText::Label.cells);
    }
    Shape page;
    // Here the view's own document is measured, not its html, so the figures are those of what was
    // really laid out.
    Measure(win->view->text->document()->rootFrame(), 0, &page);
    QVERIFY(page.depth <= RichText::Page.tableDepth);
    QVERIFY(page.cells <= RichText::Page.cells);
  }

  // Every way out of an opening leaves the panel usable.
  void unusualEnds() {
    // No such course (deleted meanwhile).
    win->Course(Lid1, QByteArray::fromHex("ffffffffffffffffffffffff"), false);
    QVERIFY(!win->session->courseOpen());
    QVERIFY(win->side->isEnabled());
    QCOMPARE(win->cursor().shape(), Qt::ArrowCursor);
    QTRY_VERIFY(win->side->courses->isVisible());
    QVERIFY(Posted().isEmpty());
    // A library that cannot be read.
    QSqlQuery().exec(QStringLiteral("ALTER TABLE licenses RENAME TO gone"));
    win->Course(Lid1, Cid1, false);
    QSqlQuery().exec(QStringLiteral("ALTER TABLE gone RENAME TO licenses"));
    QVERIFY(!win->session->courseOpen());
    QVERIFY(win->side->isEnabled());
    // A dialog left open could keep the next click from reaching the row. The opening that follows
    // shows that the failed ones left nothing behind.
    for (WDialog* d : win->findChildren<WDialog*>()) d->close();
    Open(Cid1);
    QVERIFY(win->session->courseOpen());
  }

  // The course image's completion belongs to its opening: a late image of a course left
  // meanwhile does not replace the image of the course opened since.
  void lateImage() {
    // The first entry lets one request through without delay, the synchronisation of course 3. The
    // second holds the next one, its image, for 2.5 s, time enough to leave and open course 4.
    QVERIFY(server->SetFaults(R"([{"host":"course","times":1},
                                  {"host":"course","times":1,"delay":2500}])"));
    QDir().mkpath(CourseDir(Cid4) + "/data");
    // The image of course 4 is already in its folder, so it can be shown at once and needs no
    // request that the delay could hit.
    QVERIFY(QFile::copy(env->Scratch() + "/pub/img/four.png", CourseDir(Cid4) + "/data/four.png"));
    Open(Cid3);
    QCOMPARE(win->view->courseImage, QStringLiteral("three.png"));
    Home();
    Open(Cid4);
    QCOMPARE(win->view->courseImage, QStringLiteral("four.png"));
    QCOMPARE(Picture(), QColor(Qt::yellow));
    // The late image is still stored in the folder of course 3. Its file marks the moment of
    // arrival, and the short wait after it gives a wrong display time to happen.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(CourseDir(Cid3) + "/data/three.png"), 30000);
    QTest::qWait(200);
    QCOMPARE(Picture(), QColor(Qt::yellow));
    QCOMPARE(win->view->courseImage, QStringLiteral("four.png"));
  }
};

int main(int argc, char* argv[]) {
  // The order here matters. env must be set before WritePublisher asks it for the scratch folder,
  // and HOME before anything looks up the home or documents folder. The server is declared before
  // the application and so outlives it.
  TestEnv testEnv;
  env = &testEnv;
  // A home folder of the test's own: "Delete Files" is tried on it.
  QDir().mkpath(testEnv.Scratch() + QStringLiteral("/home"));
  qputenv("HOME", QFile::encodeName(testEnv.Scratch() + QStringLiteral("/home")));
  PrivateBus bus;
  TestServer testServer;
  server = &testServer;
  QApplication app(argc, argv);
  // The fixture is written just before the server reads it. If the server does not start, no test
  // could give a meaningful result, so the program ends with 1.
  if (!testServer.Serve(WritePublisher(), Publisher,
                        {QStringLiteral("--state"), testEnv.Scratch() + "/server.db"}))
    return 1;
  PrepareShell(app);
  // Fixed so that the shown names begin with the left-to-right mark on any machine. The translator
  // after it gives the English texts that the menu and dialog checks compare word for word.
  CONFS->ltr = true;
  QTranslator english;
  if (!InstallEnglish(app, english)) return 1;
  TstCourses test;
  // qExec runs the tests first, and its result goes through Finish, whose value becomes the exit
  // code.
  return testEnv.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_courses.moc"
