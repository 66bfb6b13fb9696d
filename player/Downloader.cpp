#include "player/Downloader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator64>
#include <QStorageInfo>
#include <algorithm>

#include "app/Bounded.h"
#include "app/Build.h"
#include "player/EX.h"
#include "player/Fit.h"
#include "player/MediaFile.h"

namespace {

constexpr int HostPairs = 10;        // mask bits 0..9
constexpr int TimeoutStepMs = 1000;  // transfer time-out grows by this every two passes
constexpr int TimeoutMaxMs = 20000;
constexpr int PauseStepMs = 100;   // retry pause is (2j + 2) steps
constexpr int StatusFromPass = 5;  // j from which the retry message is shown
constexpr qint64 MiB = 1048576;
constexpr int RangeNotSatisfiable = 416;

}  // namespace

Downloader::Downloader(MediaFile* f, std::function<void()> g) : file(f), grown(std::move(g)) {
  setObjectName(QStringLiteral("downloader"));
  moveToThread(this);
  start();
  QMetaObject::invokeMethod(
      this,
      [this] {
        manager = new QNetworkAccessManager;
        connect(this, &QThread::finished, manager, &QObject::deleteLater);
      },
      Qt::QueuedConnection);
}

Downloader::~Downloader() {
  stop = true;
  quit();
  wait();
}

void Downloader::SetPath(const QString& p) {
  QMutexLocker lock(&textMutex);
  path = p;
}

QString Downloader::Status() const {
  QMutexLocker lock(&textMutex);
  return status;
}

void Downloader::SetStatus(const QString& text) {
  QMutexLocker lock(&textMutex);
  status = text;
}

qint64 Downloader::Size() const { return file->Size(); }

void Downloader::Reset() {
  error = 0;
  attempt = 0;
  stop = false;
  ready = false;
  SetStatus(QString());
}

void Downloader::Start(const QString& name, qint64 needed, int mask, int v) {
  version = v;
  const QStorageInfo volume(QFileInfo(file->Name()).absolutePath());
  const qint64 missing = needed - file->Size();
  if (volume.bytesAvailable() - missing < 0)
    throw EX(14, int((missing - volume.bytesAvailable() + MiB - 1) / MiB),  // rounded up
             volume.displayName() + QChar(0x200E));

  hosts.clear();
  const int bits = std::max(mask, 1);
  for (int p = 0; p < HostPairs; ++p)
    if (bits & (1 << p)) hosts.append(p);
  if (hosts.size() >= 2) {
    QRandomGenerator* random = QRandomGenerator64::global();
    for (int i = hosts.size() - 1; i >= 1; --i) {
      const quint64 r = random->generate();  // 32 bits
      hosts.swapItemsAt(i, int((quint64(i) + 1) * r >> 32));
    }
  }
  {
    QMutexLocker lock(&textMutex);
    request = path + name + QStringLiteral(".qorv");
  }
  expected = needed;
  media = needed - Fit::HZ[std::clamp(version.load(), 0, Fit::Versions - 1)];
  running = true;
  QMetaObject::invokeMethod(
      this, [this] { Download(); }, Qt::QueuedConnection);
}

void Downloader::Stop() {
  stop = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (reply) reply->abort();
      },
      Qt::QueuedConnection);
}

void Downloader::Download() {
  if (stop) {
    running = false;
    return;
  }
  const int n = hosts.size();
  if (n == 0) error = 580;
  running = (error == 0);
  if (error) return;

  const int k = attempt;
  const int host = hosts[k % n] * 2 + (k / n) % 2;
  const QString pattern = Build::ContentHost();
  const QString hostName = pattern.arg(host);  // named in the status text of a failure
  const QUrl url(QStringLiteral("http://") + hostName + QLatin1Char('/') + request +
                 QStringLiteral("?bytes=%1&r=%2&f=%3&v=%4")
                     .arg(file->Size())
                     .arg(k)
                     .arg(version.load())
                     .arg(Build::Number));
  ++attempt;
  judged = moved = false;
  skip = 0;

  QNetworkRequest req(url);
  if (file->Size() > 0) req.setRawHeader("Range", Fit::Range(file->Size()));
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setTransferTimeout(std::min(TimeoutMaxMs, (k / (2 * n) + 1) * TimeoutStepMs));
  reply = manager->get(req);
  // The network layer reads on only as fast as the chunks are written: a host that sends
  // faster than the disk takes them (or a body without end) piles nothing up in memory.
  reply->setReadBufferSize(Bounded::ReadBuffer);
  QNetworkReply* r = reply;
  connect(r, &QIODevice::readyRead, this, [this] { Chunk(); });
  connect(r, &QNetworkReply::finished, this, [this, r, index = k % n, n, hostName] {
    if (r == reply) Finished(index, n, hostName);
  });
}

