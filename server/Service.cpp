#include "server/Service.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <algorithm>

#include <chrono>

#include "server/Hex.h"

namespace {

constexpr int ChunkBytes = 64 * 1024;   // largest piece of a body written at once
constexpr int PaceStepsPerSecond = 20;  // a rate-capped body goes out in 50 ms pieces
constexpr int SleepStepMs = 20;         // how often sleeps look at the stop flag
// A connection cut after some body bytes stays open this long after the last one. An HTTP
// client resends a request whose connection closes before it has read the answer's head;
// a client busy elsewhere would otherwise take the cut for that and ask again by itself
// (a client on a loaded machine has been seen to take more than 400 ms to read it).
constexpr int CutLingerMs = 1500;
constexpr int ContentBindTries = 20;  // port choices tried for the content hosts
constexpr size_t MaxCourseBody = 1 << 20;
constexpr size_t MaxControlBody = 1 << 20;
constexpr int ReadyWaitMs = 10000;  // for every listener to run after Start()
constexpr int ControlConnections = 16;

std::string Str(const QByteArray& b) { return b.toStdString(); }

// Host number of a content host from the address the request reached (127.0.N.1).
int HostOfAddress(const std::string& local) {
  const auto a = local.find('.');
  const auto b = local.find('.', a + 1);
  const auto c = local.find('.', b + 1);
  if (a == std::string::npos || b == std::string::npos || c == std::string::npos) return 0;
  return std::atoi(local.substr(b + 1, c - b - 1).c_str());
}

std::string HostAddress(int host) { return "127.0." + std::to_string(host) + ".1"; }

bool IsLoopback(const std::string& addr) {
  return addr.rfind("127.", 0) == 0 || addr == "::1" || addr.rfind("::ffff:127.", 0) == 0;
}

}  // namespace

Service::Service() = default;

Service::~Service() {
  Stop();
  if (ctx) SSL_CTX_free(ctx);
}

bool Service::Load(const Options& opts, QString* error) {
  options = opts;
  log = std::make_unique<RequestLog>(size_t(std::max(1, options.logEntries)));
  for (const QString& p : options.proxies) proxyKeys.insert(Slots::Key(p.toStdString()));
  if (!publisher.Load(options.publisher, error)) return false;
  const QString statePath =
      options.state.isEmpty() ? publisher.Dir() + QStringLiteral("/server.db") : options.state;
  if (!state.Open(statePath, error)) return false;
  if (!options.faults.isEmpty()) {
    QFile f(options.faults);
    if (!f.open(QIODevice::ReadOnly)) {
      *error = QStringLiteral("cannot read the fault plan %1").arg(options.faults);
      return false;
    }
    if (!faults.Set(f.readAll(), error)) {
      *error = options.faults + QStringLiteral(": ") + *error;
      return false;
    }
  }
  std::string err;
  ctx = Listener::MakeContext(options.cert.toStdString(), options.key.toStdString(), &err);
  if (!ctx) {
    *error = QString::fromStdString(err);
    return false;
  }
  courseApi = std::make_unique<CourseApi>(
      publisher, state, options.updateSet ? options.update.toUtf8() : publisher.Update(),
      options.limits);
  content = std::make_unique<ContentHost>(publisher);
  return true;
}

void Service::Route(Listener& listener,
                    const std::function<void(const httplib::Request&, httplib::Response&)>& fn) {
  const std::string any = "/.*";
  listener.Get(any, fn);
  listener.Post(any, fn);
  listener.Put(any, fn);
  listener.Delete(any, fn);
}

bool Service::Bind(Listener& listener, const std::string& host, int* port) {
  if (*port == 0)
    *port = listener.bind_to_any_port(host);
  else if (!listener.bind_to_port(host, *port))
    return false;
  if (*port <= 0) return false;
  listener.WidenBacklog();
  return true;
}

