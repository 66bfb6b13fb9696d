// One listening socket of the server: an httplib server whose connections are plain HTTP,
// TLS, or either (told apart by the first byte a client sends). Each connection runs on a
// thread of its own while it holds one of the slots its listener shares with others (a
// Slots object: a cap for the group and one per client address); a connection that finds no
// slot is answered at once with 503 and Retry-After and closed. Every socket is
// non-blocking with TCP_NODELAY; a request's head must arrive whole within a deadline, and
// its body within another, however slowly the bytes trickle in; a kept-alive connection
// closes after an idle time. Stop() ends them all within a fraction of a second. The head
// of a request is bounded in line length, line count and size; a body must come with one
// Content-Length, uncompressed.
#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

// Connections open at once: at most `most` over the listeners that share one Slots, and at
// most `perAddress` from one client address over all the Slots that share an Addresses.
// Any connection thread.
class Slots {
 public:
  class Addresses {
   public:
    // perAddress: 0 for no limit. exempt: addresses without a limit (a proxy in front).
    Addresses(int perAddress, std::set<std::string> exempt)
        : perAddress(perAddress), exempt(std::move(exempt)) {}
    bool Take(const std::string& key);
    void Give(const std::string& key);
    int Open(const std::string& key);  // connections now open from key

   private:
    const int perAddress;
    const std::set<std::string> exempt;
    // Guards open. An entry lives while its address has a connection.
    std::mutex lock;
    std::unordered_map<std::string, int> open;
  };

  Slots(int most, std::shared_ptr<Addresses> addresses)
      : most(most), addresses(std::move(addresses)) {}
  int Most() const { return most; }
  // Takes a slot for a connection from the address; false when there is none.
  bool Take(const std::string& address);
  void Give(const std::string& address);
  int Open() const { return open.load(); }

  // The key an address is counted under: IPv4 (also IPv4-mapped IPv6) as it is, an IPv6
  // address by its /64 network, which one client usually holds whole.
  static std::string Key(const std::string& address);

 private:
  const int most;
  const std::shared_ptr<Addresses> addresses;
  std::atomic<int> open{0};
};

class Listener : public httplib::Server {
 public:
  enum Mode { Plain, Tls, Both };

  // Time limits of a connection, in milliseconds.
  struct Timeouts {
    int head = 10000;  // the TLS handshake and a request's head, from its first byte
    int body = 30000;  // a request's body, from the end of its head
    int idle = 5000;   // a kept-alive connection waiting for its next request
  };

  // ctx: the TLS context (not owned; may be null for Plain). stopping: set once when the
  // server shuts down; every wait of a connection watches it. places: its slots, shared with the
  // other listeners of the same group.
  Listener(Mode mode, SSL_CTX* ctx, const std::atomic<bool>* stopping,
           std::shared_ptr<Slots> places, Timeouts timeouts);

  // Whether the request arrived over TLS.
  static bool Secure(const httplib::Request& req) { return req.ssl != nullptr; }
  // Whether the peer has closed the connection whose request the calling handler thread
  // is answering.
  static bool PeerGone();
  // Called by a handler: the request gets no answer at all, its connection is closed.
  static void Drop();

  // Limits on what a client may send and hold.
  static constexpr int MaxHeaderLine = 8 * 1024;    // bytes of the request line or a header
  static constexpr int MaxHeaderLines = 100;        // request line and header lines
  static constexpr int MaxHeaderBytes = 32 * 1024;  // the whole head of a request
  // Threads beyond a listener's slots that may be answering 503 at once; a connection
  // arriving while they are all busy is closed without an answer.
  static constexpr int RefusingThreads = 64;
  static constexpr int RetryAfterSeconds = 5;  // told to a client refused for want of slots

  static constexpr int Backlog = 1024;  // connections the system holds until they are accepted
  // Called once the listener is bound: a listen queue of Backlog (httplib makes one of 5,
  // which a burst of new clients overflows; their connections then wait for the system to
  // try again, a second or more).
  void WidenBacklog();

  // Creates the server's TLS context from PEM files: TLS 1.2 and 1.3, forward-secret
  // suites only (ECDHE with AES-GCM or ChaCha20-Poly1305). Null with *error on failure.
  static SSL_CTX* MakeContext(const std::string& cert, const std::string& key, std::string* error);

 private:
  bool process_and_close_socket(socket_t sock) override;
  // Answers 503 on a connection that got no slot, then closes it.
  void Refuse(int sock);
  // Refuses, before its body is read, a request whose body is not sent with exactly one
  // plain length (chunked or otherwise encoded, two Content-Length headers, or one that is
  // no number), and one with a compressed body.
  static HandlerResponse Screen(const httplib::Request& req, httplib::Response& res);

  const Mode mode;
  SSL_CTX* const ctx;
  const std::atomic<bool>* const stopping;
  const std::shared_ptr<Slots> places;
  const Timeouts timeouts;
  int listening = -1;  // the socket httplib listens on
};
