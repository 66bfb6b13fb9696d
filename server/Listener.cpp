#include "server/Listener.h"

#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr unsigned char TlsHandshake = 0x16;  // first byte of a TLS ClientHello record
constexpr int PollStepMs = 100;               // how often waits look at the stop flag
constexpr int IoTimeoutMs = 5000;             // read and write time-out of a connection
constexpr int KeepAliveMs = 5000;             // idle time before a kept-alive connection closes
constexpr int KeepAliveMax = 100;             // requests per connection

// Waits until the socket is ready for events, the time-out passes or the server stops.
bool Wait(int sock, short events, int timeoutMs, const std::atomic<bool>* stopping) {
  for (int waited = 0; waited < timeoutMs && !stopping->load(); waited += PollStepMs) {
    pollfd p{sock, events, 0};
    const int r = poll(&p, 1, PollStepMs);
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
  return false;
}

// The socket of the connection whose request this thread is handling.
thread_local int currentSocket = -1;
// Set while a request is handled: it gets no answer (drop), or its connection closes after
// the answer (close).
thread_local bool dropAnswer = false;
thread_local bool closeAfter = false;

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

// A connection as httplib reads and writes it: the socket, through TLS when ssl is set.
class Connection : public httplib::Stream {
 public:
  Connection(int sock, SSL* ssl, const std::atomic<bool>* stopping)
      : sock(sock), ssl(ssl), stopping(stopping) {}

  // A new request begins: its head is counted afresh.
  void BeginRequest() {
    head = true;
    line = lines = headBytes = 0;
  }

  bool is_readable() const override {
    return (ssl && SSL_pending(ssl) > 0) || Wait(sock, POLLIN, IoTimeoutMs, stopping);
  }
  bool is_writable() const override {
    return !stopping->load() && !Broken(sock) && Wait(sock, POLLOUT, IoTimeoutMs, stopping);
  }
  ssize_t read(char* ptr, size_t size) override {
    if (!is_readable()) return -1;
    ssize_t n;
    if (ssl) {
      n = SSL_read(ssl, ptr, int(std::min<size_t>(size, INT32_MAX)));
    } else {
      do n = recv(sock, ptr, size, 0);
      while (n < 0 && errno == EINTR);
    }
    if (n <= 0) return -1;
    if (head && !CountHead(ptr, n)) {
      closeAfter = true;  // what follows is the rest of the refused head, not a request
      return -1;
    }
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (dropAnswer || !is_writable()) return -1;
    if (ssl) {
      const int n = SSL_write(ssl, ptr, int(std::min<size_t>(size, INT32_MAX)));
      return n > 0 ? n : -1;
    }
    ssize_t n;
    do n = send(sock, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Address(false, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
  socket_t socket() const override { return sock; }

 private:
  void Address(bool local, std::string& ip, int& port) const {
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

  // Counts the bytes of a request's head up to the empty line that ends it; false once a
  // bound is passed.
  bool CountHead(const char* p, ssize_t n) {
    for (ssize_t i = 0; i < n && head; ++i) {
      ++headBytes;
      if (p[i] != '\n') {
        ++line;
      } else if (line <= 1) {  // "\r\n" or "\n" alone: the head is complete
        head = false;
      } else {
        line = 0;
        ++lines;
      }
      if (line > Listener::MaxHeaderLine || lines > Listener::MaxHeaderLines ||
          headBytes > Listener::MaxHeaderBytes)
        return false;
    }
    return true;
  }

  const int sock;
  SSL* const ssl;
  const std::atomic<bool>* const stopping;
  bool head = true;   // reading the request line and headers
  int line = 0;       // bytes of the current line so far
  int lines = 0;      // lines of the head so far
  int headBytes = 0;  // bytes of the head so far
};

// Runs every connection on a thread of its own, so that stalled and slowed answers never
// hold back other requests. Threads that finished are joined when the next one starts. At
// most MaxConnections run at once: the accepting thread waits for one to end (the system
// holds further clients in the listen queue), except when the server stops.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(const std::atomic<bool>* stopping) : stopping(stopping) {}

  void enqueue(std::function<void()> fn) override {
    std::unique_lock<std::mutex> g(lock);
    while (active >= Listener::MaxConnections && !stopping->load())
      ended.wait_for(g, std::chrono::milliseconds(PollStepMs));
    for (auto it = threads.begin(); it != threads.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = threads.erase(it);
      } else {
        ++it;
      }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    ++active;
    threads.push_back({std::thread([this, fn = std::move(fn), done] {
                         fn();
                         {
                           std::lock_guard<std::mutex> end(lock);
                           --active;
                           ended.notify_one();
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
  const std::atomic<bool>* const stopping;
  // Guards threads and active.
  std::mutex lock;
  std::condition_variable ended;  // a connection ended
  std::list<Worker> threads;
  int active = 0;  // connections running
};

}  // namespace

Listener::Listener(Mode mode, SSL_CTX* ctx, const std::atomic<bool>* stopping)
    : mode(mode), ctx(ctx), stopping(stopping) {
  new_task_queue = [stopping] { return new ConnectionThreads(stopping); };
  set_keep_alive_max_count(KeepAliveMax);
  set_pre_routing_handler(Screen);
}

bool Listener::PeerGone() { return currentSocket >= 0 && Closed(currentSocket); }

void Listener::Drop() { dropAnswer = true; }

httplib::Server::HandlerResponse Listener::Screen(const httplib::Request& req,
                                                  httplib::Response& res) {
  int status = 0;
  if (req.has_header("Transfer-Encoding"))
    status = 411;  // Length Required: a body of unknown length is not read
  else if (req.has_header("Content-Encoding") &&
           req.get_header_value("Content-Encoding") != "identity")
    status = 415;  // Unsupported Media Type: no compressed bodies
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
  SSL_CTX_set_mode(c, SSL_MODE_AUTO_RETRY);
  if (SSL_CTX_use_certificate_chain_file(c, cert.c_str()) != 1) {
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

bool Listener::process_and_close_socket(socket_t sock) {
  const timeval tv{IoTimeoutMs / 1000, 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));

  bool tls = mode == Tls;
  if (mode == Both) {
    unsigned char first = 0;
    if (!Wait(sock, POLLIN, IoTimeoutMs, stopping) || recv(sock, &first, 1, MSG_PEEK) != 1) {
      close(sock);
      return false;
    }
    tls = first == TlsHandshake;
  }

  SSL* ssl = nullptr;
  if (tls) {
    ssl = SSL_new(ctx);
    if (!ssl || SSL_set_fd(ssl, sock) != 1 || SSL_accept(ssl) != 1) {
      ERR_clear_error();
      if (ssl) SSL_free(ssl);
      shutdown(sock, SHUT_RDWR);
      close(sock);
      return false;
    }
  }

  Connection conn(sock, ssl, stopping);
  bool ok = false;
  currentSocket = sock;
  // Only a request that says how long its body is has one; httplib would otherwise read
  // a body of a method that may carry one until the peer closes.
  auto setup = [ssl](httplib::Request& req) {
    req.ssl = ssl;
    req.ranges.clear();  // answers are always whole
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
      req.set_header("Content-Length", "0");
  };
  for (int count = KeepAliveMax; count > 0 && !stopping->load(); --count) {
    const bool idle = !(ssl && SSL_pending(ssl) > 0);
    if (idle && (!Wait(sock, POLLIN, KeepAliveMs, stopping) || Closed(sock))) {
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
