// The user's settings: one record, reachable through CONFS, stored key by key in the
// library's "configs" table. Only the main thread writes it and stores keys. Worker
// threads read the int and bool fields as plain values; the string fields (adevice,
// asample) are never read by a worker directly: the decoder copies them on the main
// thread when an item starts (Decoder::Start), so the settings pane may replace them
// at any time.
#pragma once

#include <QByteArray>
#include <QSqlQuery>
#include <QString>

class Configs {
 public:
  Configs();

  // Reads every row of "configs" into the record (unknown keys and 'ver' are ignored).
  void Load();

  // The stored value of a key that the record does not hold (a course's captions choice),
  // empty when there is none.
  static QByteArray Stored(const QString& key);

  // "REPLACE INTO configs (key, val) VALUES (?, ?)"; returns whether it ran.
  bool Update(const QString& key, const QByteArray& value);
  bool Update(const QString& key, const QString& value);  // UTF-8
  bool Update(const QString& key, int value);             // decimal text
  bool Update(const QString& key, const char* value) {
    return Update(key, QString::fromUtf8(value));
  }

  void Lang(const QString& name);  // sets plang and stores it
  void Quality(int level);         // sets vquality and stores it (no clamping)
  void DlTill(int hour);           // sets dltill and stores it
  // Closes and deletes the library, starts a new instance of the program and quits.
  void Reset();

  bool vgpu = false;
  bool vhwd = false;
  bool vlow = false;
  bool ppause = false;
  bool pcont = true;
  bool pratea = false;
  // The next item of the course starts when one ends.
  bool pnext = true;
  bool ltr = false;  // not stored: set at start-up from the catalogue's "direction"
  int prate = 5;     // rate = prate * 0.1 + 0.5
  int pgain = 50;    // volume = pgain * 0.01
  int vquality = 1;  // 1..3
  int pcache = 2;    // MiB, 1..100
  int dlfrom = -1;   // hour 0..23, -1 off
  int dltill = 0;    // hour 1..24
  int arate = 0;     // Hz, 0 automatic
  int amono = 0;
  int aamp = 0;
  QString vapi = QStringLiteral("Auto");
  QString adevice = QStringLiteral("Default Output Device");
  QString asample = QStringLiteral("Auto");
  QString plang;
  QString psubs;  // caption language for courses without a choice of their own; empty: Off
  QByteArray precs;

 private:
  QSqlQuery statement;  // reused by every store; on the default connection
};

extern Configs* CONFS;
