// Captions: the WebVTT reader, the SubRip-to-WebVTT converter, the cue text of a text
// subtitle stream and the caption tracks a media entry of a course description names.
// Plain functions over bytes and text (Qt Core only), safe on any thread: the player view
// reads files with them on the main thread, the packer and the fuzz targets call them too.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

namespace Captions {

constexpr qint64 MaxBytes = 4 * 1024 * 1024;  // larger caption files are refused
constexpr int MaxCueChars = 2000;  // characters of one cue's text kept; the rest is dropped
constexpr int MaxCueLines = 16;

enum Style : quint8 { Bold = 1, Italic = 2, Underline = 4 };

// A run of one line's text in one style.
struct Span {
  int start = 0;
  int length = 0;
  quint8 style = 0;  // Style bits
};

// One line of a cue: plain text (tags removed, entities resolved) and its styled runs,
// which cover the text in order.
struct Line {
  QString text;
  QVector<Span> spans;
};

struct Cue {
  qint64 start = 0;  // milliseconds of media time
  qint64 end = 0;    // exclusive; always after start
  QVector<Line> lines;
};

// Cues in start order, with the latest end so far, so that the cues showing at a time are
// found without walking the whole list.
class CueList {
 public:
  // Adds a cue in start order; a cue equal in start, end and text to one held is ignored
  // (a stream read again after a seek back repeats its cues).
  void Insert(const Cue& cue);
  // Indexes of the cues showing at ms (start <= ms < end), in start order.
  QVector<int> At(qint64 ms) const;
  const QVector<Cue>& Cues() const { return cues; }
  int Size() const { return cues.size(); }

 private:
  QVector<Cue> cues;
  QVector<qint64> reach;  // reach[i]: the latest end of cues[0..i]
};

// What Read made of a file.
struct File {
  CueList cues;
  int skipped = 0;       // malformed cues left out
  bool refused = false;  // over MaxBytes, or no "WEBVTT" signature: nothing was read
};

// Reads a WebVTT file: a UTF-8 byte-order mark and CR or CRLF line ends are accepted;
// cue identifiers, settings, NOTE, STYLE and REGION blocks are ignored; a cue whose
// timing line is malformed, or whose end is not after its start, is skipped.
File Read(const QByteArray& bytes);

// The text of one cue as lines: the tags b, i and u (with classes, in any nesting) style
// it, every other tag is dropped, and the entities amp, lt, gt, quot, apos, nbsp, lrm,
// rlm and numeric ones are resolved. Kept to MaxCueChars characters and MaxCueLines lines.
QVector<Line> Text(const QString& payload);

// Whether bytes are UTF-8 text (after an optional byte-order mark).
bool Utf8(const QByteArray& bytes);

// A SubRip file as WebVTT text. The SubRip text must be UTF-8 (a byte-order mark and CRLF
// are accepted) and every block must have a timing line; otherwise an empty result and
// error says why.
QByteArray FromSrt(const QByteArray& srt, QString* error);

// A caption track named by a course description: its language code, the name shown for it
// and its file in the course's data folder.
struct Track {
  QString lang;
  QString name;
  QString file;
};

// The "subs" of a media entry. An element whose "file" is not a plain file name (a folder
// part, "..", empty) is left out; a missing "name" reads as the language.
QVector<Track> Tracks(const QJsonObject& entry);

}  // namespace Captions
