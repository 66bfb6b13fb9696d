// The most recent requests the course server and the content hosts received, for tests to
// inspect through the control endpoint: a ring capped in entries and in bytes, so that it
// never grows with traffic. Handler threads add and update entries; the control thread
// reads and clears them.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class RequestLog {
 public:
  // One request. status and sent change while the answer goes out.
  struct Entry {
    bool course = false;  // the course server, else a content host
    int host = -1;
    bool secure = false;
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;
    std::string body;  // hexadecimal; empty unless bodies are kept
    qint64 ms = 0;     // since the log was made; set by Add
    std::atomic<int> status{0};
    std::atomic<qint64> sent{0};  // body bytes written

    size_t Bytes() const;  // memory it holds, roughly
  };

  static constexpr size_t DefaultEntries = 4096;
  static constexpr size_t DefaultBytes = 4 << 20;
  static constexpr int BodyBytes = 4096;  // of a body kept, the first this many

  explicit RequestLog(size_t maxEntries = DefaultEntries, size_t maxBytes = DefaultBytes);
  // Adds a request, dropping the oldest ones beyond the caps; the entry stays valid for
  // its handler even once it has left the log.
  std::shared_ptr<Entry> Add(std::shared_ptr<Entry> entry);
  QByteArray Json();
  void Clear();
  size_t Size();

 private:
  const size_t maxEntries;
  const size_t maxBytes;
  qint64 start;  // steady clock at construction, milliseconds
  // Guards entries and bytes.
  std::mutex lock;
  std::deque<std::shared_ptr<Entry>> entries;
  size_t bytes = 0;
};
