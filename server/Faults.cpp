/*
 * Holds a list of fault rules and picks the fault, if there is one, for a request by its host and
 * attempt number. Set parses and checks a JSON plan and replaces the old one, Match hands out
 * faults and counts down the limited rules, and Json writes the rules back with the counts as they
 * stand. The rules are shared between threads, so each access to them takes the lock.
 */
#include "server/Faults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

constexpr int MinStatus = 200;  // 1xx are interim answers: a rule cannot end a request with one
constexpr int MaxStatus = 999;

constexpr double Int64Bound = 9223372036854775808.0;  // 2^63: no qint64 reaches it

// A whole number that a qint64 holds; beyond that range a double has no qint64 to compare.
bool IsInt(const QJsonValue& v) {
  // The range test stands before the cast because converting a double outside the range of qint64
  // is undefined. 1.5 fails the last comparison, as the cast makes it 1.
  const double d = v.toDouble();
  return v.isDouble() && d >= -Int64Bound && d < Int64Bound && d == double(qint64(d));
}

}  // namespace

// The plan is built in a local list and installed after the last rule has passed, so a faulty plan
// leaves the current rules in force.
bool Faults::Set(const QByteArray& json, QString* error) {
  QJsonParseError perr;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
  if (perr.error != QJsonParseError::NoError || !doc.isArray()) {
    *error = QStringLiteral("the fault plan is not a JSON array");
    return false;
  }
  static const QStringList keys = {QStringLiteral("host"),  QStringLiteral("attempt"),
                                   QStringLiteral("times"), QStringLiteral("status"),
                                   QStringLiteral("delay"), QStringLiteral("rate"),
                                   QStringLiteral("cut"),   QStringLiteral("stall"),
                                   QStringLiteral("body"),  QStringLiteral("whole")};
  QList<Rule> plan;
  const QJsonArray arr = doc.array();
  for (int i = 0; i < arr.size(); ++i) {
    if (!arr.at(i).isObject()) {
      *error = QStringLiteral("fault rule %1 is not an object").arg(i);
      return false;
    }
    const QJsonObject o = arr.at(i).toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
      if (!keys.contains(it.key())) {
        *error = QStringLiteral("fault rule %1: unknown key \"%2\"").arg(i).arg(it.key());
        return false;
      }
      // Types are checked here because the reads below fall back to defaults without a word: a
      // status given as the string "500" would become 0, no status.
      const bool ok = it.key() == QLatin1String("stall") || it.key() == QLatin1String("whole")
                          ? it.value().isBool()
                      : it.key() == QLatin1String("body")
                          ? it.value().isString()
                          : IsInt(it.value()) || (it.key() == QLatin1String("host") &&
                                                  it.value() == QLatin1String("course"));
      if (!ok) {
        *error = QStringLiteral("fault rule %1: bad value of \"%2\"").arg(i).arg(it.key());
        return false;
      }
    }
    Rule r;
    const QJsonValue host = o.value(QStringLiteral("host"));
    r.host = host.isString() ? Course : host.toInt(Any);
    r.attempt = o.value(QStringLiteral("attempt")).toInt(Any);
    // Without "times" the rule has -1 and never runs out.
    r.times = o.value(QStringLiteral("times")).toInt(-1);
    r.fault.status = o.value(QStringLiteral("status")).toInt(0);
    r.fault.delay = o.value(QStringLiteral("delay")).toInt(0);
    // Rate and cut are read as doubles since they may exceed an int, such as 3000000000; IsInt has
    // already made sure that they fit a qint64.
    r.fault.rate = qint64(o.value(QStringLiteral("rate")).toDouble(0));
    r.fault.cut = qint64(o.value(QStringLiteral("cut")).toDouble(-1));
    r.fault.stall = o.value(QStringLiteral("stall")).toBool(false);
    r.fault.whole = o.value(QStringLiteral("whole")).toBool(false);
    r.fault.body = o.value(QStringLiteral("body")).toString().toStdString();
    // A body needs a status to go with it. For cut, -1 means none, and 0 is a valid value.
    if ((r.fault.status && (r.fault.status < MinStatus || r.fault.status > MaxStatus)) ||
        (!r.fault.body.empty() && !r.fault.status) || r.fault.delay < 0 || r.fault.rate < 0 ||
        r.fault.cut < -1 || r.times < -1 || r.host < Course) {
      *error = QStringLiteral("fault rule %1: a value is out of range").arg(i);
      return false;
    }
    plan.append(r);
  }
  // Locked for the swap alone, so parsing does not hold up Match.
  std::lock_guard<std::mutex> g(lock);
  rules = plan;
  return true;
}

QByteArray Faults::Json() {
  std::lock_guard<std::mutex> g(lock);
  QJsonArray arr;
  for (const Rule& r : rules) {
    QJsonObject o;
    if (r.host == Course)
      o.insert(QStringLiteral("host"), QStringLiteral("course"));
    else
      o.insert(QStringLiteral("host"), r.host);
    o.insert(QStringLiteral("attempt"), r.attempt);
    // 0 is written too: a used-up rule without its "times" would be read back by Set as unlimited.
    if (r.times >= 0) o.insert(QStringLiteral("times"), r.times);
    if (r.fault.status) o.insert(QStringLiteral("status"), r.fault.status);
    if (r.fault.delay) o.insert(QStringLiteral("delay"), r.fault.delay);
    if (r.fault.rate) o.insert(QStringLiteral("rate"), r.fault.rate);
    if (r.fault.cut >= 0) o.insert(QStringLiteral("cut"), r.fault.cut);
    if (r.fault.stall) o.insert(QStringLiteral("stall"), true);
    if (r.fault.whole) o.insert(QStringLiteral("whole"), true);
    if (!r.fault.body.empty())
      o.insert(QStringLiteral("body"), QString::fromStdString(r.fault.body));
    arr.append(o);
  }
  return QJsonDocument(arr).toJson(QJsonDocument::Compact);
}

Fault Faults::Match(int host, int attempt) {
  std::lock_guard<std::mutex> g(lock);
  // The first fitting rule in plan order wins. By reference, so that the countdown stays in the
  // list: with times 2, the third matching request passes on to later rules.
  for (Rule& r : rules) {
    if (r.times == 0) continue;
    // "any host" means any content host: the course server is only matched by name.
    if (r.host == Any ? host == Course : r.host != host) continue;
    if (r.attempt != Any && r.attempt != attempt) continue;
    // Counted under the lock, so two requests cannot both take the last use; -1 is left alone.
    if (r.times > 0) --r.times;
    return r.fault;
  }
  return {};
}

bool Faults::Empty() {
  std::lock_guard<std::mutex> g(lock);
  // Used-up rules stay in the list, so a plan that has run out is still not empty.
  return rules.isEmpty();
}
