#include "player/Player.h"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "player/Decoder.h"

extern "C" {
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
}

namespace {

constexpr int QueueLimit = 30;     // Push waits when more than this many are queued
constexpr int BufferDivisor = 10;  // output buffer = one tenth of a second of audio
constexpr int PollMs = 3;          // wait step for free room in the output buffer

}  // namespace

Player::Player(Decoder* d) : decoder(d) {}

Player::~Player() {
  Stop();
  wait();
}

void Player::Push(AVFrame* frame) {
  if (!running) {
    av_frame_free(&frame);
    return;
  }
  QMutexLocker lock(&mutex);
  if (queue.size() > QueueLimit) space.wait(&mutex);
  if (running)
    queue.push_back(frame);
  else
    av_frame_free(&frame);
  data.wakeOne();
}

void Player::Flush() {
  QMutexLocker lock(&mutex);
  for (AVFrame* f : queue) av_frame_free(&f);
  queue.clear();
  space.wakeAll();
}

int Player::Count() {
  QMutexLocker lock(&mutex);
  return int(queue.size());
}

void Player::Begin(const QAudioDeviceInfo& dev, const QAudioFormat& fmt, int num, int den) {
  wait();
  device = dev;
  format = fmt;
  tbNum = num;
  tbDen = den > 0 ? den : 1;
  clock = -1;
  // Cleared before the thread starts, not in run: the decoder may seek (and set the flag)
  // before the new thread gets to run.
  force = false;
  running = true;
  playing = true;
  start(QThread::TimeCriticalPriority);
}

void Player::Stop() {
  {
    QMutexLocker lock(&mutex);
    running = false;
    playing = true;
    space.wakeAll();
    resume.wakeAll();
    data.wakeAll();
  }
  Flush();
}

void Player::Play(bool on) {
  if (!on) {
    playing = false;
    return;
  }
  QMutexLocker lock(&mutex);
  playing = true;
  resume.wakeAll();
}

void Player::ForceVideo() {
  QMutexLocker lock(&mutex);
  force = true;
  ++forces;
  resume.wakeAll();
}

void Player::run() {
  const int b = format.bytesPerFrame();
  const int rate = format.sampleRate();
  QAudioOutput out(device, format);
  out.setBufferSize(rate * b / BufferDivisor);
  QIODevice* io = out.start();
  const int buffer = std::max(out.bufferSize(), 1);
  const int period = std::max(out.periodSize(), b > 0 ? b : 1);
  // The FIFO decouples frame sizes from period sizes; fixed size, it never grows.
  AVFifo* fifo = av_fifo_alloc2(size_t(2) * size_t(std::max(buffer, period)), 1, 0);
  std::vector<char> scratch(static_cast<size_t>(period));
  const qint64 bytesPerSecond = qint64(rate) * b;
  qint64 written = 0;      // bytes handed to the device in this run
  qint64 writtenEnd = -1;  // media time (us) at the end of the audio handed over

  while (running) {
    AVFrame* frame = nullptr;
    quint64 taken = 0;
    {
      QMutexLocker lock(&mutex);
      if (!playing && !force) resume.wait(&mutex);
      if (queue.empty()) {
        if (running) data.wait(&mutex);
        if (queue.empty() || !running) continue;
      }
      if (!running) continue;
      frame = queue.front();
      queue.pop_front();
      taken = forces;
      space.wakeOne();
    }
    if (frame->width) {
      emit decoder->Paint(frame);  // ownership goes with the signal
      QMutexLocker lock(&mutex);
      if (taken == forces) force = false;
      continue;
    }
    if (force) {
      av_frame_free(&frame);
      continue;
    }
    const QAudio::Error state = out.error();
    if (state != QAudio::NoError && state != QAudio::UnderrunError) {
      av_frame_free(&frame);
      decoder->stop = true;
      Stop();
      emit decoder->Error(4, int(state), QString());
      break;
    }
    const size_t bytes = size_t(frame->nb_samples) * size_t(b);
    if (bytes <= av_fifo_can_write(fifo)) {
      av_fifo_write(fifo, frame->data[0], bytes);
      if (frame->pts != AV_NOPTS_VALUE && rate > 0)
        writtenEnd =
            frame->pts * 1000000 * tbNum / tbDen + qint64(frame->nb_samples) * 1000000 / rate;
    }
    av_frame_free(&frame);
    while (av_fifo_can_read(fifo) >= size_t(period) && running) {
      av_fifo_read(fifo, scratch.data(), size_t(period));
      while (running && out.bytesFree() < period) {
        const QAudio::Error e = out.error();
        if (e != QAudio::NoError && e != QAudio::UnderrunError) break;
        QThread::msleep(PollMs);
      }
      if (io) io->write(scratch.data(), period);
      written += period;
      if (writtenEnd >= 0 && bytesPerSecond > 0) {
        const qint64 ahead = qint64(av_fifo_can_read(fifo)) + (out.bufferSize() - out.bytesFree());
        clock.store(writtenEnd - ahead * 1000000 / bytesPerSecond, std::memory_order_relaxed);
      }
    }
  }
  av_fifo_freep2(&fifo);
}
