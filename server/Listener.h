// One listening socket of the server: an httplib server whose connections are plain HTTP,
// TLS, or either (told apart by the first byte a client sends). Each connection runs on a
// thread of its own, at most MaxConnections at once (further clients wait to be accepted);
// Stop() ends them all within a fraction of a second. The head of a request is bounded in
// line length, line count and size; a body must come with a Content-Length, uncompressed;
// a "Range" header is ignored (every answer is whole).
#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <string>

class Listener : public httplib::Server {
 public:
  enum Mode { Plain, Tls, Both };

  // ctx: the TLS context (not owned; may be null for Plain). stopping: set once when the
  // server shuts down; every wait of a connection watches it.
  Listener(Mode mode, SSL_CTX* ctx, const std::atomic<bool>* stopping);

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
  static constexpr int MaxConnections = 32;         // open connections per listener

  // Creates the server's TLS context from PEM files; null with *error on failure.
  static SSL_CTX* MakeContext(const std::string& cert, const std::string& key, std::string* error);

 private:
  bool process_and_close_socket(socket_t sock) override;
  // Refuses, before its body is read, a request whose body is not sent with a length
  // (chunked or otherwise encoded), and one with a compressed body.
  static HandlerResponse Screen(const httplib::Request& req, httplib::Response& res);

  const Mode mode;
  SSL_CTX* const ctx;
  const std::atomic<bool>* const stopping;
};
