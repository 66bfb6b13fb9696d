/*
 * Keeps watched stretches as pairs of rounded 5-second units and packs them behind a shortened id
 * as the upload payload.
 */
#include "player/Viewing.h"

#include <QDataStream>
#include <cmath>

namespace {

constexpr int Shortest = 5;   // seconds; shorter stretches are not recorded
constexpr double Unit = 0.2;  // units per second
constexpr int IdBytes = 12;

}  // namespace

// Watching from 12 to 31 s stores {2, 6}, and start stays as it is afterwards.
void Viewing::Close(int position) {
  if (position - start > Shortest)
    intervals.append({int(std::lround(start * Unit)), int(std::lround(position * Unit))});
}

QByteArray Viewing::Record(const QByteArray& id) const {
  QByteArray data = id.left(IdBytes);
  QDataStream out(&data, QIODevice::Append);
  for (const auto& i : intervals) out << qint16(i.first) << qint16(i.second);
  return data;
}
