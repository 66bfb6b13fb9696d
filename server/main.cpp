// tovimar-server: serves a publisher folder as the course server, the content hosts and a
// control endpoint for tests. The main thread parses the options, starts the service and
// waits for SIGTERM or SIGINT.
#include "server/Service.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <limits>

namespace {

// Exit status for bad options and also for a service that fails to load or start, since main
// returns both through Fail; --help and an ordinary stop give 0.
constexpr int ExitBadSetup = 2;

const char Usage[] =
    "usage: tovimar-server --publisher PUB --cert CERT.pem --key KEY.pem\n"
    "                      [--course-port N] [--content-port N] [--control-port N]\n"
    "                      [--listen ADDR] [--faults FILE.json] [--state FILE.db] "
    "[--update TEXT]\n"
    "                      [--max-connections N] [--max-per-address N] [--proxy ADDR]...\n"
    "                      [--head-timeout S] [--body-timeout S] [--idle-timeout S]\n"
    "                      [--activation-misses N] [--activation-prefix-misses N]\n"
    "                      [--activation-lockout S] [--upload-burst N] "
    "[--uploads-per-minute N]\n"
    "                      [--quota-rows N] [--quota-bytes N] [--log-entries N] "
    "[--log-bodies]\n"
    "                      [--no-control]\n";

// Prints and hands back the exit status instead of exiting itself, so main can write return
// Fail(...) and its locals are still destroyed in order.
int Fail(const QString& message) {
  std::fprintf(stderr, "tovimar-server: %s\n", message.toLocal8Bit().constData());
  return ExitBadSetup;
}

// Writes *port even when it refuses the text (toInt gives 0 for "abc"), so the caller must stop on
// false. 0 is accepted; the ready line prints the ports the service reports, not these options.
bool Port(const QString& text, int* port) {
  bool ok = false;
  *port = text.toInt(&ok);
  return ok && *port >= 0 && *port <= 65535;
}

// A count of 0 or more.
template <typename T>
bool Count(const QString& text, T* n) {
  bool ok = false;
  // Parsed in 64 bits first so that a value too large for T is refused rather than wrapped: with T
  // = int, 3000000000 parses but exceeds 2147483647. For a 64-bit T, toLongLong itself reports the
  // overflow.
  const qlonglong v = text.toLongLong(&ok);
  if (!ok || v < 0 || v > std::numeric_limits<T>::max()) return false;
  *n = T(v);
  return true;
}

// Seconds above 0, possibly with a fraction, as milliseconds.
bool Seconds(const QString& text, int* ms) {
  bool ok = false;
  const double s = text.toDouble(&ok);
  // Written as !(s > 0) so that NaN is refused as well; s <= 0 would let it through. The limit of
  // one day keeps the product at 86400000 or less, which fits an int.
  if (!ok || !(s > 0) || s > 86400) return false;
  *ms = int(s * 1000);
  // A tiny value passes the check above but truncates to nothing: 0.0004 becomes 0 ms and is
  // refused here, while 1.5 becomes 1500.
  return *ms > 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Every thread started from here on inherits the blocked signals; only sigwait sees them.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  // Must come before the service is created: a thread takes its signal mask from the thread that
  // starts it, and a thread left unblocked could be ended by SIGTERM before sigwait sees it.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  // A write to a connection the peer has closed then fails with EPIPE instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  Options o;
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args.at(i);
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (a == QLatin1String("--log-bodies")) {
      o.logBodies = true;
      continue;
    }
    if (a == QLatin1String("--no-control")) {
      o.control = false;
      continue;
    }
    // The flags without a value were handled above, so whatever is left takes the next argument,
    // even one that looks like an option: --state --no-control makes --no-control the path.
    if (i + 1 >= args.size()) return Fail(QStringLiteral("%1 needs a value\n").arg(a) + Usage);
    const QString v = args.at(++i);
    bool ok = true;
    if (a == QLatin1String("--publisher"))
      o.publisher = v;
    else if (a == QLatin1String("--cert"))
      o.cert = v;
    else if (a == QLatin1String("--key"))
      o.key = v;
    else if (a == QLatin1String("--faults"))
      o.faults = v;
    else if (a == QLatin1String("--state"))
      o.state = v;
    else if (a == QLatin1String("--listen"))
      o.listen = v;
    else if (a == QLatin1String("--update")) {
      o.update = v;
      // Lets an empty --update text be told apart from no --update at all.
      o.updateSet = true;
    } else if (a == QLatin1String("--course-port"))
      ok = Port(v, &o.coursePort);
    else if (a == QLatin1String("--content-port"))
      ok = Port(v, &o.contentPort);
    else if (a == QLatin1String("--control-port"))
      ok = Port(v, &o.controlPort);
    else if (a == QLatin1String("--proxy"))
      o.proxies << v;
    else if (a == QLatin1String("--max-connections"))
      ok = Count(v, &o.maxConnections) && o.maxConnections > 0;
    else if (a == QLatin1String("--max-per-address"))
      ok = Count(v, &o.perAddress);
    else if (a == QLatin1String("--head-timeout"))
      ok = Seconds(v, &o.timeouts.head);
    else if (a == QLatin1String("--body-timeout"))
      ok = Seconds(v, &o.timeouts.body);
    else if (a == QLatin1String("--idle-timeout"))
      ok = Seconds(v, &o.timeouts.idle);
    else if (a == QLatin1String("--activation-misses"))
      ok = Count(v, &o.limits.activation.misses);
    else if (a == QLatin1String("--activation-prefix-misses"))
      ok = Count(v, &o.limits.activation.prefixMisses);
    else if (a == QLatin1String("--activation-lockout"))
      ok = Count(v, &o.limits.activation.lockoutSeconds) && o.limits.activation.lockoutSeconds > 0;
    else if (a == QLatin1String("--upload-burst"))
      ok = Count(v, &o.limits.uploadBurst);
    else if (a == QLatin1String("--uploads-per-minute"))
      ok = Count(v, &o.limits.uploadsPerMinute);
    else if (a == QLatin1String("--quota-rows"))
      ok = Count(v, &o.limits.quota.rows);
    else if (a == QLatin1String("--quota-bytes"))
      ok = Count(v, &o.limits.quota.bytes);
    else if (a == QLatin1String("--log-entries"))
      ok = Count(v, &o.logEntries) && o.logEntries > 0;
    else
      return Fail(QStringLiteral("unknown option %1\n").arg(a) + Usage);
    // Conversions in the chain only set ok; the message is chosen here by the option's ending,
    // which the three port options share.
    if (!ok)
      return Fail(a.endsWith(QLatin1String("-port"))
                      ? QStringLiteral("%1: %2 is not a port number").arg(a, v)
                      : QStringLiteral("%1: %2 is not a valid value").arg(a, v));
  }
  if (o.publisher.isEmpty()) return Fail(QStringLiteral("--publisher is missing\n") + Usage);
  if (o.cert.isEmpty() || o.key.isEmpty())
    return Fail(QStringLiteral("--cert and --key are needed for HTTPS\n") + Usage);

  Service service;
  QString error;
  // Start is reached only when Load succeeded, and error holds the text of whichever failed.
  if (!service.Load(o, &error) || !service.Start(&error)) return Fail(error);
  std::printf("ready course=%d content=%d control=%d\n", service.CoursePort(),
              service.ContentPort(), service.ControlPort());
  // Standard output is fully buffered when it goes to a pipe, so without the flush a parent
  // waiting for the ready line would not see it.
  std::fflush(stdout);

  int sig = 0;
  // A stop signal that came during start-up is still pending, because it was blocked, and is taken
  // here at once.
  sigwait(&stops, &sig);
  service.Stop();
  return 0;
}
