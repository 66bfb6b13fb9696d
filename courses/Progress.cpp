/*
 * Turns playback intervals into stored progress, and stored progress into the done marks and
 * counts of a course. Item rows and course summaries share one metas table and are told apart by
 * key. Add and SetDone read an item's row, merge into it and write it back whole. Load reads the
 * rows of a built model and has Apply settle each item, and Count then tallies those results, so
 * it needs Load or Apply to have run first. Summaries are stored separately as JSON and are not
 * recomputed when an item changes.
 */
#include "courses/Progress.h"

#include <QDataStream>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <algorithm>

#include "app/Metas.h"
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
    // Entries without a whole 12-byte id are left out, so they never become a key.
    if (id.size() == IdBytes) ids.append(id);
  }
  return ids;
}

// Unreadable JSON gives an empty object and so a summary of zeros, which Valid() rejects because
// "of" is 0.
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
  // Sorting by start lets the loop compare each span with the last one kept only: {4,8}, {0,3},
  // {3,5} become {0,8}.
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
  // Each bound must fit 16 bits, so 65535 units is the highest that reads back unchanged.
  for (const auto& s : spans) out << quint16(s.first) << quint16(s.second);
  return buf;
}

Progress::Spans Progress::Decode(const QByteArray& buf) {
  QDataStream in(buf);
  QList<QPair<int, int>> read;
  // Only whole 4-byte pairs are read; leftover bytes at the end are ignored.
  for (int i = 0; i + 4 <= buf.size(); i += 4) {
    quint16 start = 0, end = 0;
    in >> start >> end;
    read.append({start, end});
  }
  return Union({}, read);  // a damaged value still gives spans that add up
}

int Progress::Units(int seconds) {
  // Rounds up: 11 seconds give (11 + 4) / 5 = 3 units.
  return seconds > 0 ? (seconds + UnitSeconds - 1) / UnitSeconds : 0;
}

int Progress::Covered(const Spans& spans, int units) {
  int covered = 0;
  // With 8 units, {2,10} counts 6; a span wholly past the end would come out negative and counts
  // 0.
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
  const QHash<QByteArray, Metas::Row> rows = Metas::Rows(ItemKey, ids);
  for (auto r = rows.cbegin(); r != rows.cend(); ++r)
    items.insert(r.key(), Item{int(r.value().num), Decode(r.value().buf)});
  return items;
}

bool Progress::Add(const QByteArray& id, const QList<QPair<int, int>>& intervals, bool ended) {
  // An item without a row starts from no flags and no spans. Flags are only added here, so
  // replaying part of a finished item keeps it done.
  const Item old = Read({id}).value(id);
  return Metas::Put(id, ItemKey, old.flags | (ended ? Done : 0),
                    Encode(Union(old.spans, intervals)));
}

bool Progress::SetDone(const QByteArray& id, bool done) {
  // The spans must go too: left in place, they could reach DonePart and make Apply mark the item
  // done again.
  if (!done) return Metas::Remove(id, ItemKey);
  const Item old = Read({id}).value(id);
  return Metas::Put(id, ItemKey, old.flags | Done, Encode(old.spans));
}

void Progress::Apply(CourseModel& model, int place, const Item& item) {
  CourseModel::Place& p = model.places[place];
  if (p.kind == ItemKind::EXAM) {
    p.done = p.passed;
    return;
  }
  p.part = 0;
  // A "time" of 100000 ms is 100 seconds or 20 units, so 18 watched units give 0.9 and the item is
  // done.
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
    // Exams are not looked up, since Apply takes their state from passed; they get an empty Item
    // below.
    if (p.kind != ItemKind::EXAM) asked.append(ids[i]);
  }
  const QHash<QByteArray, Item> items = Read(asked);
  for (int i = 0; i < model.places.size(); ++i)
    if (model.places[i].kind != CourseModel::Segment) Apply(model, i, items.value(ids[i]));
}

QHash<QByteArray, Progress::Summary> Progress::Summaries() {
  QHash<QByteArray, Summary> all;
  const QHash<QByteArray, Metas::Row> rows = Metas::Rows(CourseKey);
  for (auto r = rows.cbegin(); r != rows.cend(); ++r) all.insert(r.key(), Parse(r.value().buf));
  return all;
}

Progress::Summary Progress::Of(const QByteArray& lid, const QByteArray& cid) {
  Metas::Row row;
  return Metas::Get(CourseId(lid, cid), CourseKey, &row) ? Parse(row.buf) : Summary();
}

bool Progress::Store(const QByteArray& lid, const QByteArray& cid, const Summary& s) {
  const QJsonObject o{{QStringLiteral("done"), s.done},
                      {QStringLiteral("of"), s.of},
                      {QStringLiteral("last"), QString::fromLatin1(s.last.toHex())},
                      {QStringLiteral("n"), s.number},
                      {QStringLiteral("name"), s.name},
                      {QStringLiteral("at"), s.at}};
  // The done count is also the row's number, but Parse reads it from the JSON alone.
  return Metas::Put(CourseId(lid, cid), CourseKey, s.done,
                    QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void Progress::Count(const CourseModel& model, Summary* s) {
  // Only these two are reset, so the last item and its position survive a recount.
  s->done = s->of = 0;
  for (const CourseModel::Place& p : model.places) {
    if (p.kind == CourseModel::Segment) continue;
    ++s->of;
    if (p.done) ++s->done;
  }
}

void Progress::Forget(const QByteArray& lid, const QByteArray& cid, const QJsonArray& data) {
  // The ids come from the raw course data, so items the model leaves out are forgotten as well.
  Metas::Remove(ItemKey, Ids(data));
  Metas::Remove(CourseId(lid, cid), CourseKey);
}
