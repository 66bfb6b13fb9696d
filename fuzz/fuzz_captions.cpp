// Caption files and tracks: a WebVTT file read as the player view reads it, the same bytes
// converted from SubRip as the packer converts them (and the result read back), the text of
// a text subtitle stream's packet, and the "subs" of a media entry. A cue never ends before
// it starts, keeps to its caps and its styled runs to its text; a SubRip file converted is
// WebVTT the reader accepts; a track's file is a plain name.
#include <QJsonDocument>
#include <QJsonObject>

#include "fuzz/Fuzz.h"
#include "player/Captions.h"

using Fuzz::Check;

namespace {

void Lines(const QVector<Captions::Line>& lines) {
  Check(lines.size() <= Captions::MaxCueLines, "a cue of more lines than kept");
  int chars = 0;
  for (const Captions::Line& line : lines) {
    chars += line.text.size();
    int at = 0;
    for (const Captions::Span& s : line.spans) {
      Check(s.start >= at && s.length >= 0 && s.start + s.length <= line.text.size(),
            "a styled run outside its line or out of order");
      at = s.start + s.length;
    }
  }
  Check(chars <= Captions::MaxCueChars, "a cue of more characters than kept");
}

void Cues(const Captions::File& file) {
  const QVector<Captions::Cue>& cues = file.cues.Cues();
  Check(!file.refused || cues.isEmpty(), "cues of a refused file");
  for (int i = 0; i < cues.size(); ++i) {
    const Captions::Cue& c = cues[i];
    Check(c.end > c.start, "a cue that ends before it starts");
    Check(i == 0 || cues[i - 1].start <= c.start, "cues out of start order");
    Lines(c.lines);
  }
  // The cues showing at a few times are those that span them, in order.
  for (int i = 0; i < cues.size() && i < 8; ++i)
    for (qint64 ms : {cues[i].start, cues[i].end - 1, cues[i].end}) {
      int last = -1;
      for (int k : file.cues.At(ms)) {
        Check(k > last && k < cues.size(), "cues at a time out of order");
        Check(cues[k].start <= ms && ms < cues[k].end, "a cue at a time it does not span");
        last = k;
      }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::App();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  Cues(Captions::Read(bytes));

  QString error;
  const QByteArray vtt = Captions::FromSrt(bytes, &error);
  if (!vtt.isEmpty()) {
    const Captions::File converted = Captions::Read(vtt);
    Check(!converted.refused, "a converted SubRip file the reader refuses");
    Cues(converted);
  }

  Lines(Captions::Text(QString::fromUtf8(bytes)));

  const QJsonObject entry = QJsonDocument::fromJson(bytes).object();
  for (const Captions::Track& t : Captions::Tracks(entry))
    Check(!t.file.isEmpty() && !t.file.contains(QLatin1Char('/')) &&
              !t.file.contains(QLatin1Char('\\')) && t.file != QLatin1String("..") &&
              t.file != QLatin1String("."),
          "a track file that is not a plain name");
  return 0;
}
