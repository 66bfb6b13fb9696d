// The audio thread: takes the decoder's filtered frames in demux order, writes audio to
// the output device and releases each video frame to its sink when the audio of its time
// is heard: the audio handed to the device minus what the device still buffers. So the
// device's playback clock paces the picture. One run per item with audio.
// Push runs on the decoder thread; Flush, Stop, Play and ForceVideo on any thread; the
// sink is called on the audio thread only.
#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <deque>

struct AVFrame;

// Where the audio thread's results go (the decoder): called on the audio thread.
class PlayerSink {
 public:
  virtual void Present(AVFrame* frame) = 0;  // a video frame is due; the callee owns it
  // The output device failed with QAudio::Error sub; the run has ended.
  virtual void AudioFailed(int sub) = 0;
  // Seconds per timestamp unit of the video frames queued (0 when unknown).
  virtual double VideoTimeBase() const = 0;

 protected:
  ~PlayerSink() = default;
};

class Player : public QThread {
 public:
  // Video frames queued at most: at 30 fps that is ahead of the device's 100 ms buffer
  // (frames waiting for their audio are held apart), and a full-screen frame is 3 MB in
  // 4:2:0, 8 MB in RGB32.
  static constexpr int VideoLimit = 4;

  explicit Player(PlayerSink* sink);
  ~Player() override;

  // Queues a frame (owned from here on); waits while more than 30 frames, or for a video
  // frame while VideoLimit video frames, are queued, until a frame goes out or a flush.
  void Push(AVFrame* frame);
  // Frees every queued frame, and the audio not yet written, and wakes a waiting Push.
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
  // Frames queued or held for their time now (takes the mutex).
  int Count();
  // Whether audio timestamps are media time exactly, so that video frames can wait for the
  // audio of their time (decoder thread; false while the tempo filter is in the audio
  // graph, whose output the decoder restamps only to within its buffering: frames then go
  // out when reached).
  void Sync(bool on) { sync = on; }

  QAudioFormat Format() const { return format; }
  // Media time (microseconds) of the audio heard, as of the last write to the device:
  // the end of the audio handed over minus what the device still buffers; -1 when unknown.
  qint64 Clock() const { return clock.load(std::memory_order_relaxed); }

  bool Running() const { return running; }  // a run is in progress (any thread)
  bool Playing() const { return playing; }  // not paused (any thread)
  bool Forced() const { return force; }     // a seek's first picture is awaited

 protected:
  void run() override;

 private:
  QAudioFormat format;       // set by Begin before the run starts
  QAudioDeviceInfo device;   // likewise
  int tbNum = 1, tbDen = 1;  // likewise
  PlayerSink* sink;          // outlives this object

  // The mutex guards the queue and the predicates of the three conditions (queue length,
  // running, playing, force); the flags are atomics so they may be read without it.
  QMutex mutex;
  std::atomic<bool> running{false};
  std::atomic<bool> playing{false};
  std::atomic<bool> force{false};  // a seek's first picture goes out at once
  QWaitCondition data;             // a frame was queued
  QWaitCondition space;            // a frame was taken out or the queue flushed
  QWaitCondition resume;           // end of a pause: play, seek, stop
  std::deque<AVFrame*> queue;      // owns its frames
  std::deque<AVFrame*> held;       // video frames taken out, waiting for their audio; owned
  int videos = 0;                  // video frames in the queue
  quint64 flushes = 0;             // Flush calls so far; a waiting Push lets its frame in after one
  quint64 forces = 0;  // ForceVideo calls so far; a paint clears force only if unchanged

  std::atomic<qint64> clock{-1};
  std::atomic<bool> reset{false};  // set by Flush: the thread drops the audio in its FIFO
  std::atomic<bool> sync{true};

  // Run thread: emits the held frames that are due at heard (us of media time); returns
  // the microseconds until the next one is due (a large number when none is held).
  qint64 Release(qint64 heard, bool all = false);
};