int Service::HostOf(const httplib::Request& req) const {
  if (spread) return HostOfAddress(req.local_addr);
  const std::string host = req.get_header_value("Host");
  const auto digit = host.find_first_of("0123456789");
  if (digit == std::string::npos || digit > host.find_first_of(".:]")) return 0;
  const int n = std::atoi(host.c_str() + digit);
  return n >= 0 && n < ContentHosts ? n : 0;
}

std::string Service::Client(const httplib::Request& req) const {
  if (proxyKeys.count(Slots::Key(req.remote_addr)) && req.has_header("X-Real-IP"))
    return req.get_header_value("X-Real-IP");
  return req.remote_addr;
}

bool Service::Start(QString* error) {
  const std::string listen = options.listen.toStdString();
  addresses = std::make_shared<Slots::Addresses>(options.perAddress, proxyKeys);
  const auto courseSlots = std::make_shared<Slots>(options.maxConnections, addresses);

  course = std::make_unique<Listener>(Listener::Tls, ctx, &stopping, courseSlots, options.timeouts);
  course->set_payload_max_length(MaxCourseBody);
  Route(*course, [this](const httplib::Request& req, httplib::Response& res) {
    Serve(req, res, true, -1,
          [this](const httplib::Request& r) { return courseApi->Handle(r, Client(r)); });
  });
  coursePort = options.coursePort;
  if (!Bind(*course, listen, &coursePort)) {
    *error = QStringLiteral("cannot listen on %1 port %2 for the course server")
                 .arg(options.listen)
                 .arg(options.coursePort);
    return false;
  }
  if (!StartContent(error)) return false;

  // The control endpoint changes the fault plan and shows uploads: it stays on loopback.
  if (options.control) {
    auto any = std::make_shared<Slots::Addresses>(0, std::set<std::string>());
    control = std::make_unique<Listener>(Listener::Plain, nullptr, &stopping,
                                         std::make_shared<Slots>(ControlConnections, any),
                                         options.timeouts);
    control->set_payload_max_length(MaxControlBody);
    SetupControl(*control);
    controlPort = options.controlPort;
    if (!Bind(*control, "127.0.0.1", &controlPort)) {
      *error = QStringLiteral("cannot listen on 127.0.0.1 port %1 for the control endpoint")
                   .arg(options.controlPort);
      return false;
    }
  }

  threads.emplace_back([this] { course->listen_after_bind(); });
  if (control) threads.emplace_back([this] { control->listen_after_bind(); });
  for (auto& h : hosts) threads.emplace_back([l = h.get()] { l->listen_after_bind(); });
  // A listener stopped before its loop runs would run on for ever: Start() returns (and the
  // server says it is ready) only once every loop runs.
  const auto running = [this] {
    if (!course->is_running() || (control && !control->is_running())) return false;
    for (const auto& h : hosts)
      if (!h->is_running()) return false;
    return true;
  };
  for (int waited = 0; !running(); ++waited) {
    if (waited >= ReadyWaitMs) {
      *error = QStringLiteral("the listeners did not start");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool Service::StartContent(QString* error) {
  const auto places = std::make_shared<Slots>(options.maxConnections, addresses);
  const auto make = [&] {
    auto l = std::make_unique<Listener>(Listener::Both, ctx, &stopping, places, options.timeouts);
    l->set_payload_max_length(MaxCourseBody);
    Route(*l, [this](const httplib::Request& req, httplib::Response& res) {
      Serve(req, res, false, HostOf(req),
            [this](const httplib::Request& r) { return content->Handle(r); });
    });
    return l;
  };
  spread = options.listen == QLatin1String(Options::DefaultListen);
  if (!spread) {
    // Every host name of the content hosts resolves to the one address given.
    auto l = make();
    int port = options.contentPort;
    if (!Bind(*l, options.listen.toStdString(), &port)) {
      *error = QStringLiteral("cannot listen on %1 port %2 for the content hosts")
                   .arg(options.listen)
                   .arg(options.contentPort);
      return false;
    }
    hosts.push_back(std::move(l));
    contentPort = port;
    return true;
  }
  // Every content host listens on the same port of its own address; with port 0 the first
  // host picks one and the others follow, trying again when one of them finds it taken.
  for (int tries = 0; tries < ContentBindTries && hosts.empty(); ++tries) {
    int port = options.contentPort;
    std::vector<std::unique_ptr<Listener>> bound;
    for (int n = 0; n < ContentHosts; ++n) {
      auto l = make();
      if (!Bind(*l, HostAddress(n), &port)) break;
      bound.push_back(std::move(l));
    }
    if (int(bound.size()) == ContentHosts) {
      hosts = std::move(bound);
      contentPort = port;
    } else if (options.contentPort != 0) {
      break;
    }
  }
  if (hosts.empty()) {
    *error = QStringLiteral("cannot listen on 127.0.N.1 port %1 for the content hosts")
                 .arg(options.contentPort);
    return false;
  }
  return true;
}

void Service::Stop() {
  stopping = true;
  if (course) course->stop();
  if (control) control->stop();
  for (auto& h : hosts) h->stop();
  for (auto& t : threads) t.join();
  threads.clear();
}

bool Service::Sleep(qint64 ms) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (stopping || Listener::PeerGone()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(SleepStepMs)));
  }
  return !stopping;
}

