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

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

struct Options {
  QString publisher;
  QString cert;
  QString key;
  QString faults;  // file with a fault plan; empty: none
  QString state;   // SQLite file; empty: PUB/server.db
  QString update;  // replaces the folder's update answer when set
  bool updateSet = false;
  QString listen = QStringLiteral("127.0.0.1");
  int coursePort = 0;
  int contentPort = 0;
  int controlPort = 0;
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

  Options options;
  Publisher publisher;
  State state;
  Faults faults;
  RequestLog log;
  std::unique_ptr<CourseApi> courseApi;
  std::unique_ptr<ContentHost> content;
  SSL_CTX* ctx = nullptr;

  std::atomic<bool> stopping{false};
  std::unique_ptr<Listener> course;
  std::unique_ptr<Listener> control;
  std::vector<std::unique_ptr<Listener>> hosts;  // index = host number
  std::vector<std::thread> threads;              // one listen loop per listener
  int coursePort = 0;
  int contentPort = 0;
  int controlPort = 0;
};
