// tovimar-pack and the demo script against real ffmpeg/ffprobe on generated media, and
// the harness's generated clips.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>

#include "tests/harness/Fixtures.h"
#include "tests/harness/TestEnv.h"
#include "tools/Manifest.h"
#include "tools/QorvWriter.h"

// clips_data() puts ClipSpec values in a QtTest column and clips() fetches them by type. Both go
// through Qt's metatype system, so the type has to be declared here, at global scope and ahead of
// its first use in a column.
Q_DECLARE_METATYPE(ClipSpec)

namespace {

// The fields that mediaFiles() checks take 1 + 4 + 12 + 1 + 8 = 26 bytes. The other 158 bytes of
// the header are expected to be zero.
constexpr int kHeaderSize = 184;  // HZ[3], what the packer writes

// A file that cannot be opened gives an empty array, the same as an empty file. Callers that
// compare content or size therefore fail on a missing file without a separate check.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from the function they stand in, which is why this one returns void.
// After a failed write the test is marked as failed, but the caller carries on with its next line.
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), bytes.size());
}

// A missing or malformed file gives an empty object, and lookups in it give undefined values. The
// tests notice this when an expected field does not match.
QJsonObject Json(const QString& path) { return QJsonDocument::fromJson(Read(path)).object(); }

// Runs ffprobe with JSON output and parses what it prints. The options in extra go before the file
// name. A non-zero exit code gives an empty object, which mediaFiles() tests for before it reads
// any field.
QJsonObject Probe(const QString& file, const QStringList& extra = {}) {
  QByteArray out;
  const int rc = Fixtures::Run(QStringLiteral("ffprobe"),
                               QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                           QStringLiteral("-of"), QStringLiteral("json")} +
                                   extra + QStringList{file},
                               &out);
  return rc == 0 ? QJsonDocument::fromJson(out).object() : QJsonObject();
}

// The types of the top-level boxes of an MP4, in file order.
QStringList Boxes(const QByteArray& mp4) {
  QStringList types;
  qint64 pos = 0;
  while (pos + 8 <= mp4.size()) {
    // Each box starts with a 32-bit big-endian size that counts the header too, followed by a
    // four-letter type. A size of 1 means that the real size is in the 64-bit field after the
    // type. A first box of 32 bytes puts the next header at offset 32.
    qint64 size = qFromBigEndian<quint32>(mp4.constData() + pos);
    if (size == 1 && pos + 16 <= mp4.size())
      size = static_cast<qint64>(qFromBigEndian<quint64>(mp4.constData() + pos + 8));
    types << QString::fromLatin1(mp4.mid(pos + 4, 4));
    // A size of 0 means that the box runs to the end of the file, so there is nothing after it to
    // walk to. Other values below 8 cannot cover the box's own header, and following them could
    // loop without end or step backwards. The type is already in the list at this point, so the
    // last box is still reported.
    if (size < 8) break;
    pos += size;
  }
  return types;
}

// Runs the packer as a separate process and returns its exit code; log receives its output, which
// the tests search for messages and print on failure. The ultrafast preset trades file size for
// speed, which is fine because no test expects a particular encoded size.
int Pack(const QString& source, const QString& out, QByteArray* log) {
  return Fixtures::Run(QStringLiteral(TOVIMAR_PACK_BIN),
                       {QStringLiteral("--preset"), QStringLiteral("ultrafast"), source, out}, log);
}

// Copies files and creates their folders on demand, so empty folders are not reproduced.
// QFile::copy() refuses to overwrite, so the target must not hold the same files already;
// SourceCopy() clears it first.
void CopyTree(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    // The rest of the path keeps its leading slash: with from "/a/src", the file
    // "/a/src/media/v.mp4" gives "/media/v.mp4". For that reason from must not end in a slash.
    const QString target = to + file.mid(from.size());
    QDir().mkpath(QFileInfo(target).absolutePath());
    QVERIFY(QFile::copy(file, target));
  }
}

// Finds temporary and set-aside folders next to the output. For "/scratch/bad-out" it looks in
// "/scratch" for "bad-out.tmp-*" and "bad-out.old-*", hidden entries included. Tests expect an
// empty list after a successful pack and after a refused one.
QStringList Leftovers(const QString& out) {
  const QFileInfo info(out);
  return QDir(info.absolutePath())
      .entryList(
          {info.fileName() + QStringLiteral(".tmp-*"), info.fileName() + QStringLiteral(".old-*")},
          QDir::AllEntries | QDir::Hidden);
}

}  // namespace

// QtTest runs initTestCase() first and then the slots in order of declaration, calling a slot's
// _data function just before it. That lets mediaFiles_data() build its rows from the packed
// course. The fields publisher and json are set once in initTestCase() and then just read, while
// tests that need a changed source or another output work in folders of their own under env's
// scratch folder.
class TestPack : public QObject {
  Q_OBJECT

  TestEnv env;
  QString publisher;  // the packed test course
  QJsonObject json;   // its publisher.json
  // Index 0 is valid because initTestCase() has checked that the file holds exactly one course.
  QJsonObject Course() const {
    return json.value(QStringLiteral("courses")).toArray()[0].toObject();
  }
  QString SourceCopy(const QString& name);

 private slots:
  void initTestCase();
  void mediaFiles_data();
  void mediaFiles();
  void courseData();
  void repackKeepsIdsAndState();
  void badInput_data();
  void badInput();
  void refusesForeignFolder();
  void refusesUnsafeTarget_data();
  void refusesUnsafeTarget();
  void oversizeMedia();
  void badCommandLine_data();
  void badCommandLine();
  void silentOddVideo();
  void clips_data();
  void clips();
  void qorvHeaders_data();
  void qorvHeaders();
  void captions();
  void demo();
};

// A failure here makes QtTest skip the other tests, so a missing packer shows up once, with its
// path, instead of as a series of unrelated failures.
void TestPack::initTestCase() {
  QVERIFY2(QFileInfo(QStringLiteral(TOVIMAR_PACK_BIN)).isExecutable(), TOVIMAR_PACK_BIN);
  publisher = Fixtures::Publisher();
  QVERIFY(!publisher.isEmpty());
  json = Json(publisher + QStringLiteral("/publisher.json"));
  QCOMPARE(json.value(QStringLiteral("courses")).toArray().size(), 1);
}

// Gives a test its own copy of the course source to edit, so the shared fixture stays as it is for
// the tests that follow. An earlier copy of the same name is removed first, because CopyTree()
// cannot overwrite and old edits would otherwise leak into the next data row.
QString TestPack::SourceCopy(const QString& name) {
  const QString dir = env.Scratch() + QLatin1Char('/') + name;
  QDir(dir).removeRecursively();
  CopyTree(TestEnv::FixtureDir() + QStringLiteral("/publisher-src"), dir);
  return dir;
}

