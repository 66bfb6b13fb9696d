// How often clients may try things: token buckets by key in tables of bounded size, and
// the activation guard built on them (misses of activation codes by client address and by
// code prefix, with a growing delay and a growing lock-out). Every handler thread calls
// them; times are steady-clock milliseconds given by the caller.
#pragma once

#include <QtGlobal>

#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

// Values by key, at most `capacity` keys: the one used least recently goes first.
// Not thread-safe on its own.
template <typename T>
class LruTable {
 public:
  explicit LruTable(size_t capacity) : capacity(capacity) {}
  // The value of key, made with T() when new; moves it to the front.
  T& At(const std::string& key) {
    const auto it = index.find(key);
    if (it != index.end()) {
      order.splice(order.begin(), order, it->second);
      return it->second->second;
    }
    order.emplace_front(key, T());
    index.emplace(key, order.begin());
    while (order.size() > capacity) {
      index.erase(order.back().first);
      order.pop_back();
    }
    return order.front().second;
  }
  size_t Size() const { return order.size(); }

 private:
  const size_t capacity;
  std::list<std::pair<std::string, T>> order;  // most recent first
  std::unordered_map<std::string, typename std::list<std::pair<std::string, T>>::iterator> index;
};

// A token bucket: `burst` tokens at most, refilled at `perMinute` a minute.
struct Bucket {
  double tokens = -1;  // -1: new, full
  qint64 at = 0;       // when tokens was last brought up to date

  // Takes one token at now; false when none is left, with *retryMs until there is one.
  bool Take(int burst, int perMinute, qint64 now, qint64* retryMs);
  // Tokens taken and not yet refilled at now (0 for a new bucket).
  double Used(int burst, int perMinute, qint64 now);

 private:
  void Refill(int burst, int perMinute, qint64 now);
};

// Buckets by key (a licence, an address), at most `capacity` of them. Any thread.
class RateTable {
 public:
  // burst 0: no limit.
  RateTable(int burst, int perMinute, size_t capacity)
      : burst(burst), perMinute(perMinute), buckets(capacity) {}
  bool Take(const std::string& key, qint64 now, qint64* retryMs);

 private:
  const int burst;
  const int perMinute;
  // Guards buckets.
  std::mutex lock;
  LruTable<Bucket> buckets;
};

class ActivationGuard {
 public:
  struct Settings {
    int misses = 10;          // per client address a minute; 0: no limit
    int prefixMisses = 60;    // per code prefix a minute, over all addresses; 0: no limit
    int lockoutSeconds = 60;  // the first lock-out of an address; each next one doubles
    int maxLockoutSeconds = 3600;
    int freeMisses = 3;  // misses in a minute answered without delay
    int delayMs = 250;   // the delay of the next miss, doubling up to maxDelayMs
    int maxDelayMs = 2000;
  };
  static constexpr int PrefixChars = 4;      // of the case-folded code
  static constexpr size_t Capacity = 65536;  // addresses and prefixes remembered

  explicit ActivationGuard(const Settings& settings)
      : settings(settings), addresses(Capacity), prefixes(Capacity) {}

  // Before the code is looked up: 0 when it may be tried, else the seconds that the address
  // or the prefix stays locked (a right code too is refused until then).
  qint64 Locked(const std::string& address, const std::string& prefix, qint64 now);
  // A code that matched nothing. Returns the milliseconds to wait before answering 404, or,
  // when this miss was one too many, -(seconds of the lock-out it starts).
  qint64 Miss(const std::string& address, const std::string& prefix, qint64 now);

 private:
  struct Address {
    Bucket misses;
    qint64 lockedUntil = 0;
    qint64 lastLockout = 0;
    int strikes = 0;  // lock-outs in a row; forgotten after a quiet maxLockoutSeconds
  };
  struct Prefix {
    Bucket misses;
    qint64 lockedUntil = 0;
  };

  const Settings settings;
  // Guards addresses and prefixes.
  std::mutex lock;
  LruTable<Address> addresses;
  LruTable<Prefix> prefixes;
};
