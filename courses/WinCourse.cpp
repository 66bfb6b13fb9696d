// Opening a course: one request to the course server naming the course and the version of
// its description the library holds; the answer updates the library, and the course pane
// is built from what is then stored. Without an answer the course opens from the library.
// Main thread, driven by the reply's finished signal.
#include <QApplication>
#include <QDataStream>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlError>
#include <QTimer>
#include <QVariant>

#include "app/Bounded.h"
#include "app/Build.h"
#include "app/CourseRows.h"
#include "core/Session.h"
#include "courses/SCourse.h"
#include "courses/SCourses.h"
#include "courses/SyncAnswer.h"
#include "downloads/SDownloads.h"
#include "player/Decoder.h"
#include "player/WMain.h"
#include "ui/Access.h"
#include "ui/MLoad.h"
#include "ui/SActivate.h"
#include "ui/SSettings.h"
#include "ui/WPane.h"
#include "ui/WSide.h"
#include "ui/Win.h"
#include "views/MExam.h"

namespace {

constexpr char SyncKind = 11;    // request kind of a course synchronisation
constexpr int OfflineCode = 18;  // the course opens from the library: notice, not failure
// A course description with its user data; a real one, of hundreds of items and long
// texts, is well under a megabyte. A larger answer is not a course: it ends like a
// network failure and nothing of it is stored.
constexpr qint64 SyncBytes = 8 << 20;

constexpr int UpgradeStatus = 550;  // this build is no longer served: the update notice
constexpr int FolderCode = 2;       // the course has no folder on disk; the text says why

// Whether an HTTP status of 300 or more says that the course server cannot answer now
// (a redirect or a portal's page, a time-out, too many requests, a server fault), so that
// the course opens from the library as without a network; the other statuses refuse.
bool Unavailable(int status) {
  if (status == UpgradeStatus) return false;
  return (status >= 300 && status < 400) || status == 408 || status == 429 ||
         (status >= 500 && status < 600);
}

QByteArray Compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QByteArray Compact(const QJsonArray& a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); }

// Applies an answer body to the library and to the description and user data in
// memory. Returns 0, or the sub-code of the offline notice when the body is not a JSON
// object (and nothing was changed). The course row and the licence row change in one
// transaction: a write that fails (a full disk, a read-only library) leaves both as they
// were and is given in *failed; the answer is still what the pane shows.
int Apply(const QByteArray& body, const QByteArray& lid, const QByteArray& cid, QJsonObject* info,
          QJsonArray* data, QJsonObject* user, QSqlError* failed) {
  const SyncAnswer answer = SyncAnswer::Read(body);
  // Anything but a JSON object (a portal's page, a cut body) changes nothing.
  if (!answer.object) return QNetworkReply::ProtocolFailure;
  const bool course = answer.course, licence = answer.licence;
  const qint64 stamp = answer.stamp;
  if (!course && !licence) return 0;

  CourseRows::Synced rows;
  rows.course = course;
  rows.licence = licence;
  if (course) {
    *info = answer.info;
    *data = answer.data;
    rows.info = Compact(*info);
    rows.data = Compact(*data);
    rows.stamp = stamp;
  }
  if (licence) {
    *user = answer.user;
    rows.user = Compact(*user);
    if (answer.licenceInfo.isObject()) rows.licenceInfo = Compact(answer.licenceInfo.toObject());
  }
  *failed = CourseRows::Sync(lid, cid, rows);
  return 0;
}

// Ends an opening that did not get as far as the request: nothing is open and the course
// list can be used again.
void Abandon(Win* win) {
  win->session->Abandon();
  win->HideAll();
  win->setCursor(Qt::ArrowCursor);
  win->side->setEnabled(true);
  QApplication::processEvents();
}

}  // namespace

template <typename T>
QByteArray Win::Num2Buf(T value) {
  QByteArray buffer;
  QDataStream stream(&buffer, QIODevice::WriteOnly);
  stream << value;
  return buffer;
}
template QByteArray Win::Num2Buf<long long>(long long);

