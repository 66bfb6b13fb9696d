#include "server/Listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <list>
#include <thread>

namespace {

constexpr unsigned char TlsHandshake = 0x16;  // first byte of a TLS ClientHello record
constexpr int PollStepMs = 100;               // how often waits look at the stop flag
constexpr int WriteStallMs = 5000;            // a write that makes no progress for this long fails
constexpr int KeepAliveMax = 1000;  // requests per connection (each new one costs a TLS handshake)
constexpr int RefuseMs = 2000;      // to hand a refused client its 503 and close
constexpr int ReadBufferBytes = 16 * 1024;
// Forward-secret TLS 1.2 suites, strongest first; TLS 1.3 suites are all forward-secret.
constexpr char Tls12Suites[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr char RefusedAnswer[] =
    "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\nContent-Length: 0\r\n"
    "Connection: close\r\n\r\n";
static_assert(Listener::RetryAfterSeconds == 5, "RefusedAnswer says Retry-After: 5");

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits until the socket is ready for events, the deadline (steady ms) passes or the server
// stops.
bool WaitUntil(int sock, short events, int64_t deadline, const std::atomic<bool>* stopping) {
  for (;;) {
    const int64_t left = deadline - NowMs();
    if (left <= 0 || stopping->load()) return false;
    pollfd p{sock, events, 0};
    const int r = poll(&p, 1, int(std::min<int64_t>(left, PollStepMs)));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

// The socket of the connection whose request this thread is handling.
thread_local int currentSocket = -1;
// Set while a request is handled: it gets no answer (drop), or its connection closes after
// the answer (close).
thread_local bool dropAnswer = false;
thread_local bool closeAfter = false;
// Set by the task queue when it runs a connection on the accepting thread because every
// thread it may start is busy: the connection is closed at once.
thread_local bool noThreadLeft = false;

// The peer has closed its side (it may still read) or the connection is gone.
bool Closed(int sock) {
  pollfd p{sock, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// The connection can no longer carry an answer. A peer that only closed its sending side
// (half-close) still reads it.
bool Broken(int sock) {
  pollfd p{sock, 0, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR));
}

void Address(int sock, bool local, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  auto* sa = reinterpret_cast<sockaddr*>(&addr);
  if ((local ? getsockname(sock, sa, &len) : getpeername(sock, sa, &len)) != 0) return;
  char host[NI_MAXHOST];
  char serv[NI_MAXSERV];
  if (getnameinfo(sa, len, host, sizeof(host), serv, sizeof(serv),
                  NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host;
    port = atoi(serv);
  }
}

// What an OpenSSL call that returned r wants before it is tried again: POLLIN, POLLOUT, or
// 0 when it failed for good.
short SslWants(SSL* ssl, int r) {
  switch (SSL_get_error(ssl, r)) {
    case SSL_ERROR_WANT_READ:
      return POLLIN;
    case SSL_ERROR_WANT_WRITE:
      return POLLOUT;
    default:
      return 0;
  }
}

// The TLS handshake of a non-blocking socket, done by the deadline.
bool Handshake(SSL* ssl, int sock, int64_t deadline, const std::atomic<bool>* stopping) {
  for (;;) {
    const int r = SSL_accept(ssl);
    if (r == 1) return true;
    const short want = SslWants(ssl, r);
    if (!want || !WaitUntil(sock, want, deadline, stopping)) return false;
  }
}

// A connection as httplib reads and writes it: the non-blocking socket, through TLS when
// ssl is set, read through a buffer. Each read waits at most until the deadline of the
// part of the request being read: its head, then its body.
class Connection : public httplib::Stream {
 public:
  Connection(int sock, SSL* ssl, const std::atomic<bool>* stopping,
             const Listener::Timeouts& timeouts)
      : sock(sock), ssl(ssl), stopping(stopping), timeouts(timeouts) {}

  // A new request begins: its head is counted afresh and must be in by the head deadline.
  void BeginRequest() {
    head = true;
    line = lines = headBytes = 0;
    deadline = NowMs() + timeouts.head;
  }
  // Bytes of the connection already read from the socket and not yet handed out.
  bool Buffered() const { return at < filled || (ssl && SSL_pending(ssl) > 0); }

  bool is_readable() const override {
    return Buffered() || WaitUntil(sock, POLLIN, deadline, stopping);
  }
  bool is_writable() const override {
    return !stopping->load() && !Broken(sock) &&
           WaitUntil(sock, POLLOUT, NowMs() + WriteStallMs, stopping);
  }
  ssize_t read(char* ptr, size_t size) override {
    if (at == filled && !Fill()) return -1;
    size_t n = std::min(size, filled - at);
    if (head) {
      const ssize_t counted = CountHead(buffer + at, n);
      if (counted < 0) {
        closeAfter = true;  // what follows is the rest of the refused head, not a request
        return -1;
      }
      n = size_t(counted);
    }
    std::memcpy(ptr, buffer + at, n);
    at += n;
    return ssize_t(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (dropAnswer) return -1;
    const int64_t stall = NowMs() + WriteStallMs;
    for (;;) {
      if (stopping->load() || Broken(sock)) return -1;
      short want = POLLOUT;
      if (ssl) {
        const int n = SSL_write(ssl, ptr, int(std::min<size_t>(size, INT32_MAX)));
        if (n > 0) return n;
        want = SslWants(ssl, n);
        if (!want) return -1;
      } else {
        const ssize_t n = send(sock, ptr, size, MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      }
      if (!WaitUntil(sock, want, stall, stopping)) return -1;
    }
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Address(sock, false, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    Address(sock, true, ip, port);
  }
  socket_t socket() const override { return sock; }

 private:
  // Reads what the socket has into the empty buffer, waiting until the deadline for it.
  bool Fill() {
    for (;;) {
      if (stopping->load()) return false;
      short want = POLLIN;
      if (ssl) {
        const int n = SSL_read(ssl, buffer, sizeof(buffer));
        if (n > 0) {
          at = 0;
          filled = size_t(n);
          return true;
        }
        want = SslWants(ssl, n);
        if (!want) return false;
      } else {
        const ssize_t n = recv(sock, buffer, sizeof(buffer), 0);
        if (n > 0) {
          at = 0;
          filled = size_t(n);
          return true;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      }
      if (!WaitUntil(sock, want, deadline, stopping)) {
        closeAfter = true;  // too slow: whatever it sends later is not read
        return false;
      }
    }
  }

  // Counts the bytes of a request's head up to the empty line that ends it: how many of
  // the n bytes at p belong to the head (all of them, or up to its end), or -1 once a bound
  // is passed. At the head's end the body's deadline starts.
  ssize_t CountHead(const char* p, size_t n) {
    size_t i = 0;
    while (i < n && head) {
      ++headBytes;
      if (p[i] != '\n') {
        ++line;
      } else if (line <= 1) {  // "\r\n" or "\n" alone: the head is complete
        head = false;
        deadline = NowMs() + timeouts.body;
      } else {
        line = 0;
        ++lines;
      }
      ++i;
      if (line > Listener::MaxHeaderLine || lines > Listener::MaxHeaderLines ||
          headBytes > Listener::MaxHeaderBytes)
        return -1;
    }
    return ssize_t(head ? n : i);
  }

  const int sock;
  SSL* const ssl;
  const std::atomic<bool>* const stopping;
  const Listener::Timeouts timeouts;
  int64_t deadline = 0;  // steady ms by which the current read must have its bytes
  bool head = true;      // reading the request line and headers
  int line = 0;          // bytes of the current line so far
  int lines = 0;         // lines of the head so far
  int headBytes = 0;     // bytes of the head so far
  char buffer[ReadBufferBytes];
  size_t at = 0;      // next byte of buffer to hand out
  size_t filled = 0;  // bytes in buffer
};

// Runs every connection on a thread of its own, so that stalled and slowed answers never
// hold back other requests. Threads that finished are joined when the next one starts. At
// most `most` run at once; beyond that a connection is handled (closed at once) on the
// accepting thread, which never waits.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(int most) : most(most) {}

  void enqueue(std::function<void()> fn) override {
    std::unique_lock<std::mutex> g(lock);
    for (auto it = threads.begin(); it != threads.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = threads.erase(it);
      } else {
        ++it;
      }
    }
    if (active >= most) {
      g.unlock();
      noThreadLeft = true;
      fn();
      noThreadLeft = false;
      return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    ++active;
    threads.push_back({std::thread([this, fn = std::move(fn), done] {
                         fn();
                         {
                           std::lock_guard<std::mutex> end(lock);
                           --active;
                         }
                         done->store(true);  // last: a thread marked done is joined at once
                       }),
                       done});
  }
  void shutdown() override {
    std::list<Worker> left;
    {
      std::lock_guard<std::mutex> g(lock);
      left.swap(threads);
    }
    for (auto& t : left) t.thread.join();  // they take the lock as they end
  }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  const int most;
  // Guards threads and active.
  std::mutex lock;
  std::list<Worker> threads;
  int active = 0;  // connections running
};

}  // namespace

bool Slots::Addresses::Take(const std::string& key) {
  if (exempt.count(key)) return true;
  std::lock_guard<std::mutex> g(lock);
  int& n = open[key];
  if (perAddress > 0 && n >= perAddress) return false;
  ++n;
  return true;
}

void Slots::Addresses::Give(const std::string& key) {
  if (exempt.count(key)) return;
  std::lock_guard<std::mutex> g(lock);
  const auto it = open.find(key);
  if (it != open.end() && --it->second <= 0) open.erase(it);
}

int Slots::Addresses::Open(const std::string& key) {
  std::lock_guard<std::mutex> g(lock);
  const auto it = open.find(key);
  return it == open.end() ? 0 : it->second;
}

bool Slots::Take(const std::string& address) {
  if (++open > most) {
    --open;
    return false;
  }
  if (!addresses->Take(Key(address))) {
    --open;
    return false;
  }
  return true;
}

void Slots::Give(const std::string& address) {
  addresses->Give(Key(address));
  --open;
}

std::string Slots::Key(const std::string& address) {
  static const std::string mapped = "::ffff:";
  if (address.rfind(mapped, 0) == 0 && address.find('.') != std::string::npos)
    return address.substr(mapped.size());
  in6_addr a{};
  if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &a) != 1)
    return address;
  std::memset(a.s6_addr + 8, 0, 8);
  char text[INET6_ADDRSTRLEN];
  return inet_ntop(AF_INET6, &a, text, sizeof(text)) ? std::string(text) + "/64" : address;
}

Listener::Listener(Mode mode, SSL_CTX* ctx, const std::atomic<bool>* stopping,
                   std::shared_ptr<Slots> places, Timeouts timeouts)
    : mode(mode), ctx(ctx), stopping(stopping), places(std::move(places)), timeouts(timeouts) {
  const int threads = this->places->Most() + RefusingThreads;
  new_task_queue = [threads] { return new ConnectionThreads(threads); };
  set_tcp_nodelay(true);
  set_socket_options([this](socket_t sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  set_keep_alive_max_count(KeepAliveMax);
  set_pre_routing_handler(Screen);
}

void Listener::WidenBacklog() {
  if (listening >= 0) ::listen(listening, Backlog);
}

bool Listener::PeerGone() { return currentSocket >= 0 && Closed(currentSocket); }

void Listener::Drop() { dropAnswer = true; }

httplib::Server::HandlerResponse Listener::Screen(const httplib::Request& req,
                                                  httplib::Response& res) {
  int status = 0;
  if (req.has_header("Transfer-Encoding")) {
    status = 411;  // Length Required: a body of unknown length is not read
  } else if (req.has_header("Content-Encoding") &&
             req.get_header_value("Content-Encoding") != "identity") {
    status = 415;  // Unsupported Media Type: no compressed bodies
  } else if (req.get_header_value_count("Content-Length") > 1) {
    status = 400;  // two lengths: which one a proxy in front took is unknown
  } else {
    const std::string length = req.get_header_value("Content-Length");
    if (length.empty() ||
        !std::all_of(length.begin(), length.end(), [](unsigned char c) { return std::isdigit(c); }))
      status = 400;
  }
  if (!status) return HandlerResponse::Unhandled;
  res.status = status;
  res.set_header("Connection", "close");
  closeAfter = true;  // the unread body must not be taken for the next request
  return HandlerResponse::Handled;
}

SSL_CTX* Listener::MakeContext(const std::string& cert, const std::string& key,
                               std::string* error) {
  SSL_CTX* c = SSL_CTX_new(TLS_server_method());
  if (!c) {
    *error = "cannot create a TLS context";
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(c, TLS1_3_VERSION);
  SSL_CTX_set_options(
      c, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
  SSL_CTX_set_mode(c, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (SSL_CTX_set_cipher_list(c, Tls12Suites) != 1) {
    *error = "cannot set the TLS 1.2 cipher suites";
  } else if (SSL_CTX_use_certificate_chain_file(c, cert.c_str()) != 1) {
    *error = "cannot read the certificate " + cert;
  } else if (SSL_CTX_use_PrivateKey_file(c, key.c_str(), SSL_FILETYPE_PEM) != 1) {
    *error = "cannot read the private key " + key;
  } else if (SSL_CTX_check_private_key(c) != 1) {
    *error = "the private key " + key + " does not match the certificate " + cert;
  } else {
    return c;
  }
  ERR_clear_error();
  SSL_CTX_free(c);
  return nullptr;
}

void Listener::Refuse(int sock) {
  const int64_t deadline = NowMs() + RefuseMs;
  bool tls = mode == Tls;
  if (mode == Both) {
    unsigned char first = 0;
    tls = WaitUntil(sock, POLLIN, deadline, stopping) && recv(sock, &first, 1, MSG_PEEK) == 1 &&
          first == TlsHandshake;
  }
  if (tls) {
    SSL* ssl = SSL_new(ctx);
    if (ssl && SSL_set_fd(ssl, sock) == 1 && Handshake(ssl, sock, deadline, stopping)) {
      for (;;) {
        const int n = SSL_write(ssl, RefusedAnswer, int(sizeof(RefusedAnswer) - 1));
        const short want = n > 0 ? 0 : SslWants(ssl, n);
        if (!want || !WaitUntil(sock, want, deadline, stopping)) break;
      }
      SSL_shutdown(ssl);
    }
    if (ssl) SSL_free(ssl);
    ERR_clear_error();
  } else {
    // Small enough for any send buffer of a new connection.
    send(sock, RefusedAnswer, sizeof(RefusedAnswer) - 1, MSG_NOSIGNAL);
  }
  // The request, if it came, is read and dropped until the client closes: closing with
  // unread bytes would reset the connection and could take the answer with it.
  shutdown(sock, SHUT_WR);
  char sink[4096];
  while (WaitUntil(sock, POLLIN, deadline, stopping) && recv(sock, sink, sizeof(sink), 0) > 0) {
  }
  close(sock);
}

bool Listener::process_and_close_socket(socket_t sock) {
  if (noThreadLeft) {
    close(sock);
    return false;
  }
  fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
  const int one = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  std::string peer;
  int peerPort = 0;
  Address(sock, false, peer, peerPort);
  if (!places->Take(peer)) {
    Refuse(sock);
    return false;
  }
  struct Release {
    Slots& places;
    const std::string& peer;
    ~Release() { places.Give(peer); }
  } release{*places, peer};

  const int64_t start = NowMs();
  bool tls = mode == Tls;
  if (mode == Both) {
    unsigned char first = 0;
    if (!WaitUntil(sock, POLLIN, start + timeouts.head, stopping) ||
        recv(sock, &first, 1, MSG_PEEK) != 1) {
      close(sock);
      return false;
    }
    tls = first == TlsHandshake;
  }

  SSL* ssl = nullptr;
  if (tls) {
    ssl = SSL_new(ctx);
    if (!ssl || SSL_set_fd(ssl, sock) != 1 ||
        !Handshake(ssl, sock, start + timeouts.head, stopping)) {
      ERR_clear_error();
      if (ssl) SSL_free(ssl);
      shutdown(sock, SHUT_RDWR);
      close(sock);
      return false;
    }
  }

  Connection conn(sock, ssl, stopping, timeouts);
  bool ok = false;
  currentSocket = sock;
  // Only a request that says how long its body is has one; httplib would otherwise read
  // a body of a method that may carry one until the peer closes.
  auto setup = [ssl](httplib::Request& req) {
    req.ssl = ssl;
    req.ranges.clear();  // the handlers answer ranges themselves
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
      req.set_header("Content-Length", "0");
  };
  for (int count = KeepAliveMax; count > 0 && !stopping->load(); --count) {
    if (!conn.Buffered() &&
        (!WaitUntil(sock, POLLIN, NowMs() + timeouts.idle, stopping) || Closed(sock))) {
      // A readable socket may still carry a request that arrived with the peer's close.
      pollfd p{sock, POLLIN, 0};
      if (!(poll(&p, 1, 0) > 0 && (p.revents & POLLIN))) break;
      char c;
      if (recv(sock, &c, 1, MSG_PEEK | MSG_DONTWAIT) != 1) break;
    }
    bool closed = false;
    conn.BeginRequest();
    dropAnswer = closeAfter = false;
    ok = process_request(conn, count == 1, closed, setup);
    if (!ok || closed || dropAnswer || closeAfter) break;
  }
  dropAnswer = closeAfter = false;
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ERR_clear_error();
  }
  currentSocket = -1;
  shutdown(sock, SHUT_RDWR);
  close(sock);
  return ok;
}
