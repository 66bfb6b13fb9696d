// Every request the course server and the content hosts received, for tests to inspect
// through the control endpoint. Handler threads add and update entries; the control thread
// reads and clears them.
#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class RequestLog {
 public:
  // One request. status and sent change while the answer goes out.
  struct Entry {
    QJsonObject fixed;  // server, host, scheme, method, path, query, body, ms
    std::atomic<int> status{0};
    std::atomic<qint64> sent{0};  // body bytes written
  };

  RequestLog();
  // Adds a request; the entry stays valid for its handler even if the log is cleared.
  std::shared_ptr<Entry> Add(QJsonObject fixed);
  QByteArray Json();
  void Clear();

 private:
  qint64 start;  // steady clock at construction, milliseconds
  // Guards entries.
  std::mutex lock;
  std::vector<std::shared_ptr<Entry>> entries;
};