// Builds the rows from publisher.json: one per audio or video entry, and a second one where a low
// variant exists. A video with both variants gives the rows "vid" and "vid low", which share an id
// and a duration but differ in file name and size.
void TestPack::mediaFiles_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QByteArray>("id");
  QTest::addColumn<qint64>("size");
  QTest::addColumn<qint64>("ms");
  QTest::addColumn<bool>("video");
  QTest::addColumn<bool>("low");
  const QString folder = publisher + QStringLiteral("/media/") +
                         Course().value(QStringLiteral("cid")).toString() + QLatin1Char('/');
  for (const QJsonValue& v : Course().value(QStringLiteral("data")).toArray()) {
    const QJsonObject e = v.toObject();
    const QString type = e.value(QStringLiteral("type")).toString();
    if (type != QLatin1String("vid") && type != QLatin1String("aud")) continue;
    const QString id = e.value(QStringLiteral("_id")).toString();
    // The first number is the size of the normal variant and the second that of the low one, with
    // 0 for no low variant. Both count the container without the QORV header.
    const QJsonArray size = e.value(QStringLiteral("size")).toArray();
    const qint64 ms = e.value(QStringLiteral("time")).toVariant().toLongLong();
    // The id is 24 hex digits in the JSON and in the file name, but 12 raw bytes in the header, so
    // it is decoded here for the comparison.
    QTest::newRow(qPrintable(type))
        << folder + id + QStringLiteral(".qorv") << QByteArray::fromHex(id.toLatin1())
        << size[0].toVariant().toLongLong() << ms << (type == QLatin1String("vid")) << false;
    if (size[1].toInt() > 0)
      QTest::newRow(qPrintable(type + QStringLiteral(" low")))
          << folder + id + QStringLiteral("L.qorv") << QByteArray::fromHex(id.toLatin1())
          << size[1].toVariant().toLongLong() << ms << true << true;
  }
}

// Takes a packed file apart in three steps: the header bytes against the values in publisher.json,
// the order of the MP4 boxes, and then the bare container through ffprobe.
void TestPack::mediaFiles() {
  QFETCH(QString, file);
  QFETCH(QByteArray, id);
  QFETCH(qint64, size);
  QFETCH(qint64, ms);
  QFETCH(bool, video);
  QFETCH(bool, low);
  const QByteArray bytes = Read(file);
  QCOMPARE(bytes.size(), size + kHeaderSize);
  // The layout checked here is: version at offset 0, the letters QORV at 1 to 4, the id at 5 to
  // 16, the low flag at 17, the container size as a big-endian 64-bit number at 18 to 25, and
  // zeros from 26 to 183.
  QCOMPARE(int(bytes[0]), 3);
  QCOMPARE(bytes.mid(1, 4), QByteArray("QORV"));
  QCOMPARE(bytes.mid(5, 12), id);
  QCOMPARE(int(bytes[17]), low ? 1 : 0);
  QCOMPARE(qint64(qFromBigEndian<quint64>(bytes.constData() + 18)), size);
  QCOMPARE(bytes.mid(26, kHeaderSize - 26), QByteArray(kHeaderSize - 26, '\0'));

  const QByteArray mp4 = bytes.mid(kHeaderSize);
  const QStringList boxes = Boxes(mp4);
  // Both boxes must be present before their order is compared. indexOf() gives -1 for a missing
  // one, so without this check a file lacking moov would pass the next test.
  QVERIFY2(boxes.contains(QStringLiteral("moov")) && boxes.contains(QStringLiteral("mdat")),
           qPrintable(boxes.join(' ')));
  // With the index ahead of the media data, a player can start before it has the whole file.
  QVERIFY2(boxes.indexOf(QStringLiteral("moov")) < boxes.indexOf(QStringLiteral("mdat")),
           qPrintable(boxes.join(' ')));

  const QString container = env.Scratch() + QStringLiteral("/probe.mp4");
  // ffprobe gets the container without the QORV header, as a plain MP4. The rows share one path,
  // and Write() truncates it, so nothing of a longer earlier file remains at the end.
  Write(container, mp4);
  // The -count_frames option makes ffprobe decode the streams and fill in nb_read_frames. A count
  // above zero therefore shows that the stream really decodes, not just that the container
  // describes it.
  const QJsonObject probe =
      Probe(container,
            {QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
             QStringLiteral(
                 "format=duration:stream=codec_name,width,height,pix_fmt,nb_read_frames,profile")});
  QVERIFY(!probe.isEmpty());
  const double seconds = probe.value(QStringLiteral("format"))
                             .toObject()
                             .value(QStringLiteral("duration"))
                             .toString()
                             .toDouble();
  // ffprobe reports seconds and the course data milliseconds. The 60 ms allowance covers the
  // rounding of audio and video to whole frames: 4.02 s against 4000 ms differs by 20 and passes.
  QVERIFY2(qAbs(seconds * 1000 - ms) < 60, qPrintable(QString::number(seconds)));
  QStringList codecs;
  for (const QJsonValue& v : probe.value(QStringLiteral("streams")).toArray()) {
    const QJsonObject s = v.toObject();
    codecs << s.value(QStringLiteral("codec_name")).toString();
    QVERIFY(s.value(QStringLiteral("nb_read_frames")).toString().toInt() > 0);
    if (s.value(QStringLiteral("codec_name")).toString() == QLatin1String("h264")) {
      QCOMPARE(s.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
      // The low variant has half the width and half the height of the normal one, 160x120 against
      // 320x240.
      QCOMPARE(s.value(QStringLiteral("width")).toInt(), low ? 160 : 320);
      QCOMPARE(s.value(QStringLiteral("height")).toInt(), low ? 120 : 240);
      // ffprobe names this profile either "Baseline" or "Constrained Baseline", so a substring is
      // enough to accept both.
      if (low)
        QVERIFY(s.value(QStringLiteral("profile")).toString().contains(QStringLiteral("Baseline")));
    }
  }
  // Sorting makes the comparison independent of the order of the streams in the file, and it also
  // shows that there are no streams beyond the expected ones.
  codecs.sort();
  QCOMPARE(codecs, video ? QStringList({QStringLiteral("aac"), QStringLiteral("h264")})
                         : QStringList({QStringLiteral("aac")}));

  if (video) {  // a keyframe every 2 seconds
    // With -skip_frame nokey the decoder drops everything except keyframes, so the listed frames
    // are the keyframes themselves.
    const QJsonObject frames =
        Probe(container, {QStringLiteral("-select_streams"), QStringLiteral("v"),
                          QStringLiteral("-skip_frame"), QStringLiteral("nokey"),
                          QStringLiteral("-show_entries"), QStringLiteral("frame=pts_time")});
    QList<double> keys;
    for (const QJsonValue& v : frames.value(QStringLiteral("frames")).toArray())
      keys << v.toObject().value(QStringLiteral("pts_time")).toString().toDouble();
    QCOMPARE(keys.size(), 2);  // the clip lasts 4 s
    // In a clip of 4 s the keyframes fall at about 0 and 2 s; the next would be due at 4 s, where
    // the clip has ended. The distance between the two is tested rather than their absolute times,
    // so a small start offset does no harm.
    QVERIFY(qAbs(keys[1] - keys[0] - 2.0) < 0.05);
  }
}

// Checks the packed course description field by field against what the fixture source is known to
// contain. The entries are addressed by position, so a change to the order or number of entries in
// the fixture source means changing the indices here.
void TestPack::courseData() {
  const QJsonObject course = Course();
  QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$"))
              .match(course.value(QStringLiteral("cid")).toString())
              .hasMatch());
  QVERIFY(course.value(QStringLiteral("sync")).toDouble() > 0);
  QCOMPARE(course.value(QStringLiteral("info")).toObject().value(QStringLiteral("img")).toString(),
           QStringLiteral("cover.png"));
  const QJsonArray data = course.value(QStringLiteral("data")).toArray();
  QStringList types;
  for (const QJsonValue& v : data) types << v.toObject().value(QStringLiteral("type")).toString();
  // This also guards the indexing below: on a mismatch QCOMPARE leaves the function before data[1]
  // to data[5] are read.
  QCOMPARE(types, QStringList({"seg", "vid", "aud", "txt", "exm", "dls"}));
  for (const QJsonValue& v : data) QCOMPARE(v.toObject().value(QStringLiteral("stat")).toInt(), 1);

  const QJsonObject vid = data[1].toObject(), aud = data[2].toObject(), txt = data[3].toObject(),
                    exm = data[4].toObject(), dls = data[5].toObject();
  QCOMPARE(vid.value(QStringLiteral("cdn")).toArray(), QJsonArray({1, 1}));
  // Chapter times are in seconds, while the entry's own "time" is in milliseconds for audio and
  // video and in minutes for text. The chapter at 2 thus lies halfway through the 4000 ms video.
  QCOMPARE(vid.value(QStringLiteral("items")).toArray(),
           QJsonArray({QJsonObject{{"name", "Start"}, {"time", 0}},
                       QJsonObject{{"name", "Middle"}, {"time", 2}}}));
  QVERIFY(vid.value(QStringLiteral("size")).toArray()[1].toInt() <
          vid.value(QStringLiteral("size")).toArray()[0].toInt());
  QVERIFY(qAbs(vid.value(QStringLiteral("time")).toInt() - 4000) < 100);
  // A low size of 0 and the absence of an "L" file belong together. mediaFiles_data() relies on
  // this number when it decides whether to expect a second file.
  QCOMPARE(aud.value(QStringLiteral("size")).toArray()[1].toInt(), 0);
  QCOMPARE(aud.value(QStringLiteral("img")).toString(), QStringLiteral("cover.png"));
  QVERIFY(!QFileInfo::exists(
      publisher + QStringLiteral("/media/") + course.value(QStringLiteral("cid")).toString() +
      QLatin1Char('/') + aud.value(QStringLiteral("_id")).toString() + QStringLiteral("L.qorv")));
  QCOMPARE(txt.value(QStringLiteral("imgs")).toArray(), QJsonArray({"cover.png"}));
  // The image reference in the text has the "/img/" prefix, while the list in "imgs" holds the
  // bare file name. Download entries use the same list for their files, as the notes.txt check
  // shows.
  QVERIFY(txt.value(QStringLiteral("text"))
              .toString()
              .contains(QStringLiteral("src=\"/img/cover.png\"")));
  QCOMPARE(txt.value(QStringLiteral("time")).toInt(), 1);  // minutes, estimated
  QCOMPARE(dls.value(QStringLiteral("imgs")).toArray(), QJsonArray({"notes.txt"}));
  // The object is compared as a whole, so an additional or missing key fails as well as a wrong
  // value.
  QCOMPARE(exm.value(QStringLiteral("exam")).toObject(),
           (QJsonObject{{"time", 0}, {"mark", 50}, {"wait", 1}, {"preq", 1}, {"online", 0}}));
  const QJsonArray questions = exm.value(QStringLiteral("items")).toArray();
  QCOMPARE(questions.size(), 2);
  QCOMPARE(questions[0].toObject().value(QStringLiteral("opts")).toArray(), QJsonArray({"2", "3"}));
  QCOMPARE(questions[1].toObject().value(QStringLiteral("img")).toString(),
           QStringLiteral("cover.png"));
  // Collects the ids of entries and exam questions together, because they have to be unique across
  // both. Five of the six entries carry an id and the exam adds two questions, which makes seven.
  // A set drops duplicates, so equal sizes prove that no id occurs twice.
  QStringList ids;
  for (const QJsonValue& v : data)
    if (v.toObject().contains(QStringLiteral("_id")))
      ids << v.toObject().value(QStringLiteral("_id")).toString();
  for (const QJsonValue& v : questions) ids << v.toObject().value(QStringLiteral("_id")).toString();
  QCOMPARE(ids.size(), 7);
  QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());

  QVERIFY(QFileInfo::exists(publisher + QStringLiteral("/img/cover.png")));
  QVERIFY(QFileInfo::exists(publisher + QStringLiteral("/img/notes.txt")));
  const QJsonObject licence = json.value(QStringLiteral("licences")).toArray()[0].toObject();
  QCOMPARE(licence.value(QStringLiteral("code")).toString(),
           QLatin1String(Fixtures::kPublisherCode));
  // The access segment is drawn at random for a new output, so just its form can be checked: 32
  // lowercase hex digits.
  QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
              .match(licence.value(QStringLiteral("access")).toString())
              .hasMatch());
  QCOMPARE(licence.value(QStringLiteral("courses")).toArray(),
           QJsonArray({course.value(QStringLiteral("cid"))}));
  QCOMPARE(json.value(QStringLiteral("publisher")).toString(),
           QLatin1String(Fixtures::kPublisherId));
}

