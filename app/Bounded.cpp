#include "app/Bounded.h"

#include <QNetworkReply>
#include <QTimer>

std::atomic<int> Bounded::limitMs{Bounded::TotalMs};

Bounded::Bounded(QNetworkReply* r, qint64 c, bool k) : QObject(r), reply(r), cap(c), keep(k) {}

Bounded* Bounded::Arm(QNetworkReply* reply, qint64 cap, bool keep) {
  auto* b = new Bounded(reply, cap, keep);
  reply->setReadBufferSize(ReadBuffer);
  connect(reply, &QNetworkReply::metaDataChanged, b, [b] {
    // An announced length over the cap is refused before its first byte.
    const QVariant length = b->reply->header(QNetworkRequest::ContentLengthHeader);
    if (b->cap >= 0 && length.isValid() && length.toLongLong() > b->cap) b->Abort();
  });
  connect(reply, &QIODevice::readyRead, b, &Bounded::Take);
  auto* timer = new QTimer(b);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, b, &Bounded::Abort);
  connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
  timer->start(limitMs.load());
  return b;
}

void Bounded::Take() {
  while (reply->bytesAvailable() > 0) {
    if (!keep || cut) {
      // Read, so that the network layer goes on; counted against the cap all the same.
      const qint64 n = reply->skip(reply->bytesAvailable());
      if (n <= 0) break;
      dropped += n;
      if (!cut && cap >= 0 && dropped > cap) Abort();
      continue;
    }
    // One byte more than the cap tells an answer over it.
    const QByteArray bytes = reply->read(cap < 0 ? reply->bytesAvailable() : cap - body.size() + 1);
    if (bytes.isEmpty()) break;
    body += bytes;
    if (cap >= 0 && body.size() > cap) Abort();
  }
}

QNetworkReply::NetworkError Bounded::Error() const {
  return cut ? QNetworkReply::OperationCanceledError : reply->error();
}

QByteArray Bounded::Body() {
  Take();
  return body;
}

void Bounded::Abort() {
  if (cut || reply->isFinished()) return;
  cut = true;
  body.clear();
  // The caller's finished handler runs within this and may process events, which deletes
  // the reply: so from the event loop, not from inside one of the reply's signals, and
  // close, which (unlike abort) touches the reply no more once finished is emitted. The
  // transfer ends when the reply is deleted, as every reply of ours is once finished.
  QMetaObject::invokeMethod(
      this,
      [r = reply] {
        if (!r->isFinished()) r->close();
      },
      Qt::QueuedConnection);
}