void Downloader::Chunk() {
  if (!reply) return;
  if (stop) {
    reply->abort();
    return;
  }
  const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || http > 299) {
    reply->readAll();
    return;
  }
  SetStatus(QString());
  QByteArray bytes = reply->readAll();
  if (bytes.isEmpty() || (!judged && !Accept(bytes))) return;
  if (skip > 0 && !Fit::Pass(&bytes, &skip)) return;  // what the file has already
  // One writer per file: it must still end where this answer continues it. Another
  // writer's bytes end the attempt, and the next one asks from the real size.
  const qint64 at = file->Size();
  const qint64 n = std::min<qint64>(bytes.size(), expected - at);  // never past the end
  switch (file->AppendAt(at, bytes.constData(), n)) {
    case MediaFile::Moved:
      moved = true;
      reply->abort();
      return;
    case MediaFile::Failed:
      stop = true;
      error = 13;
      reply->abort();
      return;
    case MediaFile::Written:
      break;
  }
  ready = true;
  grown();
  if (n < bytes.size()) reply->abort();  // complete: the rest is not the file's
}

bool Downloader::Accept(const QByteArray& bytes) {
  const qint64 size = file->Size();
  if (size == 0) {
    // A file started from scratch takes its header size from the version the server sends.
    const int first = quint8(bytes.at(0));
    if (first >= Fit::Versions) {
      error = 581;  // a header this player does not know
      reply->abort();
      return false;
    }
    version = first;
    expected = media + Fit::HZ[first];
  }
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  switch (Fit::Judge(http, size, expected, length.isValid() ? length.toLongLong() : -1,
                     reply->rawHeader("Content-Range"))) {
    case Fit::Skip:
      skip = size;
      Q_FALLTHROUGH();
    case Fit::Write:
      judged = true;
      return true;
    case Fit::Short:
      error = Short;
      break;
    case Fit::Complete:
    case Fit::Refuse:
      break;  // a failed attempt: asked again after the pause
  }
  reply->abort();
  return false;
}

void Downloader::Finished(int index, int n, const QString& hostName) {
  const QNetworkReply::NetworkError net = reply->error();
  const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray range = reply->rawHeader("Content-Range");
  reply->deleteLater();
  reply = nullptr;

  const qint64 size = file->Size();
  if (stop || error || size >= expected) {
    running = false;  // stopped, failed, or complete
  } else if (moved) {
    Download();  // from the real size
  } else if (net == QNetworkReply::NoError && http < 300) {
    // One reply carries the whole rest of the file: ending short of it without a fault
    // means the server has no more.
    if (size < expected) error = Short;
    running = false;
  } else if (http == RangeNotSatisfiable &&
             Fit::Judge(http, size, expected, -1, range) == Fit::Short) {
    error = Short;  // the server's file ends where the local one does
  } else if (http >= 300 && http <= 399) {
    if (index < hosts.size()) hosts.removeAt(index);
    Download();
  } else if (http == 500) {
    version = 3;
    if (!file->Truncate())
      error = 13;
    else
      Download();
  } else if (http > 500) {
    error = http;
  } else {
    const int j = std::min(attempt / (2 * n), 9);
    if (j >= StatusFromPass)
      SetStatus(QCoreApplication::translate("QObject", "Error %1 while downloading from %2")
                    .arg(int(net))
                    .arg(hostName));
    for (int i = 0; i < 2 * j + 2 && !stop; ++i) QThread::msleep(PauseStepMs);
    Download();
  }
  if (error) running = false;
}
