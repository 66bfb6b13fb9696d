// Bounds on one server answer. The body is read as it arrives and kept up to a cap (or
// dropped when the caller needs no body), and the whole request has a time limit, not
// only a limit on silence; past either the reply ends like a failed transfer
// (OperationCanceledError) on the caller's own error path. The reply must be one its manager
// deletes once finished. The reply's read
// buffer is kept small, so that a fast server cannot pile bytes up in memory while the
// reply's thread is busy: the network layer reads the socket only as fast as they are
// taken. The thread of the reply.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <atomic>

class Bounded : public QObject {
 public:
  // Bytes the network layer holds for a reply before it stops reading its socket; the
  // downloaders set it on their streaming replies too.
  static constexpr qint64 ReadBuffer = 256 << 10;
  // A request not finished after this long has failed: no answer of ours takes that long,
  // and a server that drips its answer must not keep the course opening for ever.
  static constexpr int TotalMs = 30000;
  // The limit in force (TotalMs); tests shorten it.
  static std::atomic<int> limitMs;

  // Arms reply, which must not have started yet (arm it at once after get or post): a body
  // over cap bytes (cap < 0: any size, only sensible without keep), announced or arriving,
  // ends it, and so does the end of the time limit. With keep the body is kept for Body;
  // without, it is read and dropped as it arrives. The returned object is a child of the reply.
  static Bounded* Arm(QNetworkReply* reply, qint64 cap, bool keep = true);

  // The reply's error, or OperationCanceledError once a bound ended it (also when the
  // reply finished on its own before the end took effect).
  QNetworkReply::NetworkError Error() const;
  // The body that arrived (with what is still buffered), at most cap bytes; empty once a
  // bound ended the reply.
  QByteArray Body();

 private:
  Bounded(QNetworkReply* reply, qint64 cap, bool keep);
  void Take();
  void Abort();

  QNetworkReply* reply;
  qint64 cap;
  bool keep;
  bool cut = false;
  QByteArray body;
  qint64 dropped = 0;  // bytes read and not kept
};
