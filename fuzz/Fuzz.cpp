/*
 * Gives a fuzz target its surroundings, cuts its input into documents and supplies repeatable
 * pseudo-random numbers. Seed hashes the input into a 64-bit state, which the target keeps and
 * hands to Next for each value.
 */
#include "fuzz/Fuzz.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Fuzz {

void App() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  // QApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives until the process ends
}

QString Scratch() {
  static std::unique_ptr<QTemporaryDir> dir;
  if (!dir) {
    dir =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tovimar-fuzz-XXXXXX"));
    // libFuzzer ends the process with exit(), which runs this removal too.
    std::atexit([] { dir.reset(); });
  }
  return dir->path();
}

QList<QByteArray> Parts(const uint8_t* data, size_t size, int count) {
  // Borrows the input without copying it; a part may still share these bytes, so the parts must
  // not outlive data.
  const QByteArray all = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
  const QByteArray separator(Separator);
  QList<QByteArray> parts;
  int from = 0;
  // Stops one part early so that further separators stay in the last part. With count 3,
  // "a\n---\nb" gives "a", "b" and an empty part.
  while (parts.size() < count - 1) {
    const int at = all.indexOf(separator, from);
    if (at < 0) break;
    parts << all.mid(from, at - from);
    from = at + separator.size();
  }
  parts << all.mid(from);
  while (parts.size() < count) parts << QByteArray();
  return parts;
}

quint64 Seed(const uint8_t* data, size_t size) {
  quint64 h = 1469598103934665603ULL;  // FNV-1a
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ULL;
  return h;
}

quint32 Next(quint64* state) {
  // splitmix64
  quint64 z = (*state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return quint32((z ^ (z >> 31)) >> 32);
}

void Broken(const char* what) {
  std::fprintf(stderr, "==fuzz== broken invariant: %s\n", what);
  std::abort();
}

}  // namespace Fuzz
