/*
 * Keeps shared records of recent requests in arrival order and turns them into JSON on demand. Add
 * stamps an entry, appends it and trims from the front; the caller goes on updating status and
 * sent through the same pointer, so these two are atomic and are written without the mutex. The
 * deque and its byte total change together under that mutex.
 */
#include "server/RequestLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace {

constexpr size_t StringOverhead = 32;  // a std::string's own bytes

qint64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

size_t RequestLog::Entry::Bytes() const {
  size_t n = sizeof(Entry) + method.size() + path.size() + body.size() + 3 * StringOverhead;
  for (const auto& p : query) n += p.first.size() + p.second.size() + 2 * StringOverhead;
  return n;
}

RequestLog::RequestLog(size_t maxEntries, size_t maxBytes)
    : maxEntries(maxEntries), maxBytes(maxBytes), start(NowMs()) {}

std::shared_ptr<RequestLog::Entry> RequestLog::Add(std::shared_ptr<Entry> e) {
  e->ms = NowMs() - start;
  const size_t size = e->Bytes();
  std::lock_guard<std::mutex> g(lock);
  entries.push_back(e);
  bytes += size;
  // Bytes() is taken again at removal, so the strings and query of an entry must not change after
  // Add, or the total drifts. An entry larger than maxBytes on its own empties the log, itself
  // included, yet is still returned.
  while (!entries.empty() && (entries.size() > maxEntries || bytes > maxBytes)) {
    bytes -= entries.front()->Bytes();
    entries.pop_front();
  }
  return e;
}

QByteArray RequestLog::Json() {
  QJsonArray arr;
  std::lock_guard<std::mutex> g(lock);
  for (const auto& e : entries) {
    QJsonObject query;
    // A name given twice keeps its last value, as insert replaces.
    for (const auto& p : e->query) query.insert(Text(p.first), Text(p.second));
    arr.append(QJsonObject{
        {QStringLiteral("server"),
         e->course ? QStringLiteral("course") : QStringLiteral("content")},
        {QStringLiteral("host"), e->host},
        {QStringLiteral("scheme"), e->secure ? QStringLiteral("https") : QStringLiteral("http")},
        {QStringLiteral("method"), Text(e->method)},
        {QStringLiteral("path"), Text(e->path)},
        {QStringLiteral("query"), query},
        {QStringLiteral("body"), QString::fromLatin1(e->body.data(), int(e->body.size()))},
        {QStringLiteral("ms"), e->ms},
        {QStringLiteral("status"), e->status.load()},
        {QStringLiteral("sent"), e->sent.load()}});
  }
  return QJsonDocument(arr).toJson(QJsonDocument::Compact);
}

void RequestLog::Clear() {
  std::lock_guard<std::mutex> g(lock);
  entries.clear();
  bytes = 0;
}

size_t RequestLog::Size() {
  std::lock_guard<std::mutex> g(lock);
  return entries.size();
}