void Service::Serve(const httplib::Request& req, httplib::Response& res, bool isCourse, int host,
                    const Handler& handler) {
  auto logged = std::make_shared<RequestLog::Entry>();
  logged->course = isCourse;
  logged->host = host;
  logged->secure = Listener::Secure(req);
  logged->method = req.method;
  logged->path = req.path;
  logged->query.assign(req.params.begin(), req.params.end());
  if (options.logBodies || !faults.Empty())
    logged->body =
        Hex(QByteArray::fromRawData(req.body.data(),
                                    int(std::min<size_t>(req.body.size(), RequestLog::BodyBytes))))
            .toStdString();
  const auto entry = log->Add(std::move(logged));

  // Byte ranges are answered by the content hosts themselves (206 and Content-Range); the
  // HTTP library must not cut the answer again.
  const_cast<httplib::Request&>(req).ranges.clear();
  bool numeric = false;
  int attempt = QString::fromStdString(req.get_param_value("r")).toInt(&numeric);
  if (!numeric) attempt = -1;
  const Fault fault = faults.Match(isCourse ? Faults::Course : host, attempt);
  if (fault.delay > 0 && !Sleep(fault.delay)) {
    res.status = 503;
    entry->status = res.status;
    return;
  }
  if (fault.status) {
    res.status = fault.status;
    if (!fault.body.empty()) res.set_content(fault.body, "text/plain");
    if (fault.status >= 300 && fault.status < 400) {
      // A redirect names the content host numbered by the status (302: host 2), or the same
      // server when there is no such host.
      const int to = fault.status - 300;
      const std::string addr =
          !isCourse && spread && to < ContentHosts ? HostAddress(to) : req.local_addr;
      res.set_header("Location", std::string(Listener::Secure(req) ? "https://" : "http://") +
                                     addr + ":" + std::to_string(req.local_port) + req.target);
    }
    entry->status = res.status;
    return;
  }
  Answer answer = handler(req);
  if (answer.drop) {
    Listener::Drop();  // no status: the connection closes and the client tries again
    return;
  }
  if (answer.delay > 0 && !Sleep(answer.delay)) {
    Listener::Drop();  // the client left or the server stops
    return;
  }
  if (fault.whole && answer.file) {  // a server that knows neither offsets nor ranges
    answer.status = 200;
    answer.headers.erase("Content-Range");
    answer.offset = 0;
    answer.length = answer.file->Size();
  }
  Send(res, std::move(answer), fault, entry);
}

