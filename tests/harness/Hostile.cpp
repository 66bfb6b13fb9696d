/*
 * Answers each HTTP connection with one scripted response and measures this process's memory. The
 * listener and its sockets live on the owner's thread, and each accepted socket gets a connection
 * object that collects a request, copies the current script and writes the answer in pieces as the
 * socket drains. The script and request bodies cross threads under the owner's mutex, the counters
 * as atomics. Listen has to succeed before Port gives a usable number.
 */
#include "tests/harness/Hostile.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include "tests/harness/TestServer.h"

namespace {

constexpr qint64 Backlog = 256 << 10;  // bytes queued on a socket before the next write waits

// Takes the number after the key: "VmRSS:   2048 kB" gives 2048. Returns -1 if the file can't be
// opened or has no such line.
qint64 StatusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
  return -1;
}

}  // namespace

// The server on the Hostile thread; one HostileConnection per accepted socket.
class HostileListener : public QTcpServer {
 public:
  HostileListener(Hostile* h, bool t) : owner(h), tls(t) {}

 protected:
  void incomingConnection(qintptr fd) override;

 private:
  Hostile* owner;
  bool tls;
};

// One accepted connection: reads one request, then answers it by the script. A child of
// its socket, which is the listener's: a connection still open when the server goes is
// freed with it.
class HostileConnection : public QObject {
 public:
  HostileConnection(Hostile* h, QTcpSocket* s) : QObject(s), owner(h), socket(s) {
    ++owner->open;
    connect(s, &QTcpSocket::readyRead, this, [this] { Read(); });
    connect(s, &QTcpSocket::bytesWritten, this, [this] { Fill(); });
    if (auto* ssl = qobject_cast<QSslSocket*>(s))
      connect(ssl, &QSslSocket::encryptedBytesWritten, this, [this] { Fill(); });
    connect(s, &QTcpSocket::disconnected, this, [this] { End(); });
    connect(&drip, &QTimer::timeout, this, [this] { Drop(); });
  }

 private:
  void Read() {
    got += socket->readAll();
    // One connection answers one request; later bytes are still drained from the socket but start
    // nothing.
    if (answering) return;
    const int end = got.indexOf("\r\n\r\n");
    if (end < 0) return;
    qint64 length = 0;
    for (const QByteArray& line : got.left(end).split('\n'))
      if (line.toLower().startsWith("content-length:"))
        length = line.mid(15).trimmed().toLongLong();
    // Waits for the whole body: with the blank line at 100 and a length of 20, nothing happens
    // before 124 bytes are in. Without a Content-Length the body counts as empty.
    if (got.size() < end + 4 + length) return;
    answering = true;
    // A copy, so a later Set doesn't alter an answer under way.
    script = owner->Get();
    {
      QMutexLocker lock(&owner->mutex);
      owner->bodies << got.mid(end + 4, int(length));
    }
    // Counted after the body is stored, so whoever sees the new count also finds the body.
    ++owner->requests;
    QByteArray head = "HTTP/1.1 " + script.status + "\r\n" + script.headers;
    // A scripted length wins even when it disagrees with the body; at -1 no header is sent and the
    // closing connection marks the end.
    const qint64 announced = script.length >= 0              ? script.length
                             : script.mode == Hostile::Whole ? script.body.size()
                                                             : -1;
    if (announced >= 0) head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (script.mode == Hostile::Drip)
      drip.start(script.dripMs);
    else
      Fill();
  }

  qint64 Queued() const {
    const auto* ssl = qobject_cast<const QSslSocket*>(socket);
    // Over TLS, written bytes move on to a second, encrypted buffer; without counting it, a
    // stalled client would look drained.
    return socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
  }