// Packs the source into two new folders to see what is reproducible, then packs into the first one
// again to see what is carried over.
void TestPack::repackKeepsIdsAndState() {
  // Two packs of one source give the same ids, chapters and stamps; re-packing into an
  // existing folder keeps the licence's access segment and the server's state.
  const QString source = TestEnv::FixtureDir() + QStringLiteral("/publisher-src");
  const QString a = env.Scratch() + QStringLiteral("/repack-a"),
                b = env.Scratch() + QStringLiteral("/repack-b");
  QByteArray log;
  QVERIFY2(Pack(source, a, &log) == 0, log.constData());
  QVERIFY2(Pack(source, b, &log) == 0, log.constData());
  const QJsonObject first = Json(a + QStringLiteral("/publisher.json")),
                    second = Json(b + QStringLiteral("/publisher.json"));
  // The whole arrays are compared, which includes the encoded sizes and durations. This holds only
  // as long as encoding the same source twice gives files of the same length.
  QCOMPARE(first.value(QStringLiteral("courses")), second.value(QStringLiteral("courses")));
  QCOMPARE(first.value(QStringLiteral("courses")), json.value(QStringLiteral("courses")));
  const QJsonObject la = first.value(QStringLiteral("licences")).toArray()[0].toObject();
  const QJsonObject lb = second.value(QStringLiteral("licences")).toArray()[0].toObject();
  QCOMPARE(la.value(QStringLiteral("lid")), lb.value(QStringLiteral("lid")));
  QVERIFY(la.value(QStringLiteral("access")) != lb.value(QStringLiteral("access")));  // drawn anew

  // The content does not matter, since the packer has to carry the file over as it is. Any change
  // or loss shows in the comparison after the next pack.
  Write(a + QStringLiteral("/server.db"), "state");
  QVERIFY2(Pack(source, a, &log) == 0, log.constData());
  const QJsonObject again = Json(a + QStringLiteral("/publisher.json"));
  // The access segment differed between the two new folders, so equal licences here mean that it
  // was taken from the earlier publisher.json and not drawn again.
  QCOMPARE(again.value(QStringLiteral("licences")), first.value(QStringLiteral("licences")));
  QCOMPARE(Read(a + QStringLiteral("/server.db")), QByteArray("state"));
  QCOMPARE(Leftovers(a), QStringList());
}

