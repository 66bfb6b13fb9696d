// A hostile server of the tests' own on loopback: every request is answered by one scripted
// behaviour (a status with headers and a body, an endless body, a huge Content-Length, a
// drip of one byte a second, a redirect), over TLS with the test CA's server certificate or
// over plain HTTP (for the content hosts). It runs on a thread of its own, so that a player
// busy on the main thread does not hold it back, and writes only as fast as the client
// reads, so that its own buffers stay small in the process's memory figures. Also the
// memory and event-loop figures the tests of such answers report.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

class HostileConnection;
class HostileListener;

class Hostile {
 public:
  enum Mode {
    Whole,    // the body once, then the connection closes
    Endless,  // the body again and again until the client goes
    Drip,     // one byte of the body a second (dripMs), from its start again at its end
  };
  struct Script {
    QByteArray status = "200 OK";
    QByteArray headers;  // further header lines, each ending in "\r\n"
    QByteArray body;
    Mode mode = Whole;
    qint64 length = -1;  // the Content-Length sent; -1: the body's for Whole, none otherwise
    int dripMs = 1000;
  };
  // An endless body stops after this many bytes, so that a client that keeps it all cannot
  // take the machine: far past any answer's cap all the same.
  static constexpr qint64 SafetyBytes = qint64(1) << 30;

  explicit Hostile(bool tls = true);
  ~Hostile();
  Hostile(const Hostile&) = delete;
  Hostile& operator=(const Hostile&) = delete;

  // Listens on every IPv4 address (127.0.N.1 too) at a free port.
  bool Listen();
  int Port() const;
  QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
  // The behaviour for the requests from now on.
  void Set(const Script& script);
  Script Get() const;

  int Requests() const { return requests; }
  QList<QByteArray> Bodies() const;       // request bodies, in arrival order
  qint64 Sent() const { return sent; }    // body bytes written, all connections
  bool Open() const { return open > 0; }  // a connection is still open

  // Resident memory of this process now, and its peak since ResetPeak, in MiB.
  static qint64 RssMb();
  static qint64 PeakMb();
  static void ResetPeak();

 private:
  friend class HostileConnection;
  friend class HostileListener;
  mutable QMutex mutex;  // guards script and bodies
  Script script;
  QList<QByteArray> bodies;
  std::atomic<int> requests{0};
  std::atomic<int> open{0};
  std::atomic<qint64> sent{0};
  QThread thread;
  HostileListener* listener = nullptr;
};

// The longest time the main thread's event loop went without running a 10 ms timer while
// it lives: how long the window could not have repainted.
class Lag : public QObject {
 public:
  Lag() {
    clock.start();
    connect(&tick, &QTimer::timeout, this, [this] { worst = std::max(worst, clock.restart()); });
    tick.start(10);
  }
  qint64 WorstMs() const { return worst; }

 private:
  QTimer tick;
  QElapsedTimer clock;
  qint64 worst = 0;
};

// Sets an environment variable (a build setting such as TOVIMAR_COURSE_HOST) while it
// lives, and gives it its former value back.
class PointAt {
 public:
  PointAt(const char* variable, const QByteArray& value) : name(variable), old(qgetenv(variable)) {
    qputenv(variable, value);
  }
  ~PointAt() { qputenv(name, old); }
  PointAt(const PointAt&) = delete;
  PointAt& operator=(const PointAt&) = delete;

 private:
  const char* name;
  QByteArray old;
};

// The figures of one case against a Hostile server, from its making: the memory peak over
// the resident size then, the time, and the event loop's longest gap.
class Figures {
 public:
  static constexpr qint64 BoundMb = 300;  // growth over this is an answer kept whole

  explicit Figures(const Hostile& server) : hostile(server) {
    Hostile::ResetPeak();
    before = Hostile::RssMb();
    clock.start();
  }
  // Logs the figures under the current data row's name; returns the growth in MiB.
  qint64 Report() const {
    const qint64 grown = Hostile::PeakMb() - before;
    qInfo(
        "%s: memory peak +%lld MiB, %lld ms, event loop held at most %lld ms, %lld bytes "
        "sent in %d requests",
        QTest::currentDataTag(), grown, clock.elapsed(), lag.WorstMs(), hostile.Sent(),
        hostile.Requests());
    return grown;
  }

 private:
  const Hostile& hostile;
  Lag lag;
  qint64 before = 0;
  QElapsedTimer clock;
};
