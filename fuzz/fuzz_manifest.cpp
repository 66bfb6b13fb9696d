// A course source's manifest.json read by the packer over a source folder that holds the
// demo course's files: every key, number, time, id, image name and path it checks. A
// manifest the packer accepts names only files inside the source folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "fuzz/Fuzz.h"
#include "tools/Manifest.h"

using Fuzz::Check;

namespace {

// Cleaned path without a closing slash, set once at start; the prefix test in Inside relies on
// that form.
QString source;

// Makes missing parent folders and overwrites an existing file. A failed open or write stops the
// run through Check.
void Touch(const QString& rel, const QByteArray& bytes = QByteArray("x")) {
  const QString path = source + QLatin1Char('/') + rel;
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  Check(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), "the source folder");
}

// An empty name passes, as it names no file. cleanPath folds ".." before the comparison:
// "texts/../img/a.png" stays inside, "../outside.mp4" does not. The added slash keeps a neighbour
// such as "source2" from matching.
bool Inside(const QString& rel) {
  if (rel.isEmpty()) return true;
  const QString path = QDir::cleanPath(source + QLatin1Char('/') + rel);
  return path.startsWith(source + QLatin1Char('/'));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  source = QDir::cleanPath(Fuzz::Scratch() + QStringLiteral("/source"));
  for (const char* rel : {"media/pattern.mp4", "media/melody.m4a", "media/chords.mp4",
                          "texts/welcome.html", "texts/next.html", "texts/files.html",
                          "img/cover.jpg", "img/melody-spectrum.jpg", "img/exam-bars.png"})
    Touch(QString::fromLatin1(rel));
  // The default content "x" is not JSON, so the question file gets a real list.
  Touch(QStringLiteral("exam.json"), R"([{"desc": "Which?", "opts": ["a", "b"]}])");
  // Exists beside the source folder, so a manifest naming it cannot be refused merely because the
  // file is missing.
  Touch(QStringLiteral("../outside.mp4"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Only the manifest changes from input to input; the other files stay from the start.
  Touch(QStringLiteral("manifest.json"),
        QByteArray(reinterpret_cast<const char*>(data), int(size)));
  Manifest m;
  try {
    m = Manifest::Load(source);
  } catch (const PackError& e) {
    // A PackError is an expected outcome for a bad manifest and ends this input normally, provided
    // it carries a message.
    Check(!e.Message().isEmpty(), "a refusal that says nothing");
    return 0;
  }
  Check(m.publisher.size() == 12, "a publisher id not of 12 bytes");
  for (const Course& c : qAsConst(m.courses)) {
    Check(c.cid.size() == 12, "a course id not of 12 bytes");
    for (const Entry& e : c.entries) {
      // Entries of type "seg" are exempt from the id length.
      Check(e.type == QLatin1String("seg") || e.id.size() == 12, "an item id not of 12 bytes");
      Check(Inside(e.media) && Inside(e.textFile), "a source file outside the source folder");
      for (const Chapter& ch : e.chapters) Check(ch.seconds >= 0, "a chapter before the start");
      for (const Question& q : e.questions)
        Check(q.id.size() == 12, "a question id not of 12 bytes");
    }
  }
  for (const Licence& l : qAsConst(m.licences))
    Check(l.lid.size() == 12 && (l.access.isEmpty() || l.access.size() == 16),
          "a licence id or access segment of the wrong size");
  return 0;
}