// The fault text selects the edit made in badInput() and must match a string there exactly; the
// row name is free to differ, as with "low as a number" and "low 0". A fault that matches no
// branch would leave the source intact, and the row would fail because packing succeeds. The
// message has to appear somewhere in the log, not make up all of it.
void TestPack::badInput_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<bool>("existing");  // OUT holds an earlier output
  QTest::addColumn<QString>("message");
  // Messages count entries from 1, so "entry 2" is entries[1] in badInput().
  const QString video = QStringLiteral("course \"test\", entry 2 (\"Video\")");
  QTest::newRow("missing media") << "missing media" << false
                                 << video + QStringLiteral(": file \"media/gone.mp4\" not found");
  QTest::newRow("unreadable media")
      << "unreadable media" << true << video + QStringLiteral(": cannot read media file");
  QTest::newRow("audio as video") << "audio as video" << false
                                  << video + QStringLiteral(
                                                 ": \"media/audio.m4a\" has no video stream");
  // The chapter time is given as "1:00" and reported as 60 s, well past the end of the 4 s video.
  QTest::newRow("chapter past end")
      << "chapter past end" << true << video + QStringLiteral(": chapter \"Late\" starts at 60 s");
  QTest::newRow("bad json") << "bad json" << true
                            << QStringLiteral("manifest.json: not valid JSON");
  QTest::newRow("unknown type") << "unknown type" << false
                                << QStringLiteral("entry 2 (\"Video\"): unknown type \"movie\"");
  // The error names the second entry that uses the id, and shows the id in lowercase whichever way
  // it was written.
  QTest::newRow("duplicate id")
      << "duplicate id" << true
      << QStringLiteral("entry 3 (\"Audio\"): duplicate item id 00112233445566778899aabb");
  QTest::newRow("image path") << "image path" << false
                              << QStringLiteral(
                                     "entry 3 (\"Audio\"): bad image name \"../cover.png\"");
  QTest::newRow("missing text image")
      << "missing text image" << true
      << QStringLiteral("entry 4 (\"Text\"), text.html: image \"img/gone.png\" not found");
  QTest::newRow("media outside") << "media outside" << false
                                 << video +
                                        QStringLiteral(
                                            ": \"media\" must be a path inside the source folder");
  QTest::newRow("one option")
      << "one option" << false
      << QStringLiteral("entry 5 (\"Exam\"), question 1: \"opts\" must hold 2 to 4 answers");
  QTest::newRow("stamp 0") << "stamp 0" << true
                           << QStringLiteral("\"sync\" must be a whole number from 1");
  QTest::newRow("negative stamp") << "negative stamp" << false
                                  << QStringLiteral("\"sync\" must be a whole number from 1");
  QTest::newRow("chapter time of four parts")
      << "chapter 1:2:3:4" << false
      << video + QStringLiteral(": chapter \"time\" must be seconds or \"m:ss\"");
  // The minutes alone still fit in an int, but 2147483647 * 60 = 128849018820 seconds do not. The
  // range has to be checked on the result, not just on the parts.
  QTest::newRow("chapter minutes beyond an int")
      << "chapter 2147483647:00" << false
      << video + QStringLiteral(": chapter \"time\" must be seconds or \"m:ss\"");
  // The JSON number 0 is not the boolean false. It must be reported rather than quietly read as
  // "no low variant".
  QTest::newRow("low as a number")
      << "low 0" << true << video + QStringLiteral(": \"low\" must be true or false");
  QTest::newRow("cdn beyond the host pairs")
      << "cdn 1024" << false << video + QStringLiteral(": \"cdn\" must be two host masks");
  // The first mask stays at the valid value 1 and the second alone is bad, which shows that both
  // members of the pair are checked.
  QTest::newRow("low cdn beyond the host pairs")
      << "low cdn 2048" << true << video + QStringLiteral(": \"cdn\" must be two host masks");
  QTest::newRow("caption file outside the source")
      << "captions outside" << false
      << video + QStringLiteral(
                     ": \"file\" must be a path inside the source folder: "
                     "\"../x.srt\"");
  QTest::newRow("caption file with a malformed cue")
      << "captions malformed" << true
      << video +
             QStringLiteral(", captions \"media/video.de.srt\": cue 2 has no valid timing line");
  QTest::newRow("caption file that is not WebVTT")
      << "captions not vtt" << false
      << video + QStringLiteral(", captions \"media/video.de.vtt\": not a WebVTT file");
  QTest::newRow("caption language with a path in it")
      << "captions language" << false << video + QStringLiteral(": bad caption language \"../en\"");
  // 1e10 is a whole number but larger than an int can hold. QJsonValue::toInt() gives its default
  // for such a number, so a plain toInt() would turn it into 0, which is a permitted value.
  QTest::newRow("stat beyond an int")
      << "stat 1e10" << false
      << video + QStringLiteral(": \"stat\" must be a whole number from 0 to 1");
  QTest::newRow("codes differing in letter case") << "codes by case" << false
                                                  << QStringLiteral(
                                                         "licence 2 (\"test-tovimar-0001\"): "
                                                         "duplicate activation code");
}

