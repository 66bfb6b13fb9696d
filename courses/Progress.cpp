#include "courses/Progress.h"

#include <QDataStream>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "courses/CourseModel.h"
#include "courses/ItemKind.h"

namespace {

constexpr int IdBytes = 12;  // item ids: 24 hexadecimal digits

// The ids of a course data's items, as the library keys them.
QVector<QByteArray> Ids(const QJsonArray& data) {
  QVector<QByteArray> ids;
  for (const QJsonValue& v : data) {
    const QByteArray id =
        QByteArray::fromHex(v.toObject().value(QStringLiteral("_id")).toString().toLatin1());
    if (id.size() == IdBytes) ids.append(id);
  }
  return ids;
}

// The ids as SQL blob literals, "X'0a1b...', ...": written from the bytes, so only
// hexadecimal digits reach the statement. A long list of bound values would cost SQLite a
// search through its parameter names for each one.
QString Literals(const QVector<QByteArray>& ids) {
  QByteArray list;
  list.reserve(ids.size() * (IdBytes * 2 + 5));
  for (const QByteArray& id : ids) {
    if (!list.isEmpty()) list += ", ";
    list += "X'" + id.toHex() + '\'';
  }
  return QString::fromLatin1(list);
}

Progress::Summary Parse(const QByteArray& buf) {
  const QJsonObject o = QJsonDocument::fromJson(buf).object();
  Progress::Summary s;
  s.done = o.value(QStringLiteral("done")).toInt();
  s.of = o.value(QStringLiteral("of")).toInt();
  s.last = QByteArray::fromHex(o.value(QStringLiteral("last")).toString().toLatin1());
  s.number = o.value(QStringLiteral("n")).toInt();
  s.name = o.value(QStringLiteral("name")).toString();
  s.at = o.value(QStringLiteral("at")).toInt();
  return s;
}

}  // namespace

Progress::Spans Progress::Union(Spans spans, const QList<QPair<int, int>>& intervals) {
  for (const auto& i : intervals)
    if (i.first < i.second) spans.append(i);
  std::sort(spans.begin(), spans.end());
  Spans out;
  for (const auto& s : spans) {
    if (!out.isEmpty() && s.first <= out.last().second)  // overlapping or touching
      out.last().second = std::max(out.last().second, s.second);
    else
      out.append(s);
  }
  return out;
}

QByteArray Progress::Encode(const Spans& spans) {
  QByteArray buf;
  QDataStream out(&buf, QIODevice::WriteOnly);  // big-endian
  for (const auto& s : spans) out << quint16(s.first) << quint16(s.second);
  return buf;
}

Progress::Spans Progress::Decode(const QByteArray& buf) {
  QDataStream in(buf);
  QList<QPair<int, int>> read;
  for (int i = 0; i + 4 <= buf.size(); i += 4) {
    quint16 start = 0, end = 0;
    in >> start >> end;
    read.append({start, end});
  }
  return Union({}, read);  // a damaged value still gives spans that add up
}

int Progress::Units(int seconds) {
  return seconds > 0 ? (seconds + UnitSeconds - 1) / UnitSeconds : 0;
}

int Progress::Covered(const Spans& spans, int units) {
  int covered = 0;
  for (const auto& s : spans)
    covered += std::max(0, std::min(s.second, units) - std::max(s.first, 0));
  return covered;
}

double Progress::Part(const Spans& spans, int seconds) {
  const int units = Units(seconds);
  return units > 0 ? double(Covered(spans, units)) / units : 0.0;
}

QHash<QByteArray, Progress::Item> Progress::Read(const QVector<QByteArray>& ids) {
  QHash<QByteArray, Item> items;
  if (ids.isEmpty()) return items;
  QSqlQuery q;
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT id, num, buf FROM metas WHERE key = %1 AND id IN (%2)")
                  .arg(ItemKey)
                  .arg(Literals(ids))))
    return items;
  while (q.next())
    items.insert(q.value(0).toByteArray(),
                 Item{q.value(1).toInt(), Decode(q.value(2).toByteArray())});
  return items;
}

bool Progress::Add(const QByteArray& id, const QList<QPair<int, int>>& intervals, bool ended) {
  const Item old = Read({id}).value(id);
  QSqlQuery q;
  q.prepare(
      QStringLiteral("REPLACE INTO metas (id, key, num, buf) VALUES (?, %1, ?, ?)").arg(ItemKey));
  q.addBindValue(id);
  q.addBindValue(old.flags | (ended ? Done : 0));
  q.addBindValue(Encode(Union(old.spans, intervals)));
  return q.exec();
}

