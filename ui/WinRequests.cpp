// The main window's small server requests: queued uploads, the update check, course
// images and the support page. All on the main thread with asynchronous replies.
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSqlError>
#include <QVariant>

#include "app/Bounded.h"
#include "app/Build.h"
#include "app/Configs.h"
#include "app/Uploads.h"
#include "core/Session.h"
#include "player/Captions.h"
#include "ui/PlainName.h"
#include "ui/WSide.h"
#include "ui/Win.h"
#include "views/ImageFile.h"

namespace {

constexpr int KindBase = 109;  // record kind byte = KindBase - kind number (-1, -2)

// Answer caps: the update answer is two build numbers; a picture or a caption file larger
// than its reader takes is not stored.
constexpr qint64 UpdateBytes = 4 << 10;
constexpr qint64 ImageBytes = ImageFile::MaxBytes;
constexpr qint64 CaptionBytes = Captions::MaxBytes;
// The answer to an upload is not read; a body over this is no answer of the course
// server's, and the record stays queued.
constexpr qint64 UploadBytes = 64 << 10;
constexpr int Ok = 200;

// Whether an image answer's body is what its name asks for: a picture the image readers
// recognise by its bytes, or a WebVTT caption file. A portal's page, an error text or an
// empty body is neither, and is not stored in place of the file.
bool Fits(const QByteArray& body, bool caption) {
  if (body.isEmpty()) return false;
  if (caption) return !Captions::Read(body).refused;
  QBuffer buffer;
  buffer.setData(body);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  return reader.canRead();
}

// The course server URL with its "?" replaced by path + "?".
QUrl ApiPath(const QString& path) {
  QString api = Build::Api();
  api.replace(api.indexOf(QLatin1Char('?')), 1, path + QLatin1Char('?'));
  return QUrl(api);
}

}  // namespace

void Win::Upload(int id, QByteArray body, bool storeOnly) {
  if (id < 0) {
    QByteArray record;
    record.append(char(KindBase - id));
    record.append(char(Build::Platform));
    record += session->lid();
    record += session->cid();
    record += body;
    body = record;
    QSqlError error;
    id = Uploads::Add(body, &error);  // -1: not stored, nothing to delete
    if (id < 0) DbError(error);       // still sent below, unless only stored
    if (storeOnly) return;
  }
  QNetworkRequest request(Build::Api());
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
  QNetworkReply* reply = net->post(request, body);
  Bounded::Arm(reply, UploadBytes, false);
  connect(reply, &QNetworkReply::finished, this, [reply, id] {
    if (reply->error() != QNetworkReply::NoError || id < 0) return;  // stays queued
    Uploads::Remove(id);
  });
}

void Win::Resend() {
  for (const Uploads::Record& r : Uploads::All()) Upload(r.id, r.body, false);
}

void Win::UpdateCheck() {
  QNetworkReply* reply = net->get(QNetworkRequest(ApiPath(QStringLiteral("player/"))));
  Bounded* answer = Bounded::Arm(reply, UpdateBytes);
  connect(reply, &QNetworkReply::finished, this, [this, reply, answer] {
    if (answer->Error() != QNetworkReply::NoError) return;
    const QList<QByteArray> parts = answer->Body().split('-');
    if (parts.size() != 2) return;
    const int minimum = parts[0].toInt();  // not a number: 0
    const int latest = parts[1].toInt();
    if (latest <= Build::Number) return;
    HideAll();
    if (minimum > Build::Number) {
      ShowError(550);
      upgradeRequired = true;  // this build may no longer be used
      SideShow(false);
    } else {
      ShowError(1);
    }
  });
}

void Win::Image(const QString& name, const std::function<void()>& done) {
  Image(session->dir(), name, done);
}

void Win::Image(QDir folder, const QString& name, const std::function<void()>& done, bool caption) {
  // The folder was taken before events run here: a course opened meanwhile does not
  // receive this course's images.
  QApplication::processEvents();
  auto finish = [done] {
    if (done) done();
  };
  if (name.isEmpty() || !PlainName(name)) {
    finish();  // refused like a failed download
    return;
  }
  const QString target = folder.filePath(QStringLiteral("data/") + name);
  if (QFile::exists(target)) {
    finish();
    return;
  }
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name)) + QStringLiteral("?");
  QString api = Build::Api();
  api.replace(api.indexOf(QLatin1Char('?')), 1, QStringLiteral("img/") + encoded);
  QNetworkReply* reply = net->get(QNetworkRequest(QUrl(api, QUrl::StrictMode)));
  Bounded* answer = Bounded::Arm(reply, caption ? CaptionBytes : ImageBytes);
  connect(reply, &QNetworkReply::finished, this, [reply, answer, target, caption, finish] {
    // Only a 200 with the file's body is the file (an unfollowed redirect ends without an
    // error); anything else writes nothing, so the next opening asks again.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray body =
        answer->Error() == QNetworkReply::NoError && status == Ok ? answer->Body() : QByteArray();
    if (!Fits(body, caption)) body.clear();
    // An SVG is stored without what it names, which Qt's SVG reader would open wherever the
    // picture is shown; one that cannot be read so (gzip, not XML) is not stored.
    if (!caption && ImageFile::SvgLike(body.left(64))) body = ImageFile::Defused(body);
    if (!body.isEmpty()) {
      // Written whole or not at all, so a cut write never passes for the image.
      QSaveFile file(target);
      if (file.open(QIODevice::WriteOnly)) {
        file.write(body);
        file.commit();
      }
    }
    finish();
  });
}

void Win::Images(const QJsonArray& items) { Images(session->dir(), items); }

void Win::Images(QDir folder, const QJsonArray& items) {
  for (const QJsonValue& v : items) {
    const QJsonObject o = v.toObject();
    if (o.contains(QStringLiteral("items")))
      Images(folder, o.value(QStringLiteral("items")).toArray());
    if (o.contains(QStringLiteral("img")))
      Image(folder, o.value(QStringLiteral("img")).toString(), {});
    if (o.contains(QStringLiteral("imgs")))
      for (const QJsonValue& i : o.value(QStringLiteral("imgs")).toArray())
        Image(folder, i.toString(), {});
    // A media entry's caption files come the same way ("subs": [{"file": ...}]).
    for (const QJsonValue& s : o.value(QStringLiteral("subs")).toArray())
      Image(folder, s.toObject().value(QStringLiteral("file")).toString(), {}, true);
  }
}

void Win::Support() {
  QDesktopServices::openUrl(QUrl(Build::SupportUrl() + QString::fromLatin1(session->lid().toHex()) +
                                 QLatin1Char('/') + QString::fromLatin1(session->cid().toHex())));
}
