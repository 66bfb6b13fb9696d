#include "downloads/SDownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStorageInfo>
#include <QUrl>

#include "app/Bounded.h"
#include "app/Build.h"
#include "downloads/SDownloads.h"

namespace {

constexpr int TransferTimeoutMs = 30000;  // a stalled transfer ends after this
constexpr int PauseStepMs = 100;          // a stop ends the retry pause within this
constexpr int MaxRedirects = 10;          // more in a row wait like a network failure
constexpr int Restart = 400;              // the content server's "start the file again"

}  // namespace

SDownloader::SDownloader(SDownloads* p) : pane(p) {
  moveToThread(this);
  start();
  QMetaObject::invokeMethod(
      this,
      [this] {
        manager = new QNetworkAccessManager;
        manager->setTransferTimeout(TransferTimeoutMs);
        manager->setAutoDeleteReplies(true);
        file = new QFile(manager);
        connect(this, &QThread::finished, manager, &QObject::deleteLater);
      },
      Qt::QueuedConnection);
}

SDownloader::~SDownloader() {
  keepGoing = false;
  Stop();
  quit();
  wait();
}

void SDownloader::Stop() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (reply) reply->abort();
      },
      Qt::QueuedConnection);
}

void SDownloader::Start(const QString& u, const QString& path, qint64 s, qint64 r) {
  QMetaObject::invokeMethod(
      this,
      [this, u, path, s, r] {
        url = u;
        row = r;
        size = s;
        result = -1;
        sub = 0;
        redirects = 0;
        emptied = false;
        percent = -1;
        total = 0;
        QDir().mkpath(QFileInfo(path).absolutePath());  // a course whose files were deleted
        file->setFileName(path);
        // Unbuffered: a write that fails (a full disk) leaves nothing behind to be
        // written later at another place.
        if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
          End(2, int(file->error()));
          return;
        }
        const qint64 have = file->size();
        char first = EmptyVersion;
        if (have > 0 && (!file->getChar(&first) || first < 0 || first >= Versions)) {
          // Not a header this player knows: leave the file as it is.
          End(581, 0);
          return;
        }
        version = have > 0 ? first : EmptyVersion;
        total = HZ[version] + size;
        if (have >= total) {
          End(0, 0);  // complete: progress 1
          return;
        }
        if (have > 0 && !file->seek(have)) {
          End(2, int(file->error()));
          return;
        }
        const QStorageInfo volume(QFileInfo(path).absolutePath());
        if (volume.isValid() && volume.bytesAvailable() < total - have) {
          End(1, 0);
          return;
        }
        Report(Progress(), 0, 0);
        host = 0;
        attempt = 0;
        Request();
      },
      Qt::QueuedConnection);
}

double SDownloader::Progress() const {
  return total > 0 ? double(file->size()) / double(total) : 0;
}

void SDownloader::Report(double progress, int code, int s) {
  const qint64 r = row;
  SDownloads* p = pane;
  QMetaObject::invokeMethod(
      pane, [p, r, progress, code, s] { p->Update(r, progress, code, s); }, Qt::QueuedConnection);
}

void SDownloader::End(int code, int s) {
  const double progress = file->isOpen() ? Progress() : 0;
  file->close();
  running = false;
  Report(progress, code, s);
}

void SDownloader::Request() {
  offset = file->size();
  judged = moved = false;
  skip = 0;
  const QString secure = attempt % 2 ? QStringLiteral("s") : QString();
  const QUrl target(url.arg(secure, QString::number(host)) +
                    QStringLiteral("?r=%1&f=%2&v=%3&bytes=%4")
                        .arg(attempt)
                        .arg(version)
                        .arg(Build::Number)
                        .arg(offset));
  QNetworkRequest req(target);
  if (offset > 0) req.setRawHeader("Range", Fit::Range(offset));
  // Redirects are the server's way of naming another host: never followed by the network
  // layer, read by their status.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  reply = manager->get(req);
  // The network layer reads on only as fast as the chunks are written: a host that sends
  // faster than the disk takes them (or a body without end) piles nothing up in memory.
  reply->setReadBufferSize(Bounded::ReadBuffer);
  QNetworkReply* r = reply;
  connect(r, &QIODevice::readyRead, this, [this, r] {
    if (r == reply) Receive();
  });
  connect(r, &QNetworkReply::finished, this, [this, r] {
    if (r == reply) Finish();
  });
}

