/*
 * Sends one HTTP/1.1 request at a time over a non-blocking socket and reads the answer back, in
 * the clear or through OpenSSL. Request connects when needed, sends with SendAll and lets More add
 * bytes until the head and then the body are there. Whenever one of these would block, WaitFor
 * polls the socket up to a deadline shared by the whole request. A failed step closes the
 * connection, so the next request starts on a new one.
 */
#include "tests/harness/RawHttp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QList>

#include <chrono>

namespace {

qint64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// True also when poll reports only an error or a hang-up: the caller's next socket call finds that
// out. A signal restarts the wait with the time that is left.
bool WaitFor(int sock, short events, qint64 deadline) {
  for (;;) {
    const qint64 left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd p{sock, events, 0};
    const int r = ::poll(&p, 1, int(left));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

// The poll event OpenSSL waits for, or 0 when the connection has failed or ended. A write may need
// POLLIN and a read POLLOUT, so callers wait for what this returns.
short Wants(SSL* ssl, int r) {
  const int e = SSL_get_error(ssl, r);
  return e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
}

}  // namespace

// Takes the first line with that name, in any case; trimming also removes the "\r" that splitting
// at "\n" leaves.
QByteArray RawHttp::Answer::Header(const QByteArray& name) const {
  for (const QByteArray& line : head.split('\n')) {
    const int colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

RawHttp::RawHttp(const QString& host, int port, bool tls, quint32 source)
    : host(host), port(port), tls(tls), source(source) {}

void RawHttp::Close() {
  if (ssl) {
    SSL_free(ssl);
    ssl = nullptr;
  }
  if (ctx) {
    SSL_CTX_free(ctx);
    ctx = nullptr;
  }
  if (sock >= 0) ::close(sock);
  sock = -1;
  pending.clear();
  // SSL_get_error looks at the thread's error queue too, so an error left here could spoil the
  // next connection's results.
  ERR_clear_error();
}

bool RawHttp::Connect(int timeoutMs) {
  // An open socket counts as connected, so every failure below must Close, or the next call would
  // take a half-made connection for a ready one.
  if (sock >= 0) return true;
  const qint64 deadline = NowMs() + timeoutMs;
  sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0) return false;
  const int one = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port is still 0 here, so the system picks the local one; the address is then reused for
  // the server's.
  if (source) {
    addr.sin_addr.s_addr = htonl(source);
    if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      Close();
      return false;
    }
  }
  addr.sin_port = htons(quint16(port));
  if (::inet_pton(AF_INET, host.toLatin1().constData(), &addr.sin_addr) != 1 ||
      (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 &&
       errno != EINPROGRESS) ||
      !WaitFor(sock, POLLOUT, deadline)) {
    Close();
    return false;
  }
  int error = 0;
  socklen_t len = sizeof(error);
  // A refused connection makes the socket writable as well; only SO_ERROR tells the two apart.
  if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
    Close();
    return false;
  }
  if (!tls) return true;
  ctx = SSL_CTX_new(TLS_client_method());
  ssl = ctx ? SSL_new(ctx) : nullptr;
  if (!ssl || SSL_set_fd(ssl, sock) != 1) {
    Close();
    return false;
  }
  for (;;) {
    const int r = SSL_connect(ssl);
    if (r == 1) return true;
    const short want = Wants(ssl, r);
    if (!want || !WaitFor(sock, want, deadline)) {
      Close();
      return false;
    }
  }
}

bool RawHttp::SendAll(const QByteArray& data, qint64 deadline) {
  qint64 sent = 0;
  while (sent < data.size()) {
    short want = POLLOUT;
    if (ssl) {
      // After a wait the call is repeated with the same pointer and length, as OpenSSL demands:
      // sent moves only on success.
      const int n = SSL_write(ssl, data.constData() + sent, int(data.size() - sent));
      if (n > 0) {
        sent += n;
        continue;
      }
      want = Wants(ssl, n);
      if (!want) return false;
    } else {
      // MSG_NOSIGNAL turns a connection closed by the server into an error instead of a SIGPIPE
      // that would end the program.
      const ssize_t n =
          ::send(sock, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
      if (n > 0) {
        sent += n;
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
    if (!WaitFor(sock, want, deadline)) return false;
  }
  return true;
}

bool RawHttp::More(QByteArray& in, qint64 deadline) {
  char buf[65536];
  for (;;) {
    short want = POLLIN;
    if (ssl) {
      // Read before polling: OpenSSL may already hold decrypted bytes that the socket no longer
      // shows.
      const int n = SSL_read(ssl, buf, sizeof(buf));
      if (n > 0) {
        in.append(buf, n);
        return true;
      }
      want = Wants(ssl, n);
      if (!want) return false;
    } else {
      const ssize_t n = ::recv(sock, buf, sizeof(buf), 0);
      if (n > 0) {
        in.append(buf, int(n));
        return true;
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
    }
    if (!WaitFor(sock, want, deadline)) return false;
  }
}

RawHttp::Answer RawHttp::Request(const QByteArray& method, const QByteArray& target,
                                 const QByteArray& body, const QByteArray& extra, int timeoutMs) {
  Answer a;
  const qint64 deadline = NowMs() + timeoutMs;
  if (!Connect(timeoutMs)) return a;
  QByteArray request = method + ' ' + target + " HTTP/1.1\r\n";
  if (!extra.toLower().startsWith("host:") && !extra.toLower().contains("\nhost:"))
    request += "Host: " + host.toLatin1() + "\r\n";
  request += extra;
  if (!body.isEmpty() || method == "POST")
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  request += "\r\n" + body;
  if (!SendAll(request, deadline)) {
    Close();
    return a;
  }
  QByteArray in = pending;
  pending.clear();
  int end;
  while ((end = in.indexOf("\r\n\r\n")) < 0)
    if (!More(in, deadline)) {
      Close();
      return a;
    }
  a.head = in.left(end + 2);
  const QByteArray length = a.Header("Content-Length");
  // Without a Content-Length this is 0: the body stays empty and whatever follows the head goes to
  // pending.
  const qint64 size = length.toLongLong();
  while (in.size() - (end + 4) < size)
    if (!More(in, deadline)) {
      Close();
      return a;
    }
  // With end = 38 and size = 5 the body is bytes 42 to 46, and pending starts at 47.
  a.body = in.mid(end + 4, int(size));
  pending = in.mid(end + 4 + int(size));
  // In "HTTP/1.1 200 OK" the code starts at index 9. It is set only once the body is complete, so
  // a cut answer may have a head but keeps status 0.
  a.status = a.head.startsWith("HTTP/1.") ? a.head.mid(9, 3).toInt() : 0;
  if (a.Header("Connection").toLower() == "close") Close();
  return a;
}
