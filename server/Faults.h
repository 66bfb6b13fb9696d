// The fault plan: rules that make chosen requests fail, slow down or break, for tests.
// Set at start or through the control endpoint; matched by every handler thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>
#include <string>

// What one request suffers. Zero values mean no effect.
struct Fault {
  int status = 0;      // answer with this status and `body` (200..999)
  std::string body;    // the answer's body with `status`; empty by default
  int delay = 0;       // milliseconds before the answer starts
  qint64 rate = 0;     // bytes per second of the body
  qint64 cut = -1;     // close the connection after this many body bytes; -1: never
  bool stall = false;  // send the headers, then nothing
  bool whole = false;  // send a file whole from its first byte, whatever offset was asked
};

class Faults {
 public:
  // Host number of the course server in rules and matches.
  static constexpr int Course = -2;
  static constexpr int Any = -1;

  // Replaces the plan by a JSON array of rules. On a malformed plan returns false with
  // *error and keeps the old plan.
  bool Set(const QByteArray& json, QString* error);
  // The plan as a JSON array, "times" counting the uses left.
  QByteArray Json();
  // The effects for a request to host (a content host number, or Course) with attempt r
  // (-1 when the request has none). Counts one use of the rule that matched.
  Fault Match(int host, int attempt);
  // Whether the plan has no rule.
  bool Empty();

 private:
  struct Rule {
    int host = Any;
    int attempt = Any;
    int times = -1;  // uses left; -1: no limit
    Fault fault;
  };

  // Guards rules.
  std::mutex lock;
  QList<Rule> rules;
};