void SDownloader::Receive() {
  const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  QByteArray bytes = reply->readAll();  // also what is not written: it is not kept
  if (!keepGoing || result > 0 || reply->error() != QNetworkReply::NoError || http > 299) return;
  if (bytes.isEmpty() || (!judged && !Accept(bytes))) return;
  if (skip > 0 && !Fit::Pass(&bytes, &skip)) return;  // what the file has already
  // One writer per file: it must still end where this answer continues it. Another
  // writer's bytes end the attempt, and the next one asks from the real size.
  if (file->size() != offset) {
    moved = true;
    reply->abort();
    return;
  }
  const qint64 n = std::min<qint64>(bytes.size(), total - offset);  // never past the end
  if (!Fit::Put(file, offset, bytes.constData(), n)) {
    result = 3;
    sub = int(file->error());
    reply->abort();
    return;
  }
  offset += n;
  if (n < bytes.size()) reply->abort();  // complete: the rest is not the file's
  const double progress = Progress();
  const int now = int(progress * 100);
  if (now != percent || progress >= 1) {
    percent = now;
    Report(progress, 0, 0);
  }
}

bool SDownloader::Accept(const QByteArray& bytes) {
  if (offset == 0) {
    // A file started from scratch takes its header size from what the server sends.
    const char first = bytes.at(0);
    if (first < 0 || first >= Versions) {
      result = 581;
      reply->abort();
      return false;
    }
    version = first;
    total = HZ[version] + size;
  }
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const Fit::Verdict verdict =
      Fit::Judge(http, offset, total, length.isValid() ? length.toLongLong() : -1,
                 reply->rawHeader("Content-Range"));
  judged = verdict == Fit::Write || verdict == Fit::Skip;
  if (verdict == Fit::Skip) skip = offset;
  if (!judged) reply->abort();  // a failed attempt: asked again after the pause
  return judged;
}

void SDownloader::Finish() {
  const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  reply = nullptr;

  if (result > 0 || !keepGoing) {
    End(result, sub);
    return;
  }
  if (file->size() >= total) {
    End(-1, 0);  // complete: progress 1
    return;
  }
  if (moved) {
    Request();  // from the real size
    return;
  }
  if (http >= 300 && http <= 399) {
    // Also without a network error: Qt reports an unfollowed redirect as a success.
    if (++redirects > MaxRedirects) {
      Retry();
      return;
    }
    host = http - 300;
    attempt = 0;
    Request();
    return;
  }
  if (http == Restart) {
    if (emptied && file->size() == 0) {
      Retry();  // the server refuses even the empty file: do not ask again at once
      return;
    }
    if (!file->resize(0)) {
      sub = int(file->error());
      End(Restart, sub);
      return;
    }
    emptied = true;
    version = 0;
    host = 0;
    attempt = 0;
    Request();
    return;
  }
  if (http < 300) {
    // A network failure, a time-out, an answer that did not fit, or a transfer that ended
    // cleanly short of the total: ask again after the pause.
    Retry();
    return;
  }
  End(http, 0);  // any other status fails the entry with that number
}

void SDownloader::Retry() {
  const int steps = pause / PauseStepMs;
  for (int i = 0; i < steps && keepGoing; ++i) QThread::msleep(PauseStepMs);
  if (!keepGoing) {
    End(-1, 0);
    return;
  }
  redirects = 0;
  ++attempt;
  Request();
}
