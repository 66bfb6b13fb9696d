// The audio thread: takes the decoder's filtered frames in demux order, writes audio to
// the output device and releases each video frame (Decoder::Paint) when it is reached,
// so the device's playback clock paces the picture. One run per item with audio.
// Push runs on the decoder thread; Flush, Stop, Play and ForceVideo on any thread.
#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <deque>

struct AVFrame;
class Decoder;

class Player : public QThread {
 public:
  explicit Player(Decoder* decoder);
  ~Player() override;

  // Queues a frame (owned from here on); waits once while more than 30 are queued.
  void Push(AVFrame* frame);
  // Frees every queued frame and wakes a waiting Push.
  void Flush();
  // Starts a run for the given output (decoder thread, after the audio graph is built).
  // num/den: time base of the audio frames' timestamps (used only for Clock).
  void Begin(const QAudioDeviceInfo& dev, const QAudioFormat& fmt, int num, int den);
  // Ends the run: running false, playing true, every condition woken, queue flushed.
  void Stop();
  // Pause (false) or resume (true).
  void Play(bool on);
  // After a video seek: discard audio and ignore a pause until the next picture is out.
  void ForceVideo();
  // Frames queued now (takes the mutex).
  int Count();

  QAudioFormat Format() const { return format; }
  // Media time (microseconds) of the audio the device has played, approximately; -1 when
  // unknown. For measurements only.
  qint64 Clock() const { return clock.load(std::memory_order_relaxed); }

  std::atomic<bool> running{false};
  std::atomic<bool> playing{false};
  std::atomic<bool> force{false};

 protected:
  void run() override;

 private:
  QAudioFormat format;       // set by Begin before the run starts
  QAudioDeviceInfo device;   // likewise
  int tbNum = 1, tbDen = 1;  // likewise
  Decoder* decoder;

  // The mutex guards the queue and the predicates of the three conditions (queue length,
  // running, playing, force); the flags are atomics so they may be read without it.
  QMutex mutex;
  QWaitCondition data;         // a frame was queued
  QWaitCondition space;        // a frame was taken out or the queue flushed
  QWaitCondition resume;       // end of a pause: play, seek, stop
  std::deque<AVFrame*> queue;  // owns its frames
  quint64 forces = 0;          // ForceVideo calls so far; a paint clears force only if unchanged

  std::atomic<qint64> clock{-1};
};
