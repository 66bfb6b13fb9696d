/*
 * Paces callers with token buckets and turns repeated activation misses into delays and lockouts.
 * A bucket refills from the time elapsed when it is next used, so no timer runs. Bucket does no
 * locking itself; RateTable and ActivationGuard hold a lock around it. Miss sets the lock times
 * that Locked later reports.
 */
#include "server/RateLimits.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MsPerMinute = 60000.0;

qint64 CeilSeconds(qint64 ms) { return (ms + 999) / 1000; }

}  // namespace

void Bucket::Refill(int burst, int perMinute, qint64 now) {
  // A negative count marks a bucket not used yet, which starts full.
  if (tokens < 0) {
    tokens = burst;
  } else if (now > at) {
    tokens = std::min<double>(burst, tokens + (now - at) * perMinute / MsPerMinute);
  }
  // Never moves back, so a caller with an older now cannot get the same time credited twice.
  at = std::max(at, now);
}

bool Bucket::Take(int burst, int perMinute, qint64 now, qint64* retryMs) {
  Refill(burst, perMinute, now);
  if (tokens >= 1) {
    tokens -= 1;
    return true;
  }
  // With 0.25 tokens at 30 a minute, the missing 0.75 takes 1500 ms.
  if (retryMs)
    *retryMs = perMinute > 0 ? qint64(std::ceil((1 - tokens) * MsPerMinute / perMinute)) : 0;
  return false;
}

double Bucket::Used(int burst, int perMinute, qint64 now) {
  Refill(burst, perMinute, now);
  return burst - tokens;
}

bool RateTable::Take(const std::string& key, qint64 now, qint64* retryMs) {
  if (burst <= 0) return true;
  std::lock_guard<std::mutex> g(lock);
  return buckets.At(key).Take(burst, perMinute, now, retryMs);
}

qint64 ActivationGuard::Locked(const std::string& address, const std::string& prefix, qint64 now) {
  std::lock_guard<std::mutex> g(lock);
  qint64 until = addresses.At(address).lockedUntil;
  if (settings.prefixMisses > 0) until = std::max(until, prefixes.At(prefix).lockedUntil);
  // Rounded up: 1 ms left gives 1, since 0 means not locked.
  return until > now ? CeilSeconds(until - now) : 0;
}

// Returns a lockout as negative seconds, a delay as positive milliseconds, or 0 for neither.
qint64 ActivationGuard::Miss(const std::string& address, const std::string& prefix, qint64 now) {
  std::lock_guard<std::mutex> g(lock);
  qint64 lockout = 0;  // seconds
  if (settings.prefixMisses > 0) {
    Prefix& p = prefixes.At(prefix);
    if (!p.misses.Take(settings.prefixMisses, settings.prefixMisses, now, nullptr)) {
      lockout = settings.lockoutSeconds;
      p.lockedUntil = now + lockout * 1000;
    }
  }
  if (settings.misses <= 0) return lockout ? -lockout : 0;
  Address& a = addresses.At(address);
  if (!a.misses.Take(settings.misses, settings.misses, now, nullptr)) {
    if (now - a.lastLockout > qint64(settings.maxLockoutSeconds) * 1000) a.strikes = 0;
    // Successive strikes give 1, 2, then 4 times lockoutSeconds, up to the maximum.
    const int shift = std::min(a.strikes, 20);
    const qint64 own =
        std::min<qint64>(qint64(settings.lockoutSeconds) << shift, settings.maxLockoutSeconds);
    ++a.strikes;
    a.lastLockout = now;
    a.lockedUntil = now + own * 1000;
    return -std::max(lockout, own);
  }
  if (lockout) return -lockout;
  // The misses of the last minute beyond the free ones slow each next answer down.
  const int used = int(std::lround(a.misses.Used(settings.misses, settings.misses, now)));
  if (used <= settings.freeMisses) return 0;
  // With 3 free misses, used at 5 shifts by 1: twice delayMs.
  const int shift = std::min(used - settings.freeMisses - 1, 20);
  return std::min<qint64>(qint64(settings.delayMs) << shift, settings.maxDelayMs);
}