  // Writes on while little is queued: the body once (Whole) or over and over (Endless).
  void Fill() {
    if (!answering || done || script.mode == Hostile::Drip ||
        socket->state() != QAbstractSocket::ConnectedState)
      return;
    const QByteArray& body = script.body;
    while (Queued() < Backlog) {
      // Precedes the empty-body check, which in turn keeps the modulo below from dividing by zero.
      if (script.mode == Hostile::Whole && at >= body.size()) return Close();
      if (body.isEmpty() || written >= Hostile::SafetyBytes) return Close();
      const int from = int(at % body.size());
      // A 600000-byte body goes out as 262144, 262144 and 75712 bytes; Endless then wraps to 0.
      const QByteArray piece = body.mid(from, int(std::min<qint64>(body.size() - from, Backlog)));
      at += piece.size();
      Send(piece);
    }
  }

  void Drop() {
    // Skips the tick while earlier bytes wait, so a slow client builds up no queue.
    if (done || Queued() > 0) return;
    if (script.body.isEmpty()) return Close();
    Send(script.body.mid(int(at++ % script.body.size()), 1));
  }

  void Send(const QByteArray& bytes) {
    socket->write(bytes);
    written += bytes.size();
    owner->sent += bytes.size();
  }

  void Close() {
    done = true;
    drip.stop();
    // Qt sends what is still queued before it disconnects.
    socket->disconnectFromHost();
  }

  void End() {
    drip.stop();
    --owner->open;
    // Deferred, because this runs inside one of the socket's own signals.
    socket->deleteLater();
    deleteLater();
  }

  Hostile* owner;
  QTcpSocket* socket;
  QByteArray got;
  Hostile::Script script;
  QTimer drip;
  bool answering = false;
  bool done = false;
  // Grows past the body's size; readers take it modulo that size.
  qint64 at = 0;
  qint64 written = 0;
};

void HostileListener::incomingConnection(qintptr fd) {
  QTcpSocket* s = tls ? new QSslSocket(this) : new QTcpSocket(this);
  if (!s->setSocketDescriptor(fd)) return delete s;
  new HostileConnection(owner, s);
  if (auto* ssl = qobject_cast<QSslSocket*>(s)) {
    QFile key(TestServer::KeyFile());
    key.open(QIODevice::ReadOnly);
    ssl->setPrivateKey(QSslKey(&key, QSsl::Rsa));
    ssl->setLocalCertificate(TestServer::CertFile());
    ssl->startServerEncryption();
  }
}

Hostile::Hostile(bool tls) {
  thread.setObjectName(QStringLiteral("hostile"));
  listener = new HostileListener(this, tls);
  listener->moveToThread(&thread);
  // Deferred deletes still run as the thread finishes, so the listener and its sockets are gone
  // before the destructor's wait returns.
  QObject::connect(&thread, &QThread::finished, listener, &QObject::deleteLater);
  thread.start();
}

Hostile::~Hostile() {
  thread.quit();
  thread.wait();
}

bool Hostile::Listen() {
  bool ok = false;
  // Blocks until the listener's thread has run it, which keeps the reference to ok valid; calling
  // it from that thread would deadlock.
  QMetaObject::invokeMethod(
      listener, [this, &ok] { ok = listener->listen(QHostAddress::AnyIPv4); },
      Qt::BlockingQueuedConnection);
  return ok;
}

int Hostile::Port() const { return listener->serverPort(); }

void Hostile::Set(const Script& s) {
  QMutexLocker lock(&mutex);
  script = s;
}

Hostile::Script Hostile::Get() const {
  QMutexLocker lock(&mutex);
  return script;
}

QList<QByteArray> Hostile::Bodies() const {
  QMutexLocker lock(&mutex);
  return bodies;
}

// A failed reading of -1 becomes 0 here through integer division.
qint64 Hostile::RssMb() { return StatusKb("VmRSS:") / 1024; }
qint64 Hostile::PeakMb() { return StatusKb("VmHWM:") / 1024; }

void Hostile::ResetPeak() {
  // Writing 5 to clear_refs resets the peak resident size (VmHWM) to the current one.
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}