// Copies the source, applies the one edit that belongs to the fault, packs, and then checks three
// things: the exit code, the message, and that the output folder is as it was before. Some faults
// change the manifest and others overwrite or add files beside it.
void TestPack::badInput() {
  QFETCH(QString, fault);
  QFETCH(bool, existing);
  QFETCH(QString, message);
  const QString source = SourceCopy(QStringLiteral("bad-src"));
  QJsonObject manifest = Json(source + QStringLiteral("/manifest.json"));
  QJsonArray courses = manifest.value(QStringLiteral("courses")).toArray();
  QJsonObject course = courses[0].toObject();
  QJsonArray entries = course.value(QStringLiteral("entries")).toArray();
  // QJsonArray elements are values, so the entry is taken out, changed and stored back. The index
  // counts from 0. The change stays in the local entries array until the write-back further down
  // puts it into the manifest.
  auto edit = [&](int i, const QString& key, const QJsonValue& value) {
    QJsonObject e = entries[i].toObject();
    e.insert(key, value);
    entries[i] = e;
  };
  if (fault == QLatin1String("missing media"))
    edit(1, QStringLiteral("media"), QStringLiteral("media/gone.mp4"));
  // The file keeps its name and is not empty, so the pack gets past the existence check and fails
  // when the content is probed.
  if (fault == QLatin1String("unreadable media"))
    Write(source + QStringLiteral("/media/video.mp4"), QByteArray(4096, 'x'));
  if (fault == QLatin1String("audio as video"))
    edit(1, QStringLiteral("media"), QStringLiteral("media/audio.m4a"));
  if (fault == QLatin1String("chapter past end"))
    edit(1, QStringLiteral("chapters"),
         QJsonArray{QJsonObject{{"name", "Start"}, {"time", 0}},
                    QJsonObject{{"name", "Late"}, {"time", "1:00"}}});
  if (fault == QLatin1String("unknown type"))
    edit(1, QStringLiteral("type"), QStringLiteral("movie"));
  // The two ids differ in letter case alone. They stand for the same 12 bytes, so they must be
  // found equal.
  if (fault == QLatin1String("duplicate id")) {
    edit(1, QStringLiteral("id"), QStringLiteral("00112233445566778899AABB"));
    edit(2, QStringLiteral("id"), QStringLiteral("00112233445566778899aabb"));
  }
  if (fault == QLatin1String("image path"))
    edit(2, QStringLiteral("img"), QStringLiteral("../cover.png"));
  if (fault == QLatin1String("missing text image"))
    Write(source + QStringLiteral("/text.html"), "<img src=\"/img/gone.png\">");
  // The path is refused because of where it points, with the message about the source folder and
  // not the one about a file that is not found.
  if (fault == QLatin1String("media outside"))
    edit(1, QStringLiteral("media"), QStringLiteral("../publisher-src/media/video.mp4"));
  if (fault == QLatin1String("one option")) {
    QJsonObject q{{"desc", "Alone?"}, {"opts", QJsonArray{"yes"}}};
    edit(4, QStringLiteral("questions"), QJsonArray{q});
  }
  // The stamp belongs to the course and not to an entry, so these two faults do not go through
  // edit().
  if (fault == QLatin1String("stamp 0")) course.insert(QStringLiteral("sync"), 0);
  if (fault == QLatin1String("negative stamp")) course.insert(QStringLiteral("sync"), -5);
  if (fault == QLatin1String("chapter 1:2:3:4"))
    edit(1, QStringLiteral("chapters"),
         QJsonArray{QJsonObject{{"name", "Start"}, {"time", "1:2:3:4"}}});
  if (fault == QLatin1String("chapter 2147483647:00"))
    edit(1, QStringLiteral("chapters"),
         QJsonArray{QJsonObject{{"name", "Start"}, {"time", "2147483647:00"}}});
  if (fault == QLatin1String("low 0")) edit(1, QStringLiteral("low"), 0);
  if (fault == QLatin1String("captions outside"))
    edit(1, QStringLiteral("subs"), QJsonArray{QJsonObject{{"lang", "en"}, {"file", "../x.srt"}}});
  // A caption file named after the video is picked up without being listed in the manifest. The
  // first cue is well formed and the second lacks the milliseconds, so the message has to name cue
  // 2.
  if (fault == QLatin1String("captions malformed"))
    Write(source + QStringLiteral("/media/video.de.srt"),
          "1\n00:00:01,000 --> 00:00:02,000\nEins\n\n2\n00:00:03 --> 00:00:04\nZwei\n");
  if (fault == QLatin1String("captions not vtt"))
    Write(source + QStringLiteral("/media/video.de.vtt"), "00:01.000 --> 00:02.000\nEins\n");
  // The caption file named here exists inside the source folder, so its path gives no reason to
  // refuse and the language is what gets reported.
  if (fault == QLatin1String("captions language"))
    edit(1, QStringLiteral("subs"),
         QJsonArray{QJsonObject{{"lang", "../en"}, {"file", "media/video.mp4"}}});
  if (fault == QLatin1String("stat 1e10")) edit(1, QStringLiteral("stat"), 1e10);
  if (fault == QLatin1String("cdn 1024")) edit(1, QStringLiteral("cdn"), QJsonArray{1024, 0});
  if (fault == QLatin1String("low cdn 2048")) edit(1, QStringLiteral("cdn"), QJsonArray{1, 2048});
  // Adds a copy of the first licence whose code differs in letter case alone. As the second in the
  // list, it is the one that the message names.
  if (fault == QLatin1String("codes by case")) {
    QJsonArray licences = manifest.value(QStringLiteral("licences")).toArray();
    QJsonObject other = licences[0].toObject();
    other.insert(QStringLiteral("code"), QString::fromLatin1(Fixtures::kPublisherCode).toLower());
    licences.append(other);
    manifest.insert(QStringLiteral("licences"), licences);
  }
  // The Qt JSON classes copy their content, so changes have to be stored back from the inside out:
  // entries into the course, the course into the list, the list into the manifest. In another
  // order an outer object would keep the old content.
  course.insert(QStringLiteral("entries"), entries);
  courses[0] = course;
  manifest.insert(QStringLiteral("courses"), courses);
  QByteArray text = QJsonDocument(manifest).toJson();
  // Broken JSON cannot be expressed through QJsonObject, so the finished text is cut in half
  // instead.
  if (fault == QLatin1String("bad json")) text.chop(text.size() / 2);
  Write(source + QStringLiteral("/manifest.json"), text);

  const QString out = env.Scratch() + QStringLiteral("/bad-out");
  QDir(out).removeRecursively();
  // A publisher.json is enough to make the folder count as an earlier output. Without one the
  // packer would refuse the folder itself, as refusesForeignFolder() shows, and the intended error
  // would not be reached.
  if (existing) {
    QVERIFY(QDir().mkpath(out));
    Write(out + QStringLiteral("/publisher.json"), "{\"earlier\": 1}");
  }
  QByteArray log;
  const int rc = Pack(source, out, &log);
  // The packer has to have run and refused the input. Fixtures::Run() giving -1 is not accepted as
  // a refusal.
  QVERIFY2(rc != 0 && rc != -1, log.constData());
  QVERIFY2(log.contains(message.toUtf8()), log.constData());
  // A refused pack changes nothing: an earlier output keeps its content byte for byte, and where
  // there was no output, none is created.
  if (existing)
    QCOMPARE(Read(out + QStringLiteral("/publisher.json")), QByteArray("{\"earlier\": 1}"));
  else
    QVERIFY(!QFileInfo::exists(out));
  QCOMPARE(Leftovers(out), QStringList());
}

// A folder that has files but no publisher.json is not taken for an earlier output. Since packing
// replaces the folder, accepting it would delete the user's files.
void TestPack::refusesForeignFolder() {
  const QString out = env.Scratch() + QStringLiteral("/foreign");
  QVERIFY(QDir().mkpath(out));
  Write(out + QStringLiteral("/keep.txt"), "mine");
  QByteArray log;
  QVERIFY(Pack(TestEnv::FixtureDir() + QStringLiteral("/publisher-src"), out, &log) == 1);
  QVERIFY2(log.contains("is not a publisher folder"), log.constData());
  QCOMPARE(Read(out + QStringLiteral("/keep.txt")), QByteArray("mine"));
  QCOMPARE(Leftovers(out), QStringList());
}

// Packing replaces OUT: a course source inside it, and OUT given as a link, are refused
// before anything is touched.
void TestPack::refusesUnsafeTarget_data() {
  QTest::addColumn<QString>("layout");
  QTest::addColumn<QString>("message");
  QTest::newRow("source inside the output") << "inside"
                                            << "is inside";
  QTest::newRow("source is the output") << "same"
                                        << "is inside";
  QTest::newRow("output is a link") << "link"
                                    << "is a symbolic link";
}

