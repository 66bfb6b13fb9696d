// The caption reader over bytes: WebVTT files as a table of inputs (timings, identifiers
// and settings, several lines, overlapping cues, tags, entities, CRLF, byte-order mark,
// hostile inputs), the cues showing at a time, SubRip converted to WebVTT, and the tracks a
// course description names.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "player/Captions.h"

namespace {

// A line as "style:text" runs joined by "/", the style as the letters b, i, u.
QString Describe(const Captions::Line& line) {
  QStringList runs;
  for (const Captions::Span& s : line.spans) {
    QString style;
    // Letters come in this fixed order whatever the nesting of the tags, so <i><b> and <b><i> both
    // read "bi". Plain text has no letters and starts with the colon.
    if (s.style & Captions::Bold) style += QLatin1Char('b');
    if (s.style & Captions::Italic) style += QLatin1Char('i');
    if (s.style & Captions::Underline) style += QLatin1Char('u');
    runs << style + QLatin1Char(':') + line.text.mid(s.start, s.length);
  }
  return runs.join(QLatin1Char('/'));
}

// Cues as "start-end=line|line", joined by "; ".
QString Describe(const Captions::CueList& list) {
  QStringList cues;
  for (const Captions::Cue& c : list.Cues()) {
    QStringList lines;
    for (const Captions::Line& l : c.lines) lines << Describe(l);
    // Times are in milliseconds: a cue from 1 s to 2.5 s with the plain line Hello reads
    // "1000-2500=:Hello".
    cues << QStringLiteral("%1-%2=").arg(c.start).arg(c.end) + lines.join(QLatin1Char('|'));
  }
  return cues.join(QStringLiteral("; "));
}

// Supplies the signature and the blank line after it. Rows about the signature, the header or
// other line endings spell out the whole file instead.
QByteArray Vtt(const QByteArray& body) { return "WEBVTT\n\n" + body; }

}  // namespace

// Qt Test calls each _data function first and then runs the test of the same name once per row.
// The names given to addColumn must match those in QFETCH, and the values of a row follow the
// order of the columns.
class TestCaptions : public QObject {
  Q_OBJECT

 private slots:
  // cues is the list as Describe prints it, skipped the number of cues dropped as malformed, and
  // refused tells that the whole file was turned down. A bad cue costs only itself, so refused
  // stays false in those rows.
  void read_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("cues");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<bool>("refused");

