// A local media file (".qorv": the header, then the container) played by the real decoder
// thread: the header's version and size, FFmpeg reading the container through the
// decoder's own read and seek callbacks, the preparation of the streams, their decoders and
// filter graphs, and the first packets. The file is complete on disk, so no download starts;
// the item's announced size is the container's or, for some inputs, less than that. A
// playback that neither starts, fails nor ends within a bound is a finding too.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

extern "C" {
#include <libavutil/frame.h>
}

#include "app/Configs.h"
#include "fuzz/Fuzz.h"
#include "player/Decoder.h"
#include "player/Fit.h"
#include "player/MediaItem.h"

namespace {

constexpr int StartBoundMs = 20000;  // to Started or Error
constexpr int PlayMs = 150;          // of playing after Started
constexpr int StopBoundMs = 20000;   // from Stop to Released

Decoder* decoder = nullptr;
QObject* receiver = nullptr;
QString folder;
int started = 0, errors = 0, ended = 0, released = 0;

// Runs the main thread's events until done() or ms pass; whether done() came true.
template <typename F>
bool Until(F done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::App();
  CONFS = new Configs;   // defaults; lives until the process ends
  CONFS->pcont = false;  // no library: nothing to resume
  folder = Fuzz::Scratch() + QStringLiteral("/course");
  QDir().mkpath(folder);
  decoder = new Decoder;
  receiver = new QObject;
  QObject::connect(decoder, &Decoder::Started, receiver, [](WMedia*, int, int) { ++started; });
  QObject::connect(decoder, &Decoder::Error, receiver, [](int, int, const QString&) { ++errors; });
  QObject::connect(decoder, &Decoder::Playing, receiver,
                   [](int second, bool) { ended += second == -2; });
  QObject::connect(decoder, &Decoder::Released, receiver, [] { ++released; });
  QObject::connect(decoder, &Decoder::Paint, receiver, [](AVFrame* f) { av_frame_free(&f); });
  decoder->SetFolder(QDir(folder));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int version = data[0];
  // A file shorter than its header, or of a version this player does not know, would start
  // the download of the rest: that needs a content server, which this target has not.
  const qint64 header = version < 4 ? Fit::HZ[version] : 0;
  if (version < 4 && qint64(size) < header) return 0;

  MediaItem item;
  item.id = QByteArray::fromHex("0123456789abcdef01234567");
  item.cdn[0] = 1;
  const qint64 container = qint64(size) - header;
  const quint64 seed = Fuzz::Seed(data, size);
  item.size[0] = seed % 4 == 0 ? qint64(seed / 4 % quint64(container + 1)) : container;
  {
    QFile file(folder + QLatin1Char('/') + item.Name(false) + QStringLiteral(".qorv"));
    Fuzz::Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
                "the media file cannot be written");
  }

  started = errors = ended = 0;
  const int before = released;
  decoder->Start(nullptr, item);
  Fuzz::Check(Until([] { return started || errors || released; }, StartBoundMs),
              "the decoder neither started nor failed");
  if (started) Until([] { return errors || ended; }, PlayMs);
  decoder->Stop();
  Fuzz::Check(Until([before] { return released > before; }, StopBoundMs),
              "the decoder did not let go of the file after a stop");
  return 0;
}