// The output is a valid earlier one in all three layouts, so the folder itself gives no reason to
// refuse and the position of the source or the link has to be what stops the pack.
void TestPack::refusesUnsafeTarget() {
  QFETCH(QString, layout);
  QFETCH(QString, message);
  const QString out = env.Scratch() + QStringLiteral("/unsafe-out");
  QDir(out).removeRecursively();
  // removeRecursively() deals with a folder; this removes a plain file or link of the same name,
  // which would make mkpath() fail.
  QFile::remove(out);
  QVERIFY(QDir().mkpath(out));
  Write(out + QStringLiteral("/publisher.json"), "{\"earlier\": 1}");  // an earlier output
  QString source = SourceCopy(QStringLiteral("unsafe-src"));
  QString target = out;
  if (layout == QLatin1String("inside")) {
    QVERIFY(QDir().rename(source, out + QStringLiteral("/src")));
    source = out + QStringLiteral("/src");
  } else if (layout == QLatin1String("same")) {
    // The output folder already exists, so the source cannot simply be renamed to it. Its
    // top-level entries are moved in one by one, next to the publisher.json written above.
    for (const QString& f : QDir(source).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
      QVERIFY(QDir().rename(source + QLatin1Char('/') + f, out + QLatin1Char('/') + f));
    source = out;
  } else {
    target = env.Scratch() + QStringLiteral("/unsafe-link");
    // QFile::link() fails if the name is taken. The clean-up at the end of the test is not reached
    // when an earlier check fails, so an old link may still be here.
    QFile::remove(target);
    QVERIFY(QFile::link(out, target));
  }
  QByteArray log;
  QCOMPARE(Pack(source, target, &log), 1);
  QVERIFY2(log.contains(message.toUtf8()), log.constData());
  // The exit code alone would not show that the source survived. The manifest and the earlier
  // publisher.json must both still be in place after the refusal.
  QVERIFY(QFileInfo::exists(source + QStringLiteral("/manifest.json")));
  QVERIFY(QFileInfo::exists(out + QStringLiteral("/publisher.json")));
  QCOMPARE(Leftovers(target), QStringList());
  QFile::remove(env.Scratch() + QStringLiteral("/unsafe-link"));
}

// A container that would make the media file 2 GiB or more is refused with a message, and
// nothing is written.
void TestPack::oversizeMedia() {
  const QString container = env.Scratch() + QStringLiteral("/huge.mp4");
  QFile big(container);
  QVERIFY(big.open(QIODevice::WriteOnly));
  // One byte more than allowed. The limit is 2147483463, and with the 184-byte header that gives
  // 2147483647, or 2^31 - 1, the largest file size that stays below 2 GiB.
  QVERIFY(big.resize(QorvWriter::kMaxContainer + 1));  // sparse: takes no room
  big.close();
  const QString target = env.Scratch() + QStringLiteral("/huge.qorv");
  QString message;
  try {
    // The writer is called directly, because going through the packer would take a video that
    // really encodes to 2 GiB. The size is refused before the content matters, so a file of zeros
    // will do. If nothing is thrown, message stays empty and the check below fails.
    QorvWriter::Write(container, target, QByteArray(12, '\x01'), false, QStringLiteral("entry 2"));
  } catch (const PackError& e) {
    message = e.Message();
  }
  // Removed ahead of the checks, because a failing check leaves the function and would leave the
  // huge file behind.
  QFile::remove(container);
  QVERIFY2(message.startsWith(QStringLiteral("entry 2: the encoded normal variant is 2147483464 "
                                             "bytes; a media file may hold at most 2147483463")),
           qPrintable(message));
  QVERIFY(!QFileInfo::exists(target));
}

// A bad command line exits 2.
void TestPack::badCommandLine_data() {
  QTest::addColumn<QStringList>("args");
  QTest::newRow("unknown option") << QStringList{"--colour", "red", "a", "b"};
  QTest::newRow("one folder") << QStringList{"a"};
  QTest::newRow("unknown preset") << QStringList{"--preset", "warp", "a", "b"};
  QTest::newRow("preset without a value") << QStringList{"a", "b", "--preset"};
}

// Exit code 2 sets a wrong call apart from the 1 that the refusal tests expect for a folder that
// cannot be used. The folders "a" and "b" are placeholders, since the arguments are refused before
// the folders count.
void TestPack::badCommandLine() {
  QFETCH(QStringList, args);
  QByteArray log;
  QCOMPARE(Fixtures::Run(QStringLiteral(TOVIMAR_PACK_BIN), args, &log), 2);
}

void TestPack::silentOddVideo() {
  // A video without sound and with odd dimensions: the packer rounds the size down to even
  // numbers for 4:2:0 and adds a silent track (the player's audio paces the picture).
  ClipSpec spec;
  spec.audio = false;
  spec.width = 321;
  spec.height = 181;
  spec.pixelFormat = QStringLiteral("yuv444p");
  const QString clip = Fixtures::Clip(QStringLiteral("odd-mute"), spec);
  QVERIFY(!clip.isEmpty());
  const QString source = SourceCopy(QStringLiteral("mute-src"));
  // QFile::copy() does not overwrite, so the original video has to go first. The clip takes over
  // its name, and the manifest needs no edit.
  QVERIFY(QFile::remove(source + QStringLiteral("/media/video.mp4")));
  QVERIFY(QFile::copy(clip, source + QStringLiteral("/media/video.mp4")));
  const QString out = env.Scratch() + QStringLiteral("/mute-out");
  QByteArray log;
  QVERIFY2(Pack(source, out, &log) == 0, log.constData());
  const QJsonObject packed = Json(out + QStringLiteral("/publisher.json"));
  const QJsonObject course = packed.value(QStringLiteral("courses")).toArray()[0].toObject();
  const QJsonObject vid = course.value(QStringLiteral("data")).toArray()[1].toObject();
  const QString file = out + QStringLiteral("/media/") +
                       course.value(QStringLiteral("cid")).toString() + QLatin1Char('/') +
                       vid.value(QStringLiteral("_id")).toString() + QStringLiteral(".qorv");
  const QString container = env.Scratch() + QStringLiteral("/mute.mp4");
  Write(container, Read(file).mid(kHeaderSize));
  const QJsonObject probe = Probe(
      container,
      {QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,width,height,pix_fmt")});
  // The source has one stream, so a count of two shows the added sound track. The checks below
  // expect the picture first and the sound second.
  const QJsonArray streams = probe.value(QStringLiteral("streams")).toArray();
  QCOMPARE(streams.size(), 2);
  // Chroma in 4:2:0 is stored at half size in both directions, which calls for even dimensions:
  // 321 becomes 320 and 181 becomes 180.
  QCOMPARE(streams[0].toObject().value(QStringLiteral("width")).toInt(), 320);
  QCOMPARE(streams[0].toObject().value(QStringLiteral("height")).toInt(), 180);
  QCOMPARE(streams[0].toObject().value(QStringLiteral("pix_fmt")).toString(),
           QStringLiteral("yuv420p"));
  QCOMPARE(streams[1].toObject().value(QStringLiteral("codec_name")).toString(),
           QStringLiteral("aac"));
  // The clip has the default length of 3 s, so this also shows that the added silent track does
  // not stretch the entry. The fixture's chapter at 2 s still lies inside the shorter video.
  QVERIFY(qAbs(vid.value(QStringLiteral("time")).toInt() - 3000) < 100);
}

// The rows start from the default spec and change a few fields. The expected text has the form
// that clips() builds from the ffprobe output: "codec WxH format" for video, "codec Nch rate" for
// audio, with a bar between the streams.
void TestPack::clips_data() {
  QTest::addColumn<ClipSpec>("spec");
  QTest::addColumn<QString>("streams");  // what ffprobe reports
  QTest::addColumn<bool>("moovFirst");
  ClipSpec plain;
  QTest::newRow("default") << plain << "h264 320x240 yuv420p|aac 2ch 48000" << true;
  ClipSpec mono = plain;
  mono.video = false;
  mono.channels = 1;
  mono.sampleRate = 44100;
  QTest::newRow("audio only, mono") << mono << "aac 1ch 44100" << true;
  ClipSpec odd = plain;
  odd.audio = false;
  odd.width = 321;
  odd.height = 181;
  odd.pixelFormat = QStringLiteral("yuv444p");
  QTest::newRow("video only, odd size") << odd << "h264 321x181 yuv444p" << true;
  ClipSpec surround = plain;
  surround.channels = 6;
  // Without faststart the index is written after the media data, so this is the row that expects
  // moov behind mdat.
  surround.faststart = false;
  QTest::newRow("5.1, index at the end")
      << surround << "h264 320x240 yuv420p|aac 6ch 48000" << false;
}

void TestPack::clips() {
  QFETCH(ClipSpec, spec);
  QFETCH(QString, streams);
  QFETCH(bool, moovFirst);
  const QString clip = Fixtures::Clip(QStringLiteral("check"), spec);
  QVERIFY(!clip.isEmpty());
  // Asking again with the same name and spec must give the same path. The rows share the name
  // "check" with different specs, so the stream comparison below would also show a clip that was
  // wrongly reused from another row.
  QCOMPARE(Fixtures::Clip(QStringLiteral("check"), spec), clip);
  const QJsonObject probe = Probe(
      clip, {QStringLiteral("-show_entries"),
             QStringLiteral(
                 "format=duration:stream=codec_name,width,height,pix_fmt,channels,sample_rate")});
  QStringList seen;
  for (const QJsonValue& v : probe.value(QStringLiteral("streams")).toArray()) {
    const QJsonObject s = v.toObject();
    // ffprobe gives a width for video streams but not for audio, so its presence decides which of
    // the two forms is used.
    seen << (s.contains(QStringLiteral("width"))
                 ? QStringLiteral("%1 %2x%3 %4")
                       .arg(s.value(QStringLiteral("codec_name")).toString())
                       .arg(s.value(QStringLiteral("width")).toInt())
                       .arg(s.value(QStringLiteral("height")).toInt())
                       .arg(s.value(QStringLiteral("pix_fmt")).toString())
                 : QStringLiteral("%1 %2ch %3")
                       .arg(s.value(QStringLiteral("codec_name")).toString())
                       .arg(s.value(QStringLiteral("channels")).toInt())
                       .arg(s.value(QStringLiteral("sample_rate")).toString()));
  }
  QCOMPARE(seen.join(QLatin1Char('|')), streams);
  const double seconds = probe.value(QStringLiteral("format"))
                             .toObject()
                             .value(QStringLiteral("duration"))
                             .toString()
                             .toDouble();
  QVERIFY(qAbs(seconds - spec.seconds) < 0.1);
  const QStringList boxes = Boxes(Read(clip));
  QCOMPARE(boxes.indexOf(QStringLiteral("moov")) < boxes.indexOf(QStringLiteral("mdat")),
           moovFirst);
}

// The header length depends on the version: 186 bytes for 0 and 2, 184 for 1 and 3. The unknown
// version 4 gets the 184-byte form, so a reader can be tested with a number that it does not know.
void TestPack::qorvHeaders_data() {
  QTest::addColumn<int>("version");
  QTest::addColumn<int>("header");
  QTest::newRow("0") << 0 << 186;
  QTest::newRow("1") << 1 << 184;
  QTest::newRow("2") << 2 << 186;
  QTest::newRow("3") << 3 << 184;
  QTest::newRow("4 (unknown)") << 4 << 184;
}

// Reads the generated file as header plus clip: the total length, the version in the first byte,
// and the unchanged clip after the header. For version 2 the file must be 186 bytes longer than
// the clip, with the clip starting at offset 186.
void TestPack::qorvHeaders() {
  QFETCH(int, version);
  QFETCH(int, header);
  const QString clip = Fixtures::Clip(QStringLiteral("check"), ClipSpec());
  const QByteArray body = Read(clip);
  const QByteArray qorv = Read(Fixtures::Qorv(clip, version));
  QCOMPARE(qorv.size(), body.size() + header);
  QCOMPARE(int(qorv[0]), version);
  QCOMPARE(qorv.mid(header), body);
}

// Caption files beside a media source and named in the manifest: SubRip converted to
// WebVTT (byte-order mark and CRLF accepted), WebVTT copied, both listed in the entry and
// served from img/; the manifest's name wins over a sidecar of the same language.
void TestPack::captions() {
  const QString source = SourceCopy(QStringLiteral("subs-src"));
  Write(source + QStringLiteral("/media/video.en.vtt"), "WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n");
  Write(source + QStringLiteral("/media/video.fa.srt"),
        "1\n00:00:01,000 --> 00:00:02,000\nSidecar\n");  // replaced by the manifest's
  // Shares the video's base name but is not a caption format. The exact comparison of the "subs"
  // list below shows that it is left out.
  Write(source + QStringLiteral("/media/video.notes.txt"), "not captions");
  QVERIFY(QDir().mkpath(source + QStringLiteral("/subs")));
  // The byte-order mark stands in a literal of its own because a hex escape takes in all hex
  // digits that follow: written together, "\xBF1" would be read as one escape and not as a byte
  // followed by the cue number.
  Write(source + QStringLiteral("/subs/farsi.srt"),
        "\xEF\xBB\xBF"
        "1\r\n00:00:01,500 --> 00:00:03,000\r\n<b>\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85</b>\r\n");
  QJsonObject manifest = Json(source + QStringLiteral("/manifest.json"));
  QJsonArray courses = manifest.value(QStringLiteral("courses")).toArray();
  QJsonObject course = courses[0].toObject();
  QJsonArray entries = course.value(QStringLiteral("entries")).toArray();
  QJsonObject vid = entries[1].toObject();
  // The manifest names the Persian file alone. The English one is left to be found beside the
  // video, so a single pack covers both ways.
  vid.insert(
      QStringLiteral("subs"),
      QJsonArray{QJsonObject{{"lang", "fa"}, {"name", "Farsi"}, {"file", "subs/farsi.srt"}}});
  entries[1] = vid;
  course.insert(QStringLiteral("entries"), entries);
  courses[0] = course;
  manifest.insert(QStringLiteral("courses"), courses);
  Write(source + QStringLiteral("/manifest.json"), QJsonDocument(manifest).toJson());

  const QString out = env.Scratch() + QStringLiteral("/subs-out");
  QDir(out).removeRecursively();
  QByteArray log;
  QVERIFY2(Pack(source, out, &log) == 0, log.constData());
  const QJsonObject packed = Json(out + QStringLiteral("/publisher.json"))
                                 .value(QStringLiteral("courses"))
                                 .toArray()[0]
                                 .toObject()
                                 .value(QStringLiteral("data"))
                                 .toArray()[1]
                                 .toObject();
  const QString id = packed.value(QStringLiteral("_id")).toString();
  // The caption from the manifest comes first and the one found beside the video after it. The
  // latter has no name of its own and gets "English" from its language code. The files are renamed
  // to the entry's id plus the language, so captions of different entries cannot collide in img/.
  QCOMPARE(
      packed.value(QStringLiteral("subs")).toArray(),
      QJsonArray(
          {QJsonObject{{"lang", "fa"}, {"name", "Farsi"}, {"file", QString(id + ".fa.vtt")}},
           QJsonObject{{"lang", "en"}, {"name", "English"}, {"file", QString(id + ".en.vtt")}}}));
  // The conversion drops the byte-order mark and the cue number, adds the WEBVTT header, changes
  // the decimal comma to a point and CRLF to LF. The markup and the UTF-8 text pass through
  // unchanged. "Sidecar" does not appear, so the manifest's file was the one used.
  QCOMPARE(
      Read(out + QStringLiteral("/img/") + id + QStringLiteral(".fa.vtt")),
      QByteArray(
          "WEBVTT\n\n00:00:01.500 --> 00:00:03.000\n<b>\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85</b>\n"));
  // This file is WebVTT already, so it must arrive byte for byte, with its short time form
  // "00:01.000" kept.
  QCOMPARE(Read(out + QStringLiteral("/img/") + id + QStringLiteral(".en.vtt")),
           QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n"));
  // Entries without captions stay as they were.
  QVERIFY(!Course()
               .value(QStringLiteral("data"))
               .toArray()[1]
               .toObject()
               .contains(QStringLiteral("subs")));
}

// Runs the demo script, checks that the result is complete and that publisher.json agrees with the
// files on disk, and then runs the script again on the same folder to see that it finds nothing to
// do.
void TestPack::demo() {
  const QString out = TestEnv::FixtureDir() + QStringLiteral("/demo");
  QByteArray log;
  const int rc = Fixtures::Run(QStringLiteral(TOVIMAR_SOURCE_DIR "/scripts/make-demo.sh"),
                               {out, QStringLiteral(TOVIMAR_BINARY_DIR)}, &log);
  QVERIFY2(rc == 0, log.constData());
  QVERIFY2(log.contains("Activation code: DEMO-TOVIMAR-2026"), log.constData());

  const QJsonObject demo = Json(out + QStringLiteral("/publisher.json"));
  const QJsonObject course = demo.value(QStringLiteral("courses")).toArray()[0].toObject();
  const QString media = out + QStringLiteral("/media/") +
                        course.value(QStringLiteral("cid")).toString() + QLatin1Char('/');
  QSet<QString> types;
  // Collects the names of all files that the course expects in img/: the cover, entry images,
  // attachments and caption files. Whether they exist is checked in one loop at the end.
  QStringList images{
      course.value(QStringLiteral("info")).toObject().value(QStringLiteral("img")).toString()};
  int videosWithChapters = 0;
  QStringList languages;  // of the test pattern's captions
  for (const QJsonValue& v : course.value(QStringLiteral("data")).toArray()) {
    const QJsonObject e = v.toObject();
    const QString type = e.value(QStringLiteral("type")).toString();
    types.insert(type);
    if (e.contains(QStringLiteral("img"))) images << e.value(QStringLiteral("img")).toString();
    for (const QJsonValue& i : e.value(QStringLiteral("imgs")).toArray()) images << i.toString();
    for (const QJsonValue& s : e.value(QStringLiteral("subs")).toArray()) {
      images << s.toObject().value(QStringLiteral("file")).toString();
      // Languages are gathered for this one entry, so captions on other entries do not disturb the
      // exact comparison below.
      if (e.value(QStringLiteral("name")).toString() == QLatin1String("A moving test pattern"))
        languages << s.toObject().value(QStringLiteral("lang")).toString() + QLatin1Char(' ') +
                         s.toObject().value(QStringLiteral("name")).toString();
    }
    if (type == QLatin1String("vid") && e.value(QStringLiteral("items")).toArray().size() >= 2)
      ++videosWithChapters;
    if (type == QLatin1String("aud")) QVERIFY(e.contains(QStringLiteral("img")));
    if (type == QLatin1String("exm")) {
      QCOMPARE(e.value(QStringLiteral("exam")).toObject().value(QStringLiteral("preq")).toInt(), 1);
      QVERIFY(e.value(QStringLiteral("items")).toArray().size() >= 3);
    }
    if (type == QLatin1String("vid") || type == QLatin1String("aud")) {
      const QJsonArray size = e.value(QStringLiteral("size")).toArray();
      const QString id = e.value(QStringLiteral("_id")).toString();
      // The size in the JSON leaves out the header, so the file on disk must be exactly 184 bytes
      // larger. This catches both truncated files and a publisher.json that belongs to an earlier
      // encoding.
      QCOMPARE(QFileInfo(media + id + QStringLiteral(".qorv")).size(),
               size[0].toVariant().toLongLong() + kHeaderSize);
      if (size[1].toInt() > 0)
        QCOMPARE(QFileInfo(media + id + QStringLiteral("L.qorv")).size(),
                 size[1].toVariant().toLongLong() + kHeaderSize);
    }
  }
  // Compared as a set: the demo has to show all six entry types, but their order and number are
  // left open.
  QCOMPARE(types, QSet<QString>({"seg", "vid", "aud", "txt", "dls", "exm"}));
  QCOMPARE(videosWithChapters, 2);
  // Order matters here, because the list follows the entry's "subs". The Persian name is in its
  // own script, so the comparison also shows that non-ASCII text survives the script and the
  // packer.
  QCOMPARE(languages, QStringList({QStringLiteral("en English"), QStringLiteral("fa فارسی")}));
  for (const QString& name : images)
    QVERIFY2(QFileInfo::exists(out + QStringLiteral("/img/") + name), qPrintable(name));
  const QJsonObject licence = demo.value(QStringLiteral("licences")).toArray()[0].toObject();
  QCOMPARE(licence.value(QStringLiteral("code")).toString(), QStringLiteral("DEMO-TOVIMAR-2026"));

  // Unchanged inputs: nothing is redone.
  QVERIFY(Fixtures::Run(QStringLiteral(TOVIMAR_SOURCE_DIR "/scripts/make-demo.sh"),
                        {out, QStringLiteral(TOVIMAR_BINARY_DIR)}, &log) == 0);
  QVERIFY2(log.contains("is up to date"), log.constData());
}

// Runs the tests under QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPack)
#include "tst_pack.moc"