    QTest::newRow("minutes and seconds")
        << Vtt("00:01.000 --> 00:02.500\nHello\n") << "1000-2500=:Hello" << 0 << false;
    // One hour and one second are 3600000 + 1000 ms. The file also stops without a line end, and
    // its last cue must still count.
    QTest::newRow("hours") << Vtt("01:00:01.000 --> 01:00:02.000\nLater")
                           << "3601000-3602000=:Later" << 0 << false;
    QTest::newRow("identifier and settings")
        << Vtt("intro\n00:01.000 --> 00:02.000 align:start line:0\nHi") << "1000-2000=:Hi" << 0
        << false;
    QTest::newRow("several lines") << Vtt("00:01.000 --> 00:02.000\nLine one\nLine two")
                                   << "1000-2000=:Line one|:Line two" << 0 << false;
    // The cue at 2 s comes first in the file but second in the list, which is ordered by start
    // time.
    QTest::newRow("overlapping, kept in start order")
        << Vtt("00:02.000 --> 00:03.000\nB\n\n00:01.000 --> 00:05.000\nA")
        << "1000-5000=:A; 2000-3000=:B" << 0 << false;
    QTest::newRow("tags and their nesting")
        << Vtt("00:01.000 --> 00:02.000\n<b>bold</b> <i>it <u>both</u></i>")
        << "1000-2000=b:bold/: /i:it /iu:both" << 0 << false;
    // A closing tag with nothing open is ignored, and styles left open carry on into the next
    // line, which is why "next line" is still bold and italic.
    QTest::newRow("stray and unclosed tags")
        << Vtt("00:01.000 --> 00:02.000\n</b>x<b>y<i>z\nnext line")
        << "1000-2000=:x/b:y/bi:z|bi:next line" << 0 << false;
    // "Hi ", "there" and the space after it come from different tags but share one style, so they
    // form a single run. The class on <b.loud> does not stop it from being bold.
    QTest::newRow("other tags dropped, classes kept")
        << Vtt("00:01.000 --> 00:02.000\n<v Bob>Hi <c.red>there</c> <b.loud>now</b><00:01.500>!")
        << "1000-2000=:Hi there /b:now/:!" << 0 << false;
    QTest::newRow("an unclosed tag runs to the end")
        << Vtt("00:01.000 --> 00:02.000\nsee <b") << "1000-2000=:see " << 0 << false;
    // Hexadecimal 41 is 65, the letter A, and decimal 66 is B. An unknown name, a lone ampersand
    // and character number 0 stay as they were written.
    QTest::newRow("entities")
        << Vtt("00:01.000 --> 00:02.000\n&amp; &lt;&gt; &quot;&apos; &#x41;&#66; &bogus; & x &#0;")
        << "1000-2000=:& <> \"' AB &bogus; & x &#0;" << 0 << false;
    QTest::newRow("direction marks") << Vtt("00:01.000 --> 00:02.000\n&rlm;سلام&lrm;")
                                     << QStringLiteral("1000-2000=:\u200Fسلام\u200E") << 0 << false;
    QTest::newRow("CRLF") << QByteArray("WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nA\r\nB\r\n")
                          << "1000-2000=:A|:B" << 0 << false;
    QTest::newRow("CR alone") << QByteArray("WEBVTT\r\r00:01.000 --> 00:02.000\rA\r")
                              << "1000-2000=:A" << 0 << false;
    // Text after the signature is accepted when a space separates it; the "signature run on" row
    // is the opposite case.
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBFWEBVTT - title\n\n00:01.000 --> 00:02.000\nA") << "1000-2000=:A"
        << 0 << false;
    // The arrow inside the NOTE block must neither make a cue nor count as a malformed one, so
    // skipped is 0.
    QTest::newRow("header lines, NOTE, STYLE and REGION blocks")
        << QByteArray(
               "WEBVTT\nKind: captions\n\nNOTE a remark\n--> not a cue\n\nSTYLE\n::cue "
               "{}\n\nREGION\nid:r\n\n00:01.000 --> 00:02.000\nA")
        << "1000-2000=:A" << 0 << false;
    QTest::newRow("malformed cue skipped, the next kept")
        << Vtt("00:01.000 -> 00:02.000\nBad\n\n00:03.000 --> 00:04.000\nGood") << "3000-4000=:Good"
        << 1 << false;
    QTest::newRow("a cue with no end")
        << Vtt("00:01.000 -->\nX\n\n00:05.000 --> 00:06.000\nY") << "5000-6000=:Y" << 1 << false;
    QTest::newRow("end before start") << Vtt("00:02.000 --> 00:01.000\nX") << "" << 1 << false;
    // In this row and the next two the end lies after the start (62 s against 61 s and 60 s, then
    // 3601 s against 3600 s), so only the range check can reject them.
    QTest::newRow("seconds out of range") << Vtt("00:61.000 --> 01:02.000\nX") << "" << 1 << false;
    QTest::newRow("60 seconds refused") << Vtt("00:60.000 --> 01:02.000\nX") << "" << 1 << false;
    QTest::newRow("60 minutes refused")
        << Vtt("00:60:00.000 --> 01:00:01.000\nX") << "" << 1 << false;
    QTest::newRow("59 minutes 59 seconds kept")
        << Vtt("00:59:59.000 --> 01:00:00.000\nX") << "3599000-3600000=:X" << 0 << false;
    // Stricter than the SubRip converter, which takes ",5" as 500 ms.
    QTest::newRow("milliseconds need three digits")
        << Vtt("00:01.5 --> 00:02.000\nX") << "" << 1 << false;
    // Twenty digits do not fit in 64 bits; the cue is dropped rather than given a wrapped-around
    // time.
    QTest::newRow("huge number of hours")
        << Vtt("99999999999999999999:00:00.000 --> 99999999999999999999:00:01.000\nX") << "" << 1
        << false;
    // 999999999 hours times 3600000 ms is 3599999996400000, far beyond 32 bits, so times have to
    // be 64-bit throughout.
    QTest::newRow("largest hours kept") << Vtt("999999999:00:00.000 --> 999999999:00:01.000\nX")
                                        << "3599999996400000-3599999996401000=:X" << 0 << false;
    // A valid timing with no text gives no cue, yet it is not malformed and leaves skipped at 0.
    QTest::newRow("a timing line without text")
        << Vtt("00:01.000 --> 00:02.000\n") << "" << 0 << false;
    QTest::newRow("no signature") << QByteArray("00:01.000 --> 00:02.000\nX") << "" << 0 << true;
    QTest::newRow("signature run on")
        << QByteArray("WEBVTTX\n\n00:01.000 --> 00:02.000\nX") << "" << 0 << true;
    QTest::newRow("empty") << QByteArray() << "" << 0 << true;
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe WEBVTT", 9) << "" << 0 << true;
    QByteArray big = Vtt("00:01.000 --> 00:02.000\n");
    // Brings the total to exactly MaxBytes + 1. The file is otherwise well formed, so its size
    // alone gets it refused.
    big += QByteArray(Captions::MaxBytes - big.size() + 1, 'a');
    QTest::newRow("over 4 MiB") << big << "" << 0 << true;
    QTest::newRow("10 MB line") << Vtt("00:01.000 --> 00:02.000\n" + QByteArray(10000000, 'x'))
                                << "" << 0 << true;
  }
  void read() {
    QFETCH(QByteArray, file);
    QFETCH(QString, cues);
    QFETCH(int, skipped);
    QFETCH(bool, refused);
    const Captions::File f = Captions::Read(file);
    // The flags come before the cues because QCOMPARE leaves the function at the first mismatch,
    // and a wrong flag explains more than a missing cue.
    QCOMPARE(f.refused, refused);
    QCOMPARE(f.skipped, skipped);
    QCOMPARE(Describe(f.cues), cues);
  }

  // The text of one cue has a bound, whatever a stream or file holds.
  void longText() {
    // Text is called directly here, past the size limit of Read, and has to shorten its input
    // rather than refuse it.
    const QVector<Captions::Line> one = Captions::Text(QString(10000000, QLatin1Char('x')));
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0].text.size(), Captions::MaxCueChars);
    QString many;
    // About 790 characters over 100 lines: this input tries the bound on lines, where the one
    // above tried the bound on characters.
    for (int i = 0; i < 100; ++i) many += QStringLiteral("line %1\n").arg(i);
    QCOMPARE(Captions::Text(many).size(), Captions::MaxCueLines);
    // Tags without any text give no line at all, not an empty one.
    QCOMPARE(Captions::Text(QStringLiteral("<b><i><u>")).size(), 0);
  }

  // The cues made in at() are A from 0 to 1000 ms, B from 500 to 3000, C from 1000 to 2000 and D
  // from 9000 to 11000. Each shows from its start up to, but not including, its end, so at 1000 A
  // has gone and C has come.
  void at_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("showing");
    QTest::newRow("before all") << qint64(-1) << "";
    QTest::newRow("first only") << qint64(0) << "A";
    QTest::newRow("first and the long one") << qint64(500) << "A B";
    QTest::newRow("an end is exclusive") << qint64(1000) << "B C";
    QTest::newRow("a short one's end, under the long one") << qint64(2000) << "B";
    // B started before C but outlasts it, so a search that looked only at the cue started last
    // would find nothing here.
    QTest::newRow("the long one over a later short one") << qint64(2500) << "B";
    QTest::newRow("after the long one") << qint64(3000) << "";
    QTest::newRow("far later") << qint64(10000) << "D";
  }
  void at() {
    QFETCH(qint64, ms);
    QFETCH(QString, showing);
    const Captions::File f = Captions::Read(
        Vtt("00:00.000 --> 00:01.000\nA\n\n00:00.500 --> 00:03.000\nB\n\n00:01.000 --> "
            "00:02.000\nC\n\n00:09.000 --> 00:11.000\nD\n\n00:01.000 --> 00:02.000\nC"));
    QCOMPARE(f.cues.Size(), 4);  // the repeated cue is held once
    QStringList names;
    // At returns positions in Cues(), so the names come out in start order, as in "A B".
    for (int i : f.cues.At(ms)) names << f.cues.Cues().at(i).lines.at(0).text;
    QCOMPARE(names.join(QLatin1Char(' ')), showing);
  }

  // On success error is empty; on failure vtt is empty and error holds the exact message.
  void srt_data() {
    QTest::addColumn<QByteArray>("srt");
    QTest::addColumn<QByteArray>("vtt");
    QTest::addColumn<QString>("error");
    // The numbers, the byte-order mark and the carriage returns go, and the comma in a time
    // becomes a full stop. Tags in the text are kept.
    QTest::newRow("numbered, BOM and CRLF")
        << QByteArray(
               "\xEF\xBB\xBF"
               "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n<i>there</i>\r\n\r\n"
               "2\r\n01:02:03,004 --> 01:02:04,000\r\nسلام\r\n")
        << QByteArray(
               "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\nHello\n<i>there</i>\n\n"
               "01:02:03.004 --> 01:02:04.000\nسلام\n")
        << "";
    // The digits after the comma are a fraction: ",5" becomes .500 and ",25" becomes .250. The
    // arrow in the text is escaped because WebVTT does not allow "-->" inside a cue.
    QTest::newRow("short milliseconds, coordinates and an arrow in the text")
        << QByteArray("1\n00:00:01,5 --> 00:00:02,25 X1:10 X2:20\nA --> B\n")
        << QByteArray("WEBVTT\n\n00:00:01.500 --> 00:00:02.250\nA --&gt; B\n") << "";
    // One bad block fails the whole conversion, although cue 1 is fine; the reader, by contrast,
    // skips a bad cue and goes on.
    QTest::newRow("a block without timing")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\nB\n") << QByteArray()
        << "cue 2 has no valid timing line";
    QTest::newRow("end before start") << QByteArray("1\n00:00:03,000 --> 00:00:02,000\nA\n")
                                      << QByteArray() << "cue 1 does not end after it starts";
    QTest::newRow("not UTF-8") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\xe9t\xe9\n")
                               << QByteArray() << "not UTF-8 text";
    QTest::newRow("empty") << QByteArray("\r\n\r\n") << QByteArray() << "no cues";
  }
  void srt() {
    QFETCH(QByteArray, srt);
    QFETCH(QByteArray, vtt);
    QFETCH(QString, error);
    QString why;
    const QByteArray out = Captions::FromSrt(srt, &why);
    // Compared as strings so that a failure prints readable text, including the Persian.
    QCOMPARE(QString::fromUtf8(out), QString::fromUtf8(vtt));
    QCOMPARE(why, error);
    if (!out.isEmpty()) {  // what the packer makes, the player reads whole
      const Captions::File f = Captions::Read(out);
      QVERIFY(!f.refused);
      QCOMPARE(f.skipped, 0);
      QVERIFY(f.cues.Size() > 0);
    }
  }

  void tracks_data() {
    QTest::addColumn<QByteArray>("subs");
    QTest::addColumn<QString>("tracks");
    QTest::newRow("as given")
        << QByteArray(
               R"([{"lang":"en","name":"English","file":"a.en.vtt"},{"lang":"fa","name":"فارسی","file":"a.fa.vtt"}])")
        << "en English a.en.vtt|fa فارسی a.fa.vtt";
    // The language stands in for the missing name, hence "de" twice.
    QTest::newRow("name missing: the language")
        << QByteArray(R"([{"lang":"de","file":"x.vtt"}])") << "de de x.vtt";
    // JSON turns the doubled backslash into one, so that name is a\b.vtt. Entries with "..", an
    // empty name or no file are left out as well, and the good entry after them must survive.
    QTest::newRow("a file with a path in it is refused")
        << QByteArray(R"([{"lang":"en","file":"../x.vtt"},{"lang":"en","file":"sub/x.vtt"},)"
                      R"({"lang":"en","file":"/etc/passwd"},{"lang":"en","file":"a\\b.vtt"},)"
                      R"({"lang":"en","file":".."},{"lang":"en","file":""},{"lang":"en"},)"
                      R"({"lang":"fa","file":"ok.vtt"}])")
        << "fa fa ok.vtt";
    QTest::newRow("not an array") << QByteArray(R"("x.vtt")") << "";
  }
  void tracks() {
    QFETCH(QByteArray, subs);
    QFETCH(QString, tracks);
    // subs is pasted in as raw JSON, which lets a row supply something other than an array.
    const QJsonObject entry =
        QJsonDocument::fromJson("{\"type\":\"vid\",\"subs\":" + subs + "}").object();
    QStringList got;
    for (const Captions::Track& t : Captions::Tracks(entry))
      got << t.lang + QLatin1Char(' ') + t.name + QLatin1Char(' ') + t.file;
    QCOMPARE(got.join(QLatin1Char('|')), tracks);
  }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCaptions)
#include "tst_captions.moc"
