/*
 * Keeps requests as shared entries. Add() returns the same entry the list holds, so the handler's
 * later updates to its atomic counters appear in the next Json() without taking the lock.
 */
#include "server/RequestLog.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>

namespace {

qint64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

RequestLog::RequestLog() : start(NowMs()) {}

std::shared_ptr<RequestLog::Entry> RequestLog::Add(QJsonObject fixed) {
  auto e = std::make_shared<Entry>();
  // Taken before the lock, so requests arriving together may be listed slightly out of ms order.
  fixed.insert(QStringLiteral("ms"), NowMs() - start);
  e->fixed = fixed;
  std::lock_guard<std::mutex> g(lock);
  entries.push_back(e);
  return e;
}

QByteArray RequestLog::Json() {
  QJsonArray arr;
  std::lock_guard<std::mutex> g(lock);
  for (const auto& e : entries) {
    QJsonObject o = e->fixed;
    o.insert(QStringLiteral("status"), e->status.load());
    o.insert(QStringLiteral("sent"), e->sent.load());
    arr.append(o);
  }
  return QJsonDocument(arr).toJson(QJsonDocument::Compact);
}

void RequestLog::Clear() {
  std::lock_guard<std::mutex> g(lock);
  entries.clear();
}
