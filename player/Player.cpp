#include "player/Player.h"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <algorithm>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
}

namespace {

constexpr int QueueLimit = 30;     // Push waits when more than this many are queued
constexpr int BufferDivisor = 10;  // output buffer = one tenth of a second of audio
constexpr int MaxWaitMs = 20;      // longest sleep while a held frame or room is awaited
constexpr qint64 Never = 1LL << 50;

}  // namespace

Player::Player(PlayerSink* s) : sink(s) { setObjectName(QStringLiteral("audio")); }

Player::~Player() {
  Stop();
  wait();
}

void Player::Push(AVFrame* frame) {
  if (!running) {
    av_frame_free(&frame);
    return;
  }
  const bool video = frame->width != 0;
  QMutexLocker lock(&mutex);
  const quint64 since = flushes;
  while (running && flushes == since &&
         (queue.size() > QueueLimit || (video && videos >= VideoLimit)))
    space.wait(&mutex);
  if (running) {
    queue.push_back(frame);
    if (video) ++videos;
  } else {
    av_frame_free(&frame);
  }
  data.wakeOne();
}

void Player::Flush() {
  QMutexLocker lock(&mutex);
  for (AVFrame* f : queue) av_frame_free(&f);
  queue.clear();
  for (AVFrame* f : held) av_frame_free(&f);
  held.clear();
  videos = 0;
  ++flushes;
  reset = true;
  space.wakeAll();
}

int Player::Count() {
  QMutexLocker lock(&mutex);
  return int(queue.size() + held.size());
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

qint64 Player::Release(qint64 heard, bool all) {
  const double tb = sink->VideoTimeBase() * 1e6;  // us per timestamp unit
  for (;;) {
    AVFrame* f = nullptr;
    {
      QMutexLocker lock(&mutex);
      if (held.empty()) return Never;
      f = held.front();
      if (!all && sync && heard >= 0 && f->pts != AV_NOPTS_VALUE) {
        const qint64 due = qint64(double(f->pts) * tb);
        if (due > heard) return due - heard;
      }
      held.pop_front();
    }
    sink->Present(f);  // ownership goes with it
  }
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
  const qint64 bytesPerSecond = std::max<qint64>(qint64(rate) * b, 1);
  qint64 writtenEnd = -1;  // media time (us) at the end of the audio put in the FIFO
  // The media time heard when the device has `free` bytes of room; -1 before any audio.
  const auto heardAt = [&](int free) -> qint64 {
    if (writtenEnd < 0) return -1;
    const qint64 ahead = qint64(av_fifo_can_read(fifo)) + std::max(0, out.bufferSize() - free);
    return writtenEnd - ahead * 1000000 / bytesPerSecond;
  };
  // Releases the frames due now; when the device has played out (nearly) everything,
  // all of them: no more audio is coming (the end, a pause, a wait for data), and the
  // last frames have no audio after them to wait for.
  const auto releaseNow = [&] {
    const int free = out.bytesFree();
    return Release(heardAt(free), free + period >= out.bufferSize());
  };
  const auto waitMs = [](qint64 us) { return int(std::clamp<qint64>(us / 1000, 1, MaxWaitMs)); };

  while (running) {
    AVFrame* frame = nullptr;
    quint64 taken = 0;
    bool idle = false;  // nothing taken: only held frames to look after
    {
      QMutexLocker lock(&mutex);
      if (!playing && !force) {
        // Paused: the device still plays what it holds, so held frames come due.
        if (held.empty())
          resume.wait(&mutex);
        else
          resume.wait(&mutex, MaxWaitMs);
        idle = !playing && !force;
      }
      if (!idle && queue.empty()) {
        if (running) {
          if (held.empty())
            data.wait(&mutex);
          else
            data.wait(&mutex, MaxWaitMs);
        }
        idle = queue.empty();
      }
      if (!running) continue;
      if (!idle) {
        frame = queue.front();
        queue.pop_front();
        if (frame->width) --videos;
        taken = forces;
        space.wakeOne();
      }
    }
    if (idle) {
      releaseNow();
      continue;
    }
    if (frame->width) {
      if (force || !sync || writtenEnd < 0) {
        // A seek's first picture, or no audio clock yet: out at once, after any held one.
        Release(0, true);
        sink->Present(frame);  // ownership goes with it
        QMutexLocker lock(&mutex);
        if (taken == forces) force = false;
      } else {
        QMutexLocker lock(&mutex);
        held.push_back(frame);
      }
      continue;
    }
    if (force) {
      av_frame_free(&frame);
      continue;
    }
    const QAudio::Error state = out.error();
    if (state != QAudio::NoError && state != QAudio::UnderrunError) {
      av_frame_free(&frame);
      sink->AudioFailed(int(state));  // stops this run too
      break;
    }
    if (reset.exchange(false)) av_fifo_reset2(fifo);
    const size_t bytes = size_t(frame->nb_samples) * size_t(b);
    if (bytes <= av_fifo_can_write(fifo)) {
      av_fifo_write(fifo, frame->data[0], bytes);
      if (frame->pts != AV_NOPTS_VALUE && rate > 0)
        writtenEnd =
            frame->pts * 1000000 * tbNum / tbDen + qint64(frame->nb_samples) * 1000000 / rate;
    }
    av_frame_free(&frame);
    while (av_fifo_can_read(fifo) >= size_t(period) && running && !reset) {
      av_fifo_read(fifo, scratch.data(), size_t(period));
      // Wait for room for the period: sleep until about that much has played, or until
      // the next held frame is due, whichever comes first.
      int free = out.bytesFree();
      while (running && free < period) {
        const QAudio::Error e = out.error();
        if (e != QAudio::NoError && e != QAudio::UnderrunError) break;
        const qint64 next = Release(heardAt(free));
        const qint64 room = qint64(period - free) * 1000000 / bytesPerSecond;
        QThread::msleep(waitMs(std::min(next, room)));
        free = out.bytesFree();
      }
      if (io) io->write(scratch.data(), period);
      free -= period;
      const qint64 heard = heardAt(free);
      clock.store(heard, std::memory_order_relaxed);
      Release(heard);
    }
  }
  av_fifo_freep2(&fifo);
}
