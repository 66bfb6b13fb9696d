/*
 * Turns caption files and the text of stream cues into timed, styled lines, and SubRip files into
 * WebVTT. Read and FromSrt both normalise line ends with Lines, cut the text into blocks at blank
 * lines and parse times with Timing; Read counts a bad cue and goes on, while FromSrt gives up on
 * the whole file. Text parses the payload of file and stream cues alike. CueList keeps cues sorted
 * by start beside a running maximum of their ends, which lets a lookup stop early.
 */
#include "player/Captions.h"

#include <QJsonArray>
#include <QTextCodec>
#include <algorithm>

#include "ui/PlainName.h"

namespace Captions {

namespace {

constexpr char Bom[] = "\xEF\xBB\xBF";
constexpr int MaxHourDigits = 9;  // beyond that a timestamp is malformed, not a huge number
constexpr int MaxEntity = 10;     // characters between "&" and ";" that may make an entity
constexpr int MaxTracks = 32;

QString Lines(const QByteArray& bytes) {
  QString text = QString::fromUtf8(bytes.startsWith(Bom) ? bytes.mid(3) : bytes);
  // Pairs go first: a lone CR replaced before them would turn each CRLF into two line ends, and
  // the blank line would split every cue.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// Digits at s[pos..]: their value and count (at most limit + 1 are read).
int Digits(QStringView s, int& pos, int limit, qint64& value) {
  int n = 0;
  value = 0;
  // One digit past the limit is read so that callers can see an overlong number: "123" with limit
  // 2 returns 3. The test below 128 keeps out other scripts' digits, which isDigit accepts but the
  // subtraction of '0' would misread.
  while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128 && n <= limit) {
    value = value * 10 + (s[pos].unicode() - '0');
    ++pos;
    ++n;
  }
  return n;
}

// A timestamp at s[pos..]: [hours:]mm:ss.ttt (WebVTT) or hh:mm:ss,ttt (SubRip, which may
// also write a dot and fewer digits of milliseconds). Milliseconds, or -1.
qint64 Stamp(QStringView s, int& pos, bool srt) {
  qint64 a = 0, b = 0, c = 0, ms = 0;
  const int na = Digits(s, pos, MaxHourDigits, a);
  if (na == 0 || na > MaxHourDigits || pos >= s.size() || s[pos] != QLatin1Char(':')) return -1;
  ++pos;
  if (Digits(s, pos, 2, b) != 2) return -1;
  qint64 hours = 0, minutes = a, seconds = b;
  // Only a second colon tells what the first number was: in "01:02:03.004" it is hours, in
  // "02:03.004" minutes.
  if (pos < s.size() && s[pos] == QLatin1Char(':')) {
    ++pos;
    if (Digits(s, pos, 2, c) != 2) return -1;
    hours = a;
    minutes = b;
    seconds = c;
  } else if (na > 2) {
    return -1;  // minutes without hours have two digits
  }
  if (minutes > 59 || seconds > 59 || pos >= s.size()) return -1;
  const QChar sep = s[pos];
  if (sep != QLatin1Char('.') && !(srt && sep == QLatin1Char(','))) return -1;
  ++pos;
  const int nms = Digits(s, pos, 3, ms);
  if (nms > 3 || nms == 0 || (!srt && nms != 3)) return -1;
  for (int k = nms; k < 3; ++k) ms *= 10;
  // SubRip "01:02:03,5" has its 5 scaled to 500 above and gives 3723500. Nine hour digits come to
  // about 3.6e15 ms, so the sum cannot overflow.
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
}

bool Space(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// A timing line "start --> end [settings]"; false when malformed.
bool Timing(QStringView line, bool srt, qint64& start, qint64& end) {
  int pos = 0;
  while (pos < line.size() && Space(line[pos])) ++pos;
  start = Stamp(line, pos, srt);
  if (start < 0) return false;
  while (pos < line.size() && Space(line[pos])) ++pos;
  if (line.mid(pos, 3) != QLatin1String("-->")) return false;
  pos += 3;
  while (pos < line.size() && Space(line[pos])) ++pos;
  end = Stamp(line, pos, srt);
  // A blank or the line's end must follow the end time, so "00:05.000x" is malformed; settings
  // after the blank are not looked at.
  return end >= 0 && (pos == line.size() || Space(line[pos]));
}

// The character an entity name (between "&" and ";") stands for; empty when unknown.
QString Entity(QStringView name) {
  static const struct {
    const char* name;
    ushort code;
  } named[] = {{"amp", '&'},   {"lt", '<'},      {"gt", '>'},     {"quot", '"'},
               {"apos", '\''}, {"nbsp", 0x00A0}, {"lrm", 0x200E}, {"rlm", 0x200F}};
  for (const auto& n : named)
    if (name == QLatin1String(n.name)) return QString(QChar(n.code));
  if (name.size() < 2 || name[0] != QLatin1Char('#')) return {};
  bool ok = false;
  const bool hex = name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X');
  const uint code = name.mid(hex ? 2 : 1).toString().toUInt(&ok, hex ? 16 : 10);
  // Zero, surrogates and values past Unicode's last code point name no character; the empty result
  // makes Text show the entity as written.
  if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  const char32_t c = code;
  return QString::fromUcs4(&c, 1);
}

}  // namespace

void CueList::Insert(const Cue& cue) {
  const auto later = [](qint64 start, const Cue& c) { return start < c.start; };
  // The place found is after all cues with the same start, so those keep their order of arrival
  // and the duplicate search need only walk back over them.
  const int at = int(std::upper_bound(cues.begin(), cues.end(), cue.start, later) - cues.begin());
  for (int k = at - 1; k >= 0 && cues[k].start == cue.start; --k) {
    if (cues[k].end != cue.end || cues[k].lines.size() != cue.lines.size()) continue;
    bool same = true;
    // Styles are not compared: cues that differ only in bold, italic or underline count as equal.
    for (int l = 0; same && l < cue.lines.size(); ++l)
      same = cues[k].lines[l].text == cue.lines[l].text;
    if (same) return;
  }
  cues.insert(at, cue);
  reach.insert(at, 0);
  // A new cue can raise the maximum of all that follow it, so the rest is recomputed; a cue added
  // at the end costs one step.
  for (int k = at; k < cues.size(); ++k)
    reach[k] = std::max(cues[k].end, k > 0 ? reach[k - 1] : cues[k].end);
}

QVector<int> CueList::At(qint64 ms) const {
  const auto later = [](qint64 t, const Cue& c) { return t < c.start; };
  int k = int(std::upper_bound(cues.begin(), cues.end(), ms, later) - cues.begin()) - 1;
  QVector<int> out;
  // Once the latest end up to k is not after ms, no earlier cue can show. With cues 0-10, 2-4 and
  // 5-6 at ms 8, reach is 10 throughout, so the walk goes back to the first cue and returns only
  // that one.
  for (; k >= 0 && reach[k] > ms; --k)
    if (cues[k].end > ms) out.prepend(k);
  return out;
}

QVector<Line> Text(const QString& payload) {
  QVector<Line> out;
  Line line;
  // Depths rather than flags, so in "<b><b>x</b>y" the y is still bold. They live outside the
  // line, so a tag left open styles the following lines too.
  int bold = 0, italic = 0, under = 0, chars = 0;
  const auto put = [&](QChar c) {
    if (chars >= MaxCueChars) return;
    ++chars;
    const quint8 style =
        quint8((bold > 0 ? Bold : 0) | (italic > 0 ? Italic : 0) | (under > 0 ? Underline : 0));
    // A span is opened only when the style changes: "a<b>b</b>" gives one plain span at 0 and one
    // bold at 1, each of length 1.
    if (line.spans.isEmpty() || line.spans.last().style != style)
      line.spans.append({int(line.text.size()), 0, style});
    line.text += c;
    ++line.spans.last().length;
  };
  const auto endLine = [&] {
    // Blank lines are dropped without using up the line limit.
    if (!line.text.trimmed().isEmpty() && out.size() < MaxCueLines) out.append(line);
    line = Line();
  };
  const int n = int(payload.size());
  for (int k = 0; k < n && chars < MaxCueChars;) {
    const QChar c = payload[k];
    if (c == QLatin1Char('\n')) {
      endLine();
      ++k;
    } else if (c == QLatin1Char('<')) {
      // A tag runs to the next ">" (or the end); its name ends at ".", a space or a tab.
      const int close = int(payload.indexOf(QLatin1Char('>'), k + 1));
      const int stop = close < 0 ? n : close;
      QStringView tag = QStringView(payload).mid(k + 1, stop - k - 1);
      k = close < 0 ? n : close + 1;
      const bool closing = tag.startsWith(QLatin1Char('/'));
      if (closing) tag = tag.mid(1);
      int e = 0;
      while (e < tag.size() && tag[e] != QLatin1Char('.') && !tag[e].isSpace()) ++e;
      const QStringView name = tag.left(e);
      int* depth = name == QLatin1String("b")   ? &bold
                   : name == QLatin1String("i") ? &italic
                   : name == QLatin1String("u") ? &under
                                                : nullptr;
      if (!depth) continue;
      if (!closing)
        ++*depth;
      else if (*depth > 0)
        --*depth;
    } else if (c == QLatin1Char('&')) {
      const int semi = int(payload.indexOf(QLatin1Char(';'), k + 1));
      const QString is = semi > k && semi - k <= MaxEntity
                             ? Entity(QStringView(payload).mid(k + 1, semi - k - 1))
                             : QString();
      // An "&" that starts no known entity is ordinary text, and the scan resumes right after it,
      // so "&foo;" shows unchanged.
      if (is.isEmpty()) {
        put(c);
        ++k;
      } else {
        // Resolved characters go straight to the text and are not scanned again, so "&lt;b&gt;"
        // shows as "<b>" and styles nothing.
        for (QChar x : is) put(x);
        k = semi + 1;
      }
    } else {
      if (c == QLatin1Char('\t'))
        put(QLatin1Char(' '));
      else if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
        put(c);
      ++k;
    }
  }
  endLine();
  return out;
}

File Read(const QByteArray& bytes) {
  File f;
  if (bytes.size() > MaxBytes) {
    f.refused = true;
    return f;
  }
  const QString text = Lines(bytes);
  const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
  const QStringRef first = lines.value(0);
  if (!first.startsWith(QLatin1String("WEBVTT")) || (first.size() > 6 && !Space(first.at(6)))) {
    f.refused = true;
    return f;
  }
  const int n = int(lines.size());
  int i = 1;
  while (i < n && !lines[i].isEmpty()) ++i;  // the header's own lines
  while (i < n) {
    while (i < n && lines[i].isEmpty()) ++i;
    if (i >= n) break;
    // The block is lines begin to i - 1. From here i is already past it, so each continue below
    // moves on to the next block.
    const int begin = i;
    while (i < n && !lines[i].isEmpty()) ++i;
    const QStringRef head = lines[begin];
    bool other = false;
    for (const char* word : {"NOTE", "STYLE", "REGION"}) {
      const int len = int(qstrlen(word));
      // The word must stand alone: a cue whose identifier is "NOTES" is still read as a cue.
      other = other ||
              (head.startsWith(QLatin1String(word)) && (head.size() == len || Space(head.at(len))));
    }
    if (other) continue;
    // The timing line is the first, or the second after a cue identifier.
    int t = begin;
    if (!head.contains(QLatin1String("-->"))) t = begin + 1;
    qint64 start = 0, end = 0;
    // The check of t against i comes first: a block holding only an identifier has no second line
    // to parse.
    if (t >= i || !Timing(lines[t], false, start, end) || end <= start) {
      ++f.skipped;
      continue;
    }
    QString payload;
    // A further line with "-->" ends the cue's text, and the rest of its block is left out.
    for (int k = t + 1; k < i && !lines[k].contains(QLatin1String("-->")); ++k) {
      if (k > t + 1) payload += QLatin1Char('\n');
      payload += lines[k];
    }
    Cue cue{start, end, Text(payload)};
    // A cue without visible text is neither kept nor counted as skipped.
    if (!cue.lines.isEmpty()) f.cues.Insert(cue);
  }
  return f;
}

bool Utf8(const QByteArray& bytes) {
  QTextCodec::ConverterState state;
  QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), int(bytes.size()), &state);
  return state.invalidChars == 0;
}