bool Progress::SetDone(const QByteArray& id, bool done) {
  QSqlQuery q;
  if (done) {
    const Item old = Read({id}).value(id);
    q.prepare(
        QStringLiteral("REPLACE INTO metas (id, key, num, buf) VALUES (?, %1, ?, ?)").arg(ItemKey));
    q.addBindValue(id);
    q.addBindValue(old.flags | Done);
    q.addBindValue(Encode(old.spans));
  } else {
    q.prepare(QStringLiteral("DELETE FROM metas WHERE id = ? AND key = %1").arg(ItemKey));
    q.addBindValue(id);
  }
  return q.exec();
}

void Progress::Apply(CourseModel& model, int place, const Item& item) {
  CourseModel::Place& p = model.places[place];
  if (p.kind == ItemKind::EXAM) {
    p.done = p.passed;
    return;
  }
  p.part = 0;
  if (p.kind == ItemKind::MEDIA)
    p.part = Part(item.spans, p.entry.value(QStringLiteral("time")).toInt() / 1000);
  p.done = (item.flags & Done) || (p.kind == ItemKind::MEDIA && p.part >= DonePart);
}

void Progress::Load(CourseModel& model) {
  QVector<QByteArray> ids(model.places.size());  // by place; empty for segments
  QVector<QByteArray> asked;
  asked.reserve(model.places.size());
  for (int i = 0; i < model.places.size(); ++i) {
    const CourseModel::Place& p = model.places[i];
    if (p.kind == CourseModel::Segment) continue;
    ids[i] = QByteArray::fromHex(p.entry.value(QStringLiteral("_id")).toString().toLatin1());
    if (p.kind != ItemKind::EXAM) asked.append(ids[i]);
  }
  const QHash<QByteArray, Item> items = Read(asked);
  for (int i = 0; i < model.places.size(); ++i)
    if (model.places[i].kind != CourseModel::Segment) Apply(model, i, items.value(ids[i]));
}

QHash<QByteArray, Progress::Summary> Progress::Summaries() {
  QHash<QByteArray, Summary> all;
  QSqlQuery q;
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT id, buf FROM metas WHERE key = %1").arg(CourseKey)))
    return all;
  while (q.next()) all.insert(q.value(0).toByteArray(), Parse(q.value(1).toByteArray()));
  return all;
}

Progress::Summary Progress::Of(const QByteArray& lid, const QByteArray& cid) {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT buf FROM metas WHERE id = ? AND key = %1").arg(CourseKey));
  q.addBindValue(CourseId(lid, cid));
  return q.exec() && q.next() ? Parse(q.value(0).toByteArray()) : Summary();
}

bool Progress::Store(const QByteArray& lid, const QByteArray& cid, const Summary& s) {
  const QJsonObject o{{QStringLiteral("done"), s.done},
                      {QStringLiteral("of"), s.of},
                      {QStringLiteral("last"), QString::fromLatin1(s.last.toHex())},
                      {QStringLiteral("n"), s.number},
                      {QStringLiteral("name"), s.name},
                      {QStringLiteral("at"), s.at}};
  QSqlQuery q;
  q.prepare(
      QStringLiteral("REPLACE INTO metas (id, key, num, buf) VALUES (?, %1, ?, ?)").arg(CourseKey));
  q.addBindValue(CourseId(lid, cid));
  q.addBindValue(s.done);
  q.addBindValue(QJsonDocument(o).toJson(QJsonDocument::Compact));
  return q.exec();
}

void Progress::Count(const CourseModel& model, Summary* s) {
  s->done = s->of = 0;
  for (const CourseModel::Place& p : model.places) {
    if (p.kind == CourseModel::Segment) continue;
    ++s->of;
    if (p.done) ++s->done;
  }
}

void Progress::Forget(const QByteArray& lid, const QByteArray& cid, const QJsonArray& data) {
  const QVector<QByteArray> ids = Ids(data);
  QSqlQuery q;
  if (!ids.isEmpty()) {
    q.exec(QStringLiteral("DELETE FROM metas WHERE key = %1 AND id IN (%2)")
               .arg(ItemKey)
               .arg(Literals(ids)));
  }
  q.prepare(QStringLiteral("DELETE FROM metas WHERE id = ? AND key = %1").arg(CourseKey));
  q.addBindValue(CourseId(lid, cid));
  q.exec();
}
