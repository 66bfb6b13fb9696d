// The activation pane against the reference server on loopback over HTTPS: the request
// bytes, what a known code or a licence file stores, activating again, the failures that
// write nothing (unknown code, server statuses, malformed answers, no server), and the
// side panel's choice between the course list and the activation pane.
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QNetworkReply>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <memory>

#include "courses/SCourses.h"
#include "courses/WCourse.h"
#include "tests/harness/AccessCheck.h"
#include "tests/harness/Hostile.h"
#include "tests/harness/ShortLimit.h"
#include "tests/harness/TestEnv.h"
#include "tests/harness/TestServer.h"
#include "tests/ui/tst_window_fixture.h"
#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/SActivate.h"
#include "ui/SSettings.h"
#include "ui/WLoad.h"
#include "ui/WSPane.h"
#include "ui/WSide.h"
#include "ui/Win.h"

namespace {

// Handed to both WritePublisherJson and Serve, and expected back as the u parameter in
// requestBytes, so all three have to use this one constant.
const QString Publisher = QStringLiteral("5f1a0c3e9b7d24a6c8e0f213");
const QString Code = QStringLiteral("TEST-ACT-0001");
// The ids and the key are kept here as raw bytes, the form the library stores. JSON carries them
// as hex text, so each helper converts with toHex. Cid1 sorts before Cid2 (c1 before d1), and the
// checks that read courses with ORDER BY cid rely on that order.
const QByteArray Lid = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabac");
const QByteArray AccessKey = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray Cid1 = QByteArray::fromHex("c1c2c3c4c5c6c7c8c9cacbcc");
const QByteArray Cid2 = QByteArray::fromHex("d1d2d3d4d5d6d7d8d9dadbdc");

// Borrowed pointers to locals of main, set there before the first helper runs. Nothing here owns
// or deletes them.
TestServer* server = nullptr;
TestEnv* env = nullptr;

// Used for the served publisher data, for the licence file and as the expected value, so every way
// of activating is measured against the same object.
QJsonObject LicenceInfo() { return {{"name", "Licence A"}, {"owner", "Sara"}}; }
QJsonObject UserData() { return {{"exams", QJsonArray()}, {"note", "from the publisher"}}; }
// Derives distinct texts from the first four hex digits of the id: Cid1 gives "Course c1c2",
// "About c1c2" and "c1c2.png", Cid2 the same with d1d2. A course stored under the other's id would
// therefore show up in the comparison.
QJsonObject CourseInfo(const QByteArray& cid) {
  const QString n = QString::fromLatin1(cid.toHex().left(4));
  return {{"name", QString("Course " + n)},
          {"desc", QString("About " + n)},
          {"img", QString(n + ".png")}};
}

// A publisher folder with one licence of two courses.
QString WritePublisher() {
  const QString dir = env->Scratch() + QStringLiteral("/pub");
  QDir().mkpath(dir);
  QJsonArray courses;
  for (const QByteArray& cid : {Cid1, Cid2})
    courses.append(QJsonObject{{"cid", QString::fromLatin1(cid.toHex())},
                               {"sync", 1},
                               {"info", CourseInfo(cid)},
                               {"data", QJsonArray()}});
  // The licence refers to its courses by id, while their details travel in the separate courses
  // array, so both loops over Cid1 and Cid2 must name the same ids.
  const QJsonObject licence{{"lid", QString::fromLatin1(Lid.toHex())},
                            {"access", QString::fromLatin1(AccessKey.toHex())},
                            {"code", Code},
                            {"info", LicenceInfo()},
                            {"data", UserData()},
                            {"courses", QJsonArray{QString::fromLatin1(Cid1.toHex()),
                                                   QString::fromLatin1(Cid2.toHex())}}};
  TestServer::WritePublisherJson(dir, Publisher, QJsonArray{licence}, courses);
  return dir;
}

// The licence file of the licence above; the ids in upper case when asked.
QJsonObject LicenceFile(bool withUser, bool upper) {
  // Only the hex values change case; the JSON keys stay as they are. Both spellings decode to the
  // same bytes, which is why storing() can expect the same Lid, AccessKey and paths for the
  // upper-case row.
  auto hex = [upper](const QByteArray& b) {
    const QString h = QString::fromLatin1(b.toHex());
    return upper ? h.toUpper() : h;
  };
  QJsonObject lcn{{"lid", hex(Lid)}, {"access", hex(AccessKey)}, {"info", LicenceInfo()}};
  // Without user data the key is left out altogether instead of being written empty. storing()
  // then expects an empty object in the user column.
  if (withUser) lcn.insert("data", UserData());
  QJsonArray crs;
  for (const QByteArray& cid : {Cid1, Cid2})
    crs.append(QJsonObject{{"cid", hex(cid)}, {"info", CourseInfo(cid)}});
  return {{"lcn", lcn}, {"crs", crs}};
}

QString WriteFile(const QString& name, const QByteArray& bytes) {
  const QString path = env->Scratch() + QLatin1Char('/') + name;
  QFile f(path);
  // Data rows reuse the same file name, so each write has to replace the previous content
  // completely. The QFile is destroyed on return, which flushes and closes it before the caller
  // passes the path on.
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
  return path;
}

// Comparing parsed objects makes key order and spacing irrelevant. Bytes that are not a JSON
// object come back as an empty object, which differs from the filled ones expected by the callers.
QJsonObject Json(const QVariant& v) { return QJsonDocument::fromJson(v.toByteArray()).object(); }

// A table name cannot be bound as a query parameter, so it is joined into the text; callers pass
// literals. A failing query gives -1, which keeps a missing table from passing as an empty one.
int Rows(const QString& table) {
  QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM ") + table);
  return q.next() ? q.value(0).toInt() : -1;
}

// POST bodies the course server received, oldest first.
QList<QByteArray> Posted() {
  QList<QByteArray> out;
  // The server's record holds requests of any method with the body as hex text. Other methods are
  // skipped here, so a count of 0 means that no activation was posted, not that the server was
  // never contacted.
  for (const QJsonValue& v : server->Requests()) {
    const QJsonObject r = v.toObject();
    if (r.value("method").toString() == QLatin1String("POST"))
      out << QByteArray::fromHex(r.value("body").toString().toLatin1());
  }
  return out;
}

// The expected default folder of a course. It is built from the raw id, so its last part is
// lower-case hex even when the licence file spelled the id in upper case.
QString CoursePath(const QByteArray& cid) {
  return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) +
         QStringLiteral("/Tovimar/") + QString::fromLatin1(cid.toHex());
}

}  // namespace