QByteArray FromSrt(const QByteArray& srt, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return QByteArray();
  };
  if (srt.size() > MaxBytes) return fail(QStringLiteral("larger than 4 MiB"));
  const QByteArray bytes = srt.startsWith(Bom) ? srt.mid(3) : srt;
  // Checked before Lines, whose conversion would silently put replacement characters in place of
  // bad bytes.
  if (!Utf8(bytes)) return fail(QStringLiteral("not UTF-8 text"));
  const QString text = Lines(bytes);
  const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
  const int n = int(lines.size());
  QString out = QStringLiteral("WEBVTT\n");
  int block = 0;
  for (int i = 0; i < n;) {
    while (i < n && lines[i].trimmed().isEmpty()) ++i;
    if (i >= n) break;
    const int begin = i;
    while (i < n && !lines[i].trimmed().isEmpty()) ++i;
    ++block;
    int t = begin;
    if (!lines[t].contains(QLatin1String("-->"))) t = begin + 1;  // the cue's number
    qint64 start = 0, end = 0;
    if (t >= i || !Timing(lines[t], true, start, end))
      return fail(QStringLiteral("cue %1 has no valid timing line").arg(block));
    if (end <= start) return fail(QStringLiteral("cue %1 does not end after it starts").arg(block));
    const auto stamp = [](qint64 ms) {
      return QString::asprintf("%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60,
                               ms / 1000 % 60, ms % 1000);
    };
    out +=
        QLatin1Char('\n') + stamp(start) + QStringLiteral(" --> ") + stamp(end) + QLatin1Char('\n');
    // An arrow inside the text would make Read end the cue there; written with the entity it
    // passes, and Text turns it back into "-->".
    for (int k = t + 1; k < i; ++k)
      out += lines[k].toString().replace(QLatin1String("-->"), QLatin1String("--&gt;")) +
             QLatin1Char('\n');
  }
  if (block == 0) return fail(QStringLiteral("no cues"));
  return out.toUtf8();
}

QVector<Track> Tracks(const QJsonObject& entry) {
  QVector<Track> out;
  const QJsonArray subs = entry.value(QStringLiteral("subs")).toArray();
  for (const QJsonValue& v : subs) {
    const QJsonObject o = v.toObject();
    Track t{o.value(QStringLiteral("lang")).toString().trimmed(),
            o.value(QStringLiteral("name")).toString().trimmed(),
            o.value(QStringLiteral("file")).toString()};
    // Elements left out do not count towards the limit on tracks.
    if (!PlainName(t.file) || out.size() >= MaxTracks) continue;
    // With neither name nor language the file name serves, so the menu has something to show and
    // the choice a key.
    if (t.name.isEmpty()) t.name = t.lang.isEmpty() ? t.file : t.lang;
    out.append(t);
  }
  return out;
}

}  // namespace Captions
