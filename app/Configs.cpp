/*
 * Keeps the settings record and the "configs" table in step. Load fills the fields from the stored
 * rows; a setter changes its field and passes the value to Update, whose overloads all end in one
 * REPLACE of bytes. Numbers travel as decimal text and strings as UTF-8, so Load can decode a row
 * from its key alone. The default connection must be open and the table present before a load or a
 * store has any effect.
 */
#include "app/Configs.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>

#include "app/Library.h"

Configs* CONFS = nullptr;

namespace {

constexpr int PcacheMin = 1, PcacheMax = 100;  // MiB
constexpr int QualityMin = 1, QualityMax = 3;

// Strings are stored as UTF-8 whatever the locale's encoding, and read back the same way.
QString Text(const QVariant& val) { return QString::fromUtf8(val.toByteArray()); }

}  // namespace

Configs::Configs() {}

void Configs::Load() {
  QSqlQuery rows;
  rows.setForwardOnly(true);
  // A failed query, like a key without a row, leaves the fields as they are, so the initial values
  // in the class serve as the defaults.
  if (!rows.exec(QStringLiteral("SELECT * FROM configs"))) return;
  const int keyColumn = rows.record().indexOf(QStringLiteral("key"));
  const int valColumn = rows.record().indexOf(QStringLiteral("val"));
  if (keyColumn < 0 || valColumn < 0) return;
  while (rows.next()) {
    const QString key = rows.value(keyColumn).toString();
    const QVariant val = rows.value(valColumn);
    // The clamps below work on this number: for pcache the text "250" gives 100, and "abc" gives 0
    // and so 1, not the initial 2.
    const int number = val.toInt();  // 0 when the text is not a number
    if (key == QLatin1String("vgpu"))
      vgpu = number != 0;
    else if (key == QLatin1String("vhwd"))
      vhwd = number != 0;
    else if (key == QLatin1String("vlow"))
      vlow = number != 0;
    else if (key == QLatin1String("ppause"))
      ppause = number != 0;
    else if (key == QLatin1String("pcont"))
      pcont = number != 0;
    else if (key == QLatin1String("pratea"))
      pratea = number != 0;
    else if (key == QLatin1String("pnext"))
      pnext = number != 0;
    else if (key == QLatin1String("prate"))
      prate = number;
    else if (key == QLatin1String("pgain"))
      pgain = number;
    else if (key == QLatin1String("vquality"))
      vquality = std::clamp(number, QualityMin, QualityMax);
    else if (key == QLatin1String("pcache"))
      pcache = std::clamp(number, PcacheMin, PcacheMax);
    else if (key == QLatin1String("dlfrom"))
      dlfrom = number;
    else if (key == QLatin1String("dltill"))
      dltill = number;
    else if (key == QLatin1String("arate"))
      arate = number;
    else if (key == QLatin1String("amono"))
      amono = number;
    else if (key == QLatin1String("aamp"))
      aamp = number;
    else if (key == QLatin1String("vapi"))
      vapi = Text(val);
    else if (key == QLatin1String("adevice"))
      adevice = Text(val);
    else if (key == QLatin1String("asample"))
      asample = Text(val);
    else if (key == QLatin1String("plang"))
      plang = Text(val);
    else if (key == QLatin1String("psubs"))
      psubs = Text(val);
    else if (key == QLatin1String("precs"))
      precs = val.toByteArray();
  }
}

// An empty result can mean no such key, a failed query or a stored empty value; the caller cannot
// tell them apart.
QByteArray Configs::Stored(const QString& key) {
  QSqlQuery q;
  q.prepare(QStringLiteral("SELECT val FROM configs WHERE key = ?"));
  q.addBindValue(key);
  return q.exec() && q.next() ? q.value(0).toByteArray() : QByteArray();
}

// Writes only the table, so a caller that wants the record to follow sets the field itself. The
// key is the table's primary key, which makes REPLACE overwrite the earlier row instead of adding
// a second.
bool Configs::Update(const QString& key, const QByteArray& value) {
  statement.prepare(QStringLiteral("REPLACE INTO configs (key, val) VALUES (?, ?)"));
  statement.addBindValue(key);
  statement.addBindValue(value);
  return statement.exec();
}

bool Configs::Update(const QString& key, const QString& value) {
  return Update(key, value.toUtf8());
}

bool Configs::Update(const QString& key, int value) {
  return Update(key, QByteArray::number(value));
}

void Configs::Lang(const QString& name) {
  plang = name;
  Update(QStringLiteral("plang"), plang);
}

// A level outside 1..3 is held and stored as given; the next Load clamps it, so 5 comes back as 3.
void Configs::Quality(int level) {
  vquality = level;
  Update(QStringLiteral("vquality"), vquality);
}

void Configs::DlTill(int hour) {
  dltill = hour;
  Update(QStringLiteral("dltill"), dltill);
}

void Configs::Reset() { Library::Reset(); }