// One window serves all tests, and init() puts the library, the server and the visible pane back
// to an empty start before every data row. A test then activates through Activate, Choose or Drop
// and reads the outcome from the SQL tables, the server's request record and the widgets. Refused
// and ListShown hold the two usual endings. A failed check inside a helper returns from that
// helper, not from the test that called it.
class TstActivate : public QObject {
  Q_OBJECT

  std::unique_ptr<Win> win;
  // Owned by the window and fetched in initTestCase(); it must not be used once cleanupTestCase()
  // has destroyed the window.
  SActivate* pane = nullptr;

  // Types the code, submits it with return and waits for the answer to be handled.
  void Activate(const QString& code) {
    pane->code->setText(code);
    QTest::keyClick(pane->code, Qt::Key_Return);
    QVERIFY(!win->isFullScreen());  // the key stays with the pane
    // A blank code starts no request, so there is no busy state to observe and nothing to wait
    // for. The caller checks the message itself.
    if (code.trimmed().isEmpty()) return;
    // These checks come before QTRY_VERIFY_WITH_TIMEOUT turns the event loop, so they see the pane
    // while the answer is still outstanding.
    QVERIFY(pane->busy);
    QVERIFY(!pane->code->isEnabled());
    QVERIFY(!pane->submit->isEnabled());
    QVERIFY(!pane->file->isEnabled());
    QVERIFY(pane->spinner->isVisible());
    // Calling the method directly gets past the disabled controls, so the refusal must come from
    // the pane itself. A second request would break the callers that count exactly one POST.
    pane->Submit();  // refused while the first request runs
    QTRY_VERIFY_WITH_TIMEOUT(!pane->busy, 30000);
    QVERIFY(pane->code->isEnabled());
    QVERIFY(pane->submit->isEnabled());
    QVERIFY(pane->spinner->isHidden());
  }

