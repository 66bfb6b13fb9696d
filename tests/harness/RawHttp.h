// A plain HTTP/1.1 client on one connection, over TCP or TLS, from a chosen loopback source
// address: what the server's load and abuse tests and its benchmark speak, without Qt's
// connection pool between them and the server. Answers are read by their Content-Length.
// One object per thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <openssl/ssl.h>

class RawHttp {
 public:
  struct Answer {
    int status = 0;  // 0: no answer (refused, closed, timed out)
    QByteArray head;
    QByteArray body;
    QByteArray Header(const QByteArray& name) const;  // the value, or empty
  };

  // host: a numeric IPv4 address. source: the IPv4 address to connect from (0: any).
  RawHttp(const QString& host, int port, bool tls, quint32 source = 0);
  ~RawHttp() { Close(); }
  RawHttp(const RawHttp&) = delete;
  RawHttp& operator=(const RawHttp&) = delete;

  // Connects (and makes the TLS handshake) unless connected; false when that fails.
  bool Connect(int timeoutMs = 10000);
  // A request on the connection, connecting first when there is none; the connection stays
  // for the next one unless the answer closes it. extra: further header lines, each ending
  // in "\r\n" (a Host line there replaces the host given).
  Answer Request(const QByteArray& method, const QByteArray& target, const QByteArray& body = {},
                 const QByteArray& extra = {}, int timeoutMs = 10000);
  void Close();
  bool Connected() const { return sock >= 0; }

  static quint32 Loopback(int a, int b, int c) {  // 127.a.b.c
    return 0x7f000000u | quint32(a) << 16 | quint32(b) << 8 | quint32(c);
  }

 private:
  bool SendAll(const QByteArray& data, qint64 deadline);
  // Reads at least one more byte into in; false on close, error or the deadline.
  bool More(QByteArray& in, qint64 deadline);

  const QString host;
  const int port;
  const bool tls;
  const quint32 source;
  int sock = -1;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  QByteArray pending;  // bytes read past the last answer
};
