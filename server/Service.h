// The whole reference server: the course listener (HTTPS), twenty content hosts (HTTP and
// HTTPS on one port each) and the control endpoint (plain HTTP), over one publisher folder.
// Start() binds everything and runs each listener on a thread of its own; Stop() ends them.
#pragma once

#include "server/ContentHost.h"
#include "server/CourseApi.h"
#include "server/Faults.h"
#include "server/Listener.h"
#include "server/Publisher.h"
#include "server/RequestLog.h"
#include "server/State.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

struct Options {
  static constexpr char DefaultListen[] = "127.0.0.1";

  QString publisher;
  QString cert;
  QString key;
  QString faults;  // file with a fault plan; empty: none
  QString state;   // SQLite file; empty: PUB/server.db
  QString update;  // replaces the folder's update answer when set
  bool updateSet = false;
  // The course server's and the content hosts' address. With the default the content hosts
  // listen on 127.0.N.1 each; with any other address they share one listener on it.
  QString listen = QLatin1String(DefaultListen);
  int coursePort = 0;
  int contentPort = 0;
  int controlPort = 0;
  bool control = true;  // the control endpoint runs (tests); a deployment has none
  // Connections open at once: of the course server, and of the content hosts together
  // (each has one thread); and from one client address over both (0: no limit).
  int maxConnections = 512;
  int perAddress = 64;
  Listener::Timeouts timeouts;
  // Addresses of proxies in front: their connections are not limited per address, and the
  // client address of their requests is the one they name in X-Real-IP.
  QStringList proxies;
  bool logBodies = false;  // the request log keeps bodies even without a fault plan
  int logEntries = int(RequestLog::DefaultEntries);
  CourseApi::Limits limits;
};

class Service {
 public:
  static constexpr int ContentHosts = 20;  // host numbers 0..19: pairs 0..9

  Service();
  ~Service();

  // Loads the folder, the state and the certificate. On failure returns false with *error.
  bool Load(const Options& options, QString* error);
  // Binds every listener and starts serving. On failure returns false with *error.
  bool Start(QString* error);
  void Stop();

  int CoursePort() const { return coursePort; }
  int ContentPort() const { return contentPort; }
  int ControlPort() const { return controlPort; }

 private:
  using Handler = std::function<Answer(const httplib::Request&)>;

  // Logs a request, applies the fault plan and sends the handler's answer.
  void Serve(const httplib::Request& req, httplib::Response& res, bool course, int host,
             const Handler& handler);
  void Send(httplib::Response& res, Answer answer, const Fault& fault,
            const std::shared_ptr<RequestLog::Entry>& entry);
  void Route(Listener& listener,
             const std::function<void(const httplib::Request&, httplib::Response&)>& fn);
  void SetupControl(Listener& listener);
  // Sleeps up to ms milliseconds; returns false early when the server stops or the
  // client leaves.
  bool Sleep(qint64 ms) const;
  bool Bind(Listener& listener, const std::string& host, int* port);
  bool StartContent(QString* error);
  // The host number of a content request: from the address it reached (127.0.N.1), or
  // with one shared listener from the first number in its Host header (c7.cdn... is 7).
  int HostOf(const httplib::Request& req) const;
  // The address of the client a request comes from.
  std::string Client(const httplib::Request& req) const;

  Options options;
  Publisher publisher;
  State state;
  Faults faults;
  std::unique_ptr<RequestLog> log;
  std::unique_ptr<CourseApi> courseApi;
  std::unique_ptr<ContentHost> content;
  SSL_CTX* ctx = nullptr;

  std::atomic<bool> stopping{false};
  std::unique_ptr<Listener> course;
  std::unique_ptr<Listener> control;
  // Index = host number; a single one when the content hosts share a listener.
  std::vector<std::unique_ptr<Listener>> hosts;
  bool spread = true;  // each content host on an address of its own
  std::set<std::string> proxyKeys;
  std::shared_ptr<Slots::Addresses> addresses;  // shared by the course server and content hosts
  std::vector<std::thread> threads;             // one listen loop per listener
  int coursePort = 0;
  int contentPort = 0;
  int controlPort = 0;
};
