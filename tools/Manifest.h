// The course source: manifest.json read, checked and resolved into plain records.
// Used by the packer's single thread; every fault is a PackError naming the entry.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A fault in the course source or in a step of packing it; the message is complete and is
// printed as it is.
class PackError : public std::exception {
 public:
  explicit PackError(QString text) : message(std::move(text)), bytes(message.toLocal8Bit()) {}
  const QString& Message() const { return message; }
  const char* what() const noexcept override { return bytes.constData(); }

 private:
  QString message;
  QByteArray bytes;
};

struct Chapter {
  QString name;
  int seconds = 0;  // from the start of the item
};

// A caption file of a media entry: named in the manifest's "subs" or lying beside the
// media source as NAME.LANG.vtt or NAME.LANG.srt.
struct Subtitle {
  QString lang;  // language code, e.g. "en", "fa", "pt-BR"
  QString name;  // shown in the player's caption menu
  QString file;  // WebVTT or SubRip, relative to the source folder
};

struct Question {
  QByteArray id;     // 12 bytes
  QString desc;      // HTML
  QString img;       // image name in img/, may be empty
  QStringList opts;  // the correct answer first
};

struct Entry {
  int position = 0;  // index in the course's "entries", 0-based
  QString label;     // "course KEY, entry N (NAME)" for messages
  QString type;      // seg, vid, aud, txt, dls, exm
  QString name, desc;
  int stat = 1;
  QByteArray id;  // 12 bytes; empty for segments
  // vid, aud
  QString media;  // source media file, relative to the source folder
  bool low = false;
  QJsonArray cdn;
  QString img;
  QList<Chapter> chapters;
  QList<Subtitle> subs;
  // txt, dls
  QString textFile;  // relative to the source folder
  int minutes = -1;  // -1: estimated from the text's words
  // exm
  QJsonObject exam;  // "time", "mark", "wait", "preq", "online"
  QList<Question> questions;
};

struct Course {
  QString key;
  QByteArray cid;  // 12 bytes
  QString name, desc, img;
  qint64 sync = -1;  // -1: derived from the packed description
  QList<Entry> entries;
};

struct Licence {
  QByteArray lid;     // 12 bytes
  QByteArray access;  // 16 bytes; empty: kept from an earlier output or made at random
  QString code;
  QJsonObject info, data;
  QStringList courses;  // course keys
};

struct Manifest {
  QByteArray publisher;  // 12 bytes
  QString update;        // update-check answer, "min-latest"
  QList<Licence> licences;
  QList<Course> courses;

  // Reads DIR/manifest.json and checks it against the files of DIR. Throws PackError.
  static Manifest Load(const QString& dir);
};

// Checks an image name (a plain file name, served as /img/NAME) and that DIR/img/NAME is a
// readable file; returns the name. Throws PackError naming `where`.
QString CheckImage(const QString& dir, const QString& name, const QString& where);

// Lower-case hexadecimal text of a 12-byte id, the form used in file names and JSON.
inline QString Hex(const QByteArray& id) { return QString::fromLatin1(id.toHex()); }
