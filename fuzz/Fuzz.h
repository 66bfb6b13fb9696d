// What the fuzz targets share: the application object, a scratch folder of the process,
// the split of one input into the documents a target reads, and the check that stops a
// target on a broken invariant. Each target is one libFuzzer program (fuzz/CMakeLists.txt).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace Fuzz {

// The line between the documents of one input.
constexpr char Separator[] = "\n---\n";

// Creates the application object once: widgets on the offscreen platform, no session.
void App();
// A folder of this process (under the system's temporary folder), removed at exit.
QString Scratch();
// The input cut at each Separator into exactly count parts; the last one takes the rest,
// missing ones are empty.
QList<QByteArray> Parts(const uint8_t* data, size_t size, int count);
// A 32-bit value generator seeded from the input, so that a run repeats.
quint32 Next(quint64* state);
quint64 Seed(const uint8_t* data, size_t size);

// Stops the run with what broke: libFuzzer keeps the input that did it.
[[noreturn]] void Broken(const char* what);
inline void Check(bool ok, const char* what) {
  if (!ok) Broken(what);
}

}  // namespace Fuzz