void Win::Course(const QByteArray& l, const QByteArray& c, bool) {
  if (session->courseOpen()) return;
  // An item still open belongs to the course before: it stops while the folder, the
  // content path and the ids its record is sent with are still its own.
  const quint64 serial = session->Claim();
  if (session->itemOpen()) Stop(false, false);
  setCursor(Qt::WaitCursor);
  side->setEnabled(false);
  view->Loading(0, QString());
  QApplication::processEvents();

  session->Select(l, c);
  const QByteArray lid = l, cid = c;
  CourseRows::Opened row;
  bool found = false;
  const QSqlError error = CourseRows::Open(lid, cid, SyncAnswer::MaxInfoBytes, &row, &found);
  if (error.type() != QSqlError::NoError) {
    Abandon(this);
    DbError(error);
    return;
  }
  if (!found) {
    // The course left the library meanwhile: show what it holds now.
    Abandon(this);
    QTimer::singleShot(0, side, &WSide::Home);
    return;
  }
  if (row.path.isEmpty() || QDir::isRelativePath(row.path)) {
    // Not a place on disk: the working folder would become the course's. The course's
    // menu gives it one (Change Storage Location).
    CourseLoad(FolderCode, 0, tr("Course Folder."));
    return;
  }

  QByteArray body;
  body.append(SyncKind);
  body.append(char(Build::Platform));
  body += lid;
  body += cid;
  body += Num2Buf<long long>(row.sync);
  QNetworkRequest request(Build::Api());
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
  QNetworkReply* reply = net->post(request, body);
  Bounded* answer = Bounded::Arm(reply, SyncBytes);
  const QByteArray l2 = lid, c2 = cid;
  connect(reply, &QNetworkReply::finished, this, [this, reply, answer, row, l2, c2, serial] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && !Unavailable(status)) {
      CourseLoad(status, 0, QString());
      return;
    }
    QJsonObject info = QJsonDocument::fromJson(row.info).object();
    QJsonArray data = QJsonDocument::fromJson(row.data).array();
    QJsonObject user = QJsonDocument::fromJson(row.user).object();
    const QString content = QString::fromLatin1(l2.toHex()) + QLatin1Char('/') +
                            QString::fromLatin1(row.access.toHex()) + QLatin1Char('/') +
                            QString::fromLatin1(c2.toHex()) + QLatin1Char('/');
    const QDir dir(row.path);
    dir.mkpath(QStringLiteral("data"));
    session->SetFolder(dir);

    // The notice names the status when there was one, else the network error.
    QSqlError unstored;
    const int offline = status >= 300 ? status
                        : answer->Error() != QNetworkReply::NoError
                            ? int(answer->Error())
                            : Apply(answer->Body(), l2, c2, &info, &data, &user, &unstored);
    if (offline) {
      HideAll();
      ShowError(OfflineCode, offline, QString());
    }
    DbError(unstored);  // nothing when the answer was stored

    if (decoder) {
      decoder->SetFolder(dir);
      decoder->SetPath(content);
    }
    QApplication::processEvents();
    side->courses->setEnabled(false);
    QApplication::processEvents();
    for (QWidget* pane :
         {static_cast<QWidget*>(side->courses), static_cast<QWidget*>(side->settings),
          static_cast<QWidget*>(side->downloads), static_cast<QWidget*>(side->activate)})
      if (pane) pane->hide();

    side->course->Course(dir, info, data, user);
    session->Opened(info.value(QStringLiteral("name")).toString(), user);
    Named();

    // What the player view shows between items, and the surface a click on an item plays
    // into, made for the current video settings.
    view->imageDir = QDir(dir.absoluteFilePath(QStringLiteral("data")));
    view->courseImage = info.value(QStringLiteral("img")).toString();
    view->exam->data = view->imageDir;
    Surface();
    setCursor(Qt::ArrowCursor);
    side->setEnabled(true);
    if (Access::Keyboard()) side->course->Enter();  // opened from the keyboard
    QApplication::processEvents();
    CourseProgress();  // the last item shown; Continue starts it

    const QString image = view->courseImage;
    Image(image, [this, serial, image] {
      // Only for the opening that asked, and while no item has been started since.
      if (serial != session->opening() || !session->courseOpen() || current) return;
      view->load->Hide();  // not Loading: that would also close an offline notice
      view->Image(image);
    });
    Images(data);

    CourseRows::Touch(l2, c2, QDateTime::currentMSecsSinceEpoch());
  });
}

void Win::CourseLoad(int code, int subCode, const QString& text) {
  QApplication::processEvents();
  if (code != 0) {
    HideAll();
    ShowError(code, subCode, text);
    session->Abandon();
  }
  setCursor(Qt::ArrowCursor);
  side->setEnabled(true);
  QApplication::processEvents();
}