void Service::Send(httplib::Response& res, Answer answer, const Fault& fault,
                   const std::shared_ptr<RequestLog::Entry>& entry) {
  res.status = answer.status;
  for (const auto& h : answer.headers) res.set_header(h.first, h.second);
  entry->status = res.status;

  if (!answer.file) answer.length = qint64(answer.body.size());
  const qint64 total = answer.length;
  if (total == 0 && !fault.stall) {
    res.set_content("", answer.type);
    return;
  }

  struct Body {
    Answer answer;  // holds the open file until the last byte is out
    qint64 sent = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  };
  auto body = std::make_shared<Body>(Body{std::move(answer)});
  const std::string type = body->answer.type;
  res.set_content_provider(
      size_t(std::max<qint64>(total, 1)), type,
      [this, body, fault, total, entry](size_t, size_t, httplib::DataSink& sink) {
        if (fault.stall) {
          // Headers are out; hold the connection until the client or the server ends it.
          while (Sleep(SleepStepMs)) {
          }
          return false;
        }
        qint64 n = std::min<qint64>(ChunkBytes, total - body->sent);
        if (fault.rate > 0)
          n = std::min<qint64>(n, std::max<qint64>(1, fault.rate / PaceStepsPerSecond));
        if (fault.cut >= 0) {
          if (body->sent >= fault.cut) return false;  // a cut at byte 0: closed at once
          n = std::min(n, fault.cut - body->sent);
        }
        std::string chunk;
        if (body->answer.file) {
          chunk.resize(size_t(n));
          const ssize_t got = pread(body->answer.file->Fd(), &chunk[0], size_t(n),
                                    body->answer.offset + body->sent);
          if (got <= 0) return false;
          chunk.resize(size_t(got));
        } else {
          chunk = body->answer.body.substr(size_t(body->sent), size_t(n));
        }
        if (!sink.write(chunk.data(), chunk.size())) return false;
        body->sent += qint64(chunk.size());
        entry->sent = body->sent;
        if (fault.rate > 0) {
          // Sleep until the bytes sent so far are due at the capped rate.
          const auto due = body->start + std::chrono::milliseconds(body->sent * 1000 / fault.rate);
          const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
              due - std::chrono::steady_clock::now());
          if (wait.count() > 0 && !Sleep(wait.count())) return false;
        }
        if (fault.cut >= 0 && body->sent >= fault.cut && body->sent < total) {
          Sleep(CutLingerMs);
          return false;
        }
        return true;
      },
      [body](bool) { body->answer.file.reset(); });
}

void Service::SetupControl(Listener& l) {
  auto guard = [](const httplib::Request& req, httplib::Response& res) {
    if (IsLoopback(req.remote_addr)) return false;
    res.status = 403;
    return true;
  };
  auto json = [](httplib::Response& res, const QByteArray& body) {
    res.set_content(Str(body), "application/json");
  };
  l.Get("/faults", [=](const httplib::Request& req, httplib::Response& res) {
    if (!guard(req, res)) json(res, faults.Json());
  });
  l.Put("/faults", [=](const httplib::Request& req, httplib::Response& res) {
    if (guard(req, res)) return;
    QString error;
    if (!faults.Set(QByteArray::fromStdString(req.body), &error)) {
      res.status = 400;
      res.set_content(error.toStdString() + "\n", "text/plain");
    }
  });
  l.Put("/update", [=](const httplib::Request& req, httplib::Response& res) {
    if (!guard(req, res)) courseApi->SetUpdate(QByteArray::fromStdString(req.body));
  });
  l.Get("/requests", [=](const httplib::Request& req, httplib::Response& res) {
    if (!guard(req, res)) json(res, log->Json());
  });
  l.Delete("/requests", [=](const httplib::Request& req, httplib::Response& res) {
    if (!guard(req, res)) log->Clear();
  });
  l.Get("/uploads", [=](const httplib::Request& req, httplib::Response& res) {
    if (!guard(req, res)) json(res, QJsonDocument(state.Uploads()).toJson(QJsonDocument::Compact));
  });
}
