// One listening socket of the server: an httplib server whose connections are plain HTTP,
// TLS, or either (told apart by the first byte a client sends). Each connection runs on a
// thread of its own; Stop() ends them all within a fraction of a second.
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

  // Creates the server's TLS context from PEM files; null with *error on failure.
  static SSL_CTX* MakeContext(const std::string& cert, const std::string& key, std::string* error);

 private:
  bool process_and_close_socket(socket_t sock) override;

  const Mode mode;
  SSL_CTX* const ctx;
  const std::atomic<bool>* const stopping;
};