  void Drop(const QString& path) {
    // The mime data lives on the stack and has to outlast both events. sendEvent delivers
    // synchronously, so neither event is used after this function returns.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = pane->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &enter);
    // In a real drag the drop follows only an accepted enter event. Sending the drop by hand would
    // skip that condition, hence the explicit check.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &drop);
  }

  // The pane's button, with the file chooser answered by selecting path.
  void Choose(const QString& path) {
    int tries = 0;
    // The click below does not return while the modal file dialog is open, so the dialog has to be
    // answered from a timer running inside its event loop. The lambda captures locals by
    // reference, which holds because poll is destroyed together with them.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // The file name field takes a whole path; a dialog that refuses it is dismissed.
      if (++tries > 1) return dialog->reject();
      // The object name belongs to Qt's own file dialog. A native dialog has no such child, and
      // the check below would then fail.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name);
      name->setText(path);
      // QFileDialog declares accept() protected while QDialog has it public, so the call goes
      // through the base class. It is virtual, and the file dialog's own handling of the name
      // still runs.
      static_cast<QDialog*>(dialog)->accept();
    });
    // Has to be started before the click, which blocks until the dialog closes.
    poll.start(50);
    QTest::mouseClick(pane->file, Qt::LeftButton);
    // 0 would mean that no dialog was seen, 2 that the path was refused and the dialog had to be
    // dismissed. Exactly 1 means the first answer closed it.
    QCOMPARE(tries, 1);
  }

  // The pane shows a failure and the library holds nothing.
  void Refused(const QString& text) {
    QVERIFY(pane->isVisible());
    QVERIFY(pane->status->isVisible());
    QCOMPARE(pane->status->objectName(), QStringLiteral("error"));
    QCOMPARE(pane->status->text(), text);
    QCOMPARE(Access::Said(), text);  // said as it is shown
    // A zero count proves that the attempt wrote nothing because init() emptied both tables
    // beforehand. Call this before a test stores anything of its own.
    QCOMPARE(Rows("licenses"), 0);
    QCOMPARE(Rows("courses"), 0);
  }

  void ListShown(int rows) {
    QVERIFY(win->side->courses->isVisible());
    QVERIFY(pane->isHidden());
    int labels = 0;
    // children() lists direct children of every kind, so the cast picks out the course labels and
    // passes over layouts and other objects.
    for (QObject* o : win->side->courses->content->children())
      if (qobject_cast<WCourse*>(o)) ++labels;
    QCOMPARE(labels, rows);
  }

 private slots:
  void initTestCase() {
    win = std::make_unique<Win>();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    pane = win->side->activate;
  }
  // Runs before each data row. The tables are emptied before Home(), because Home() chooses
  // between the list and the pane by what the library holds. The requests are cleared last, so
  // that nothing sent during the reset is counted by the test.
  void init() {
    QVERIFY(server->SetFaults("[]"));
    QSqlQuery().exec(QStringLiteral("DELETE FROM licenses"));
    QSqlQuery().exec(QStringLiteral("DELETE FROM courses"));
    win->side->Home();
    QVERIFY(pane->isVisible());
    QVERIFY(server->ClearRequests());
  }
  // Destroys the window while the QApplication still exists and before main passes the result to
  // Finish.
  void cleanupTestCase() { win.reset(); }

  void requestBytes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("known");
    QTest::newRow("code as printed") << Code << QByteArray("\x0c\x02TEST-ACT-0001") << true;
    // The surrounding blanks are dropped but the case is sent as typed. The server still
    // recognises the lower-case code, so a licence is stored.
    QTest::newRow("spaces around, lower case")
        << "  test-act-0001\t" << QByteArray("\x0c\x02test-act-0001") << true;
    // 75 characters are typed and 64 bytes are expected after the two leading ones: 5 for "CODE-"
    // and 59 of the 70 X. The literal is split after \x02 because C++ would otherwise read the
    // following C as one more hex digit of the escape.
    QTest::newRow("cut to 64 bytes") << QString(QStringLiteral("CODE-") + QString(70, 'X'))
                                     << QByteArray(QByteArray("\x0c\x02"
                                                              "CODE-") +
                                                   QByteArray(59, 'X'))
                                     << false;
    // U+06A9 is two bytes: 1 + 31 * 2 = 63, the 32nd letter would not fit whole.
    QString farsi(40, QChar(0x06A9));
    // The two bytes are the UTF-8 form of U+06A9. The loop adds 31 of the 40 typed letters,
    // leaving the 64th byte unused instead of sending half a letter.
    QByteArray kaf;
    for (int i = 0; i < 31; ++i) kaf += "\xda\xa9";
    QTest::newRow("cut between characters") << QString(QStringLiteral("A") + farsi)
                                            << QByteArray(QByteArray("\x0c\x02"
                                                                     "A") +
                                                          kaf)
                                            << false;
  }
  void requestBytes() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, body);
    QFETCH(bool, known);
    Activate(typed);
    const QList<QByteArray> posted = Posted();
    // One POST although Activate() called Submit() a second time during the request.
    QCOMPARE(posted.size(), 1);
    // Compared as hex so that a mismatch prints readably, control bytes included.
    QCOMPARE(posted.first().toHex(), body.toHex());
    const QJsonObject request = server->Requests().last().toObject();
    QCOMPARE(request.value("path").toString(), QStringLiteral("/"));
    const QJsonObject query = request.value("query").toObject();
    QCOMPARE(query.value("p").toString(), QStringLiteral("2"));
    QCOMPARE(query.value("v").toString(), QStringLiteral("33"));
    QCOMPARE(query.value("u").toString(), Publisher);
    QCOMPARE(Rows("licenses"), known ? 1 : 0);
  }

  // The three rows lead to the same stored licence and courses by different routes. Only the user
  // column differs: it is the expected content, empty for the file that carries no data.
  void storing_data() {
    QTest::addColumn<QString>("how");  // "code", "chooser" or "drop"
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QJsonObject>("user");
    QTest::newRow("activation code") << "code" << QByteArray() << UserData();
    QTest::newRow("licence file from the chooser")
        << "chooser" << QJsonDocument(LicenceFile(true, false)).toJson() << UserData();
    QTest::newRow("dropped licence file, upper-case ids, no user data")
        << "drop" << QJsonDocument(LicenceFile(false, true)).toJson() << QJsonObject();
  }
  void storing() {
    QFETCH(QString, how);
    QFETCH(QByteArray, file);
    QFETCH(QJsonObject, user);
    if (how == QLatin1String("code")) {
      Activate(Code);
    } else {
      const QString path = WriteFile(QStringLiteral("licence.json"), file);
      if (how == QLatin1String("chooser"))
        Choose(path);
      else
        Drop(path);
      // A licence file is handled locally: both file routes must leave the server without any
      // POST.
      QCOMPARE(Posted().size(), 0);
    }

    QSqlQuery l(QStringLiteral("SELECT lid, user, info, access FROM licenses"));
    QVERIFY(l.next());
    QCOMPARE(l.value(0).toByteArray(), Lid);
    // Compared as exact bytes, so user data has to be stored as compact JSON; the row without it
    // expects {}. The info column below is compared as parsed JSON and may be spaced differently.
    QCOMPARE(l.value(1).toByteArray(), QJsonDocument(user).toJson(QJsonDocument::Compact));
    QCOMPARE(Json(l.value(2)), LicenceInfo());
    QCOMPARE(l.value(3).toByteArray(), AccessKey);
    QVERIFY(!l.next());

    QSqlQuery c(
        QStringLiteral("SELECT lid, cid, info, path, data, sync, last FROM courses ORDER BY cid"));
    for (const QByteArray& cid : {Cid1, Cid2}) {
      QVERIFY(c.next());
      QCOMPARE(c.value(0).toByteArray(), Lid);
      QCOMPARE(c.value(1).toByteArray(), cid);
      QCOMPARE(Json(c.value(2)), CourseInfo(cid));
      QCOMPARE(c.value(3).toString(), CoursePath(cid));
      // Columns 4 to 6 are data, sync and last. They stay NULL for a new course, even though the
      // publisher's own record of it has a sync of 1 and a data array.
      for (int i = 4; i < 7; ++i) QVERIFY(c.isNull(i));
    }
    QVERIFY(!c.next());
    ListShown(2);
    QVERIFY(pane->code->text().isEmpty());
  }

  // A second activation refreshes the licence but keeps what the library already holds.
  void again() {
    Activate(Code);
    // Every column gets a value no activation would write, so after the second one it is plain
    // which were replaced. Info and access must be fresh again, while user must still hold e1.
    QSqlQuery().exec(QStringLiteral(
        "UPDATE licenses SET user = '{\"exams\":[\"e1\"]}', info = '{\"name\":\"old\"}', "
        "access = x'00'"));
    QSqlQuery().exec(QStringLiteral(
        "UPDATE courses SET info = '{\"name\":\"mine\"}', path = '/elsewhere', sync = 5"));
    // Deleting one course gives the second activation both cases at once: Cid1 exists and keeps
    // its changed info, path and sync, while Cid2 is missing and is added with the default values.
    QSqlQuery del;
    del.prepare(QStringLiteral("DELETE FROM courses WHERE cid = ?"));
    del.addBindValue(Cid2);
    QVERIFY(del.exec());
    // The first activation left the list showing, so the pane has to be brought back before a code
    // can be typed. Its back button is visible now because there is a list to return to.
    win->side->Add();
    QVERIFY(pane->back->isVisible());
    Activate(Code);

    QSqlQuery l(QStringLiteral("SELECT user, info, access FROM licenses"));
    QVERIFY(l.next());
    QCOMPARE(l.value(0).toByteArray(), QByteArray("{\"exams\":[\"e1\"]}"));
    QCOMPARE(Json(l.value(1)), LicenceInfo());
    QCOMPARE(l.value(2).toByteArray(), AccessKey);
    QSqlQuery c(QStringLiteral("SELECT cid, info, path, sync FROM courses ORDER BY cid"));
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toByteArray(), Cid1);
    QCOMPARE(c.value(1).toString(), QStringLiteral("{\"name\":\"mine\"}"));
    QCOMPARE(c.value(2).toString(), QStringLiteral("/elsewhere"));
    QCOMPARE(c.value(3).toInt(), 5);
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toByteArray(), Cid2);
    QCOMPARE(Json(c.value(1)), CourseInfo(Cid2));
    QCOMPARE(c.value(2).toString(), CoursePath(Cid2));
    QVERIFY(!c.next());
    ListShown(2);
  }

  // Every field and button of the pane is named in the interface language, with its role,
  // and Tab meets them in the order shown.
  void accessible_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("code") << "code" << int(QAccessible::EditableText)
                          << QCoreApplication::translate("SActivate", "Activation Code");
    QTest::newRow("submit") << "submit" << int(QAccessible::Button)
                            << QCoreApplication::translate("SActivate", "Activate");
    QTest::newRow("file") << "file" << int(QAccessible::Button)
                          << QCoreApplication::translate("SActivate", "Open Licence File");
  }
  void accessible() {
    QFETCH(QString, which);
    QFETCH(int, role);
    QFETCH(QString, name);
    // The rows carry a key instead of a pointer, and the key is resolved to the widget here.
    const QHash<QString, QWidget*> controls{
        {"code", pane->code}, {"submit", pane->submit}, {"file", pane->file}};
    QWidget* control = controls.value(which);
    QCOMPARE(int(AccessCheck::Role(control)), role);
    QCOMPARE(AccessCheck::Name(control), name);
    QVERIFY(control->focusPolicy() & Qt::TabFocus);
    QVERIFY2(AccessCheck::Faults(pane).isEmpty(), qPrintable(AccessCheck::Faults(pane).join('\n')));
    // Tab from the field reaches the buttons in their order.
    win->activateWindow();
    // Focus moves as expected only in an active window; without this wait focusWidget() may return
    // null.
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
    pane->code->setFocus(Qt::TabFocusReason);
    QWidget* at = pane->code;
    QList<QWidget*> met{at};
    for (int i = 0; i < 2; ++i) {
      // Each Tab goes to the widget that has the focus at that moment. Two steps from the code
      // field must yield three widgets in all: field, submit, file.
      QTest::keyClick(at, Qt::Key_Tab);
      at = QApplication::focusWidget();
      met << at;
    }
    QCOMPARE(met, (QList<QWidget*>{pane->code, pane->submit, pane->file}));
  }

  void failures_data() {
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("posts");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown code") << QByteArray("[]") << "NO-SUCH-CODE" << 1
                                  << "This activation code is not valid. Please check it and try "
                                     "again.";
    QTest::newRow("empty code") << QByteArray("[]") << " \t " << 0
                                << "Please enter the activation code.";
    // 302 is among the error statuses: a redirect is reported like any other failure and not
    // followed, so the server still sees one POST.
    for (int status : {500, 503, 302, 400}) {
      QTest::addRow("server status %d", status)
          << QStringLiteral("[{\"host\": \"course\", \"status\": %1}]").arg(status).toUtf8() << Code
          << 1
          << QStringLiteral("The server answered with error %1. Please try again later.")
                 .arg(status);
    }
  }
  void failures() {
    QFETCH(QByteArray, faults);
    QFETCH(QString, typed);
    QFETCH(int, posts);
    QFETCH(QString, text);
    // Has to be set before the code is submitted, since init() has just cleared the faults.
    QVERIFY(server->SetFaults(faults));
    Activate(typed);
    QCOMPARE(Posted().size(), posts);
    Refused(text);
    QCOMPARE(pane->code->text(), typed);  // kept for a correction
    // A later success clears the message.
    QVERIFY(server->SetFaults("[]"));
    // The list has replaced the pane after this success, so Add() below shows the pane again
    // before its status label is examined.
    Activate(Code);
    ListShown(2);
    win->side->Add();
    QVERIFY(pane->status->isHidden());
  }

  void malformed_data() {
    QTest::addColumn<QByteArray>("file");
    // Every builder below starts from this valid licence and changes one thing, so a refusal can
    // be put down to that change. An undefined value means that the key is removed.
    const QJsonObject valid = LicenceFile(true, false);
    auto lcn = [&](const char* key, const QJsonValue& v) {
      QJsonObject root = valid;
      QJsonObject l = root.value("lcn").toObject();
      if (v.isUndefined())
        l.remove(key);
      else
        l.insert(key, v);
      // toObject() returned a copy, so the changed licence must be put back into the root or the
      // edit would be lost.
      root.insert("lcn", l);
      return QJsonDocument(root).toJson();
    };
    auto root = [&](const char* key, const QJsonValue& v) {
      QJsonObject r = valid;
      if (v.isUndefined())
        r.remove(key);
      else
        r.insert(key, v);
      return QJsonDocument(r).toJson();
    };
    // The first course stays valid. Because Refused() expects both tables empty, these rows also
    // show that a fault in a later course keeps the licence and the earlier course from being
    // stored.
    auto second = [&](const QJsonValue& course) {
      QJsonObject r = valid;
      QJsonArray crs = r.value("crs").toArray();
      crs[1] = course;
      r.insert("crs", crs);
      return QJsonDocument(r).toJson();
    };
    const QString cid2 = QString::fromLatin1(Cid2.toHex());
    QTest::newRow("not JSON") << QByteArray("{\"lcn\": ");
    QTest::newRow("an array") << QByteArray("[]");
    QTest::newRow("missing lcn") << root("lcn", QJsonValue::Undefined);
    QTest::newRow("lcn not an object") << root("lcn", "a1a2");
    QTest::newRow("lid missing") << lcn("lid", QJsonValue::Undefined);
    // The length is right at 24 characters, and only the last two are not hex. QByteArray::fromHex
    // skips such characters without an error, so a check of the text itself is what this row calls
    // for.
    QTest::newRow("lid not hex") << lcn("lid", "a1a2a3a4a5a6a7a8a9aaabzz");
    QTest::newRow("lid odd length") << lcn("lid", "a1a2a");
    QTest::newRow("lid a path") << lcn("lid", "../../a1");
    QTest::newRow("lid a number") << lcn("lid", 1234);
    QTest::newRow("access 31 digits") << lcn("access", "00112233445566778899aabbccddeef");
    QTest::newRow("access 34 digits") << lcn("access", "00112233445566778899aabbccddeeff00");
    // 32 characters long, with a space at position 20: a length check alone would let it through,
    // and fromHex would skip the space and decode the remaining 31 digits.
    QTest::newRow("access not hex") << lcn("access", "0011223344556677889 aabbccddeeff");
    QTest::newRow("access missing") << lcn("access", QJsonValue::Undefined);
    QTest::newRow("user data not an object") << lcn("data", QJsonArray());
    QTest::newRow("licence info not an object") << lcn("info", "Licence A");
    QTest::newRow("crs missing") << root("crs", QJsonValue::Undefined);
    QTest::newRow("crs not an array") << root("crs", QJsonObject{{"cid", cid2}});
    QTest::newRow("a course not an object") << second(QStringLiteral("x"));
    QTest::newRow("second cid a path")
        << second(QJsonObject{{"cid", QString("../" + cid2)}, {"info", CourseInfo(Cid2)}});
    QTest::newRow("second cid not hex")
        << second(QJsonObject{{"cid", "d1d2-d3"}, {"info", CourseInfo(Cid2)}});
    QTest::newRow("second course without info") << second(QJsonObject{{"cid", cid2}});
    QTest::newRow("no course") << root("crs", QJsonArray());
    QTest::newRow("second course info without a name")
        << second(QJsonObject{{"cid", cid2}, {"info", QJsonObject{{"desc", "About"}}}});
    QTest::newRow("second course name not a text")
        << second(QJsonObject{{"cid", cid2}, {"info", QJsonObject{{"name", 7}}}});
    // 5 << 20 adds 5242880 spaces, 5 MiB. Trailing blanks are valid JSON and the licence itself is
    // complete, so the size is the one reason left to refuse it.
    QTest::newRow("larger than a licence file")
        << QByteArray(QJsonDocument(valid).toJson() + QByteArray(5 << 20, ' '));
  }
  void malformed() {
    QFETCH(QByteArray, file);
    Drop(WriteFile(QStringLiteral("bad.json"), file));
    Refused(QStringLiteral("This file is not a valid license file."));
  }

  void unreadableFile() {
    // Calls the pane directly with a path that was never created. Failing to open a file has its
    // own message, distinct from that for a file with wrong content.
    pane->OpenFile(env->Scratch() + QStringLiteral("/no such licence.json"));
    Refused(QStringLiteral("The file could not be opened."));
  }

  void home_data() {
    // The list needs a course together with its licence. Either one alone leads to the activation
    // pane, as an empty library does.
    QTest::addColumn<bool>("licence");
    QTest::addColumn<bool>("course");
    QTest::newRow("empty library") << false << false;
    QTest::newRow("a licence without courses") << true << false;
    QTest::newRow("a course without its licence") << false << true;
    QTest::newRow("a course") << true << true;
  }
  void home() {
    QFETCH(bool, licence);
    QFETCH(bool, course);
    QSqlQuery q;
    if (licence) {
      q.prepare(QStringLiteral("INSERT INTO licenses (lid, user) VALUES (?, '{}')"));
      q.addBindValue(Lid);
      QVERIFY(q.exec());
    }
    if (course) {
      q.prepare(QStringLiteral("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, ?, ?)"));
      q.addBindValue(Lid);
      q.addBindValue(Cid1);
      q.addBindValue(QJsonDocument(CourseInfo(Cid1)).toJson(QJsonDocument::Compact));
      q.addBindValue(CoursePath(Cid1));
      QVERIFY(q.exec());
    }
    win->side->Home();
    if (!(licence && course)) {
      QVERIFY(pane->isVisible());
      // With no list behind the pane there is nowhere to go back to, so the button is hidden.
      QVERIFY(pane->back->isHidden());
      QVERIFY(win->side->courses->isHidden());
      return;
    }
    ListShown(1);
    QTest::mouseClick(static_cast<QPushButton*>(win->side->coursesAdd), Qt::LeftButton);
    QVERIFY(pane->isVisible());
    QVERIFY(pane->back->isVisible());
    QVERIFY(win->side->courses->isHidden());
    QTest::mouseClick(pane->back, Qt::LeftButton);
    ListShown(1);
    // The other panes replace the activation pane too.
    win->side->Add();
    win->side->Setting();
    QVERIFY(pane->isHidden());
  }

  // With an empty library the settings are reached from the activation pane (language,
  // reset), and their back button returns to it.
  void settingsFromEmptyLibrary() {
    // init() has emptied the library and called Home(), so the pane is already showing here.
    QVERIFY(pane->isVisible());
    auto* button = static_cast<QPushButton*>(win->side->activateSetting);
    QVERIFY(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(pane->isHidden());
    QVERIFY(win->side->settings->isVisible());
    QTest::mouseClick(win->side->settings->back, Qt::LeftButton);
    QVERIFY(win->side->settings->isHidden());
    QVERIFY(pane->isVisible());
  }

  // Answers no real server gives: without end, a length of 2^40, one byte a second. The
  // pane shows its network failure within the limits, stores nothing, and the answer is
  // never kept whole in memory.
  void hostileAnswers_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("length");
    QTest::newRow("endless") << int(Hostile::Endless) << qint64(-1);
    // The 1 is widened before the shift, because shifting an int by 40 bits is undefined.
    QTest::newRow("length 2^40") << int(Hostile::Endless) << (qint64(1) << 40);
    QTest::newRow("a byte a second") << int(Hostile::Drip) << qint64(-1);
  }
  void hostileAnswers() {
    QFETCH(int, mode);
    QFETCH(qint64, length);
    Hostile hostile;
    QVERIFY(hostile.Listen());
    const QByteArray licence = QJsonDocument(LicenceFile(true, false)).toJson();
    // The body is a valid licence, so the failure has to come from how the answer is delivered and
    // not from its content.
    hostile.Set({"200 OK", {}, licence, Hostile::Mode(mode), length});
    // The limit, the redirected host and the figures are scope objects. They must be named and set
    // up before Activate(), and they stay in force until the test returns. The host address is
    // read after Listen() has succeeded.
    const ShortLimit limit;
    PointAt host("TOVIMAR_COURSE_HOST", hostile.Host().toUtf8());
    const Figures figures(hostile);
    Activate(Code);
    const qint64 grown = figures.Report();
    QVERIFY2(grown < Figures::BoundMb, qPrintable(QStringLiteral("+%1 MiB").arg(grown)));
    // The pane gives up after one attempt and does not ask again by itself.
    QCOMPARE(hostile.Requests(), 1);
    // The expected code is Qt's number for a cancelled operation, 5, since it is the client that
    // ends the request. A refused connection gives 1 instead, as in noServer().
    Refused(QStringLiteral("Network error %1 while activating. Please check your connection "
                           "and try again.")
                .arg(int(QNetworkReply::OperationCanceledError)));
  }

  // Last: the server stops for good.
  void noServer() {
    // Qt runs the test slots in the order they are declared. A test added after this one would
    // fail in init(), whose SetFaults() and ClearRequests() need a running server.
    QCOMPARE(server->Stop(), 0);
    Activate(Code);
    Refused(QStringLiteral("Network error %1 while activating. Please check your connection "
                           "and try again.")
                .arg(int(QNetworkReply::ConnectionRefusedError)));
  }
};

// Order matters: env is set before WritePublisher() uses its scratch folder, and the server is up
// before any test runs. The left-to-right setting and the English catalogue are in place before
// initTestCase() builds the window, because the tests compare English texts. The test object is
// declared last and is therefore destroyed first, before the translator, the application and the
// server.
int main(int argc, char* argv[]) {
  TestEnv testEnv;
  env = &testEnv;
  TestServer testServer;
  server = &testServer;
  QApplication app(argc, argv);
  if (!testServer.Serve(WritePublisher(), Publisher,
                        {QStringLiteral("--state"), testEnv.Scratch() + "/server.db"}))
    return 1;
  PrepareShell(app);
  CONFS->ltr = true;
  QTranslator english;
  if (!InstallEnglish(app, english)) return 1;
  TstActivate test;
  return testEnv.Finish(QTest::qExec(&test, argc, argv));
}

#include "tst_activate.moc"
