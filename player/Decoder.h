// The decoding thread: for each started item it opens the local media file (filled by the
// Downloader meanwhile), demultiplexes and decodes it with FFmpeg through custom read and
// seek callbacks, filters audio and video and pushes the frames to the audio thread
// (Player), which paces them. START runs on the decoder thread (own event loop); Start,
// Stop, Jump, Tempo, Volume and Resize are called on the main thread.
#pragma once

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <vector>

#include "player/EX.h"
#include "player/MediaItem.h"

struct AVCodecContext;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;

class WMedia;
class Player;
class Downloader;

Q_DECLARE_OPAQUE_POINTER(WMedia*)
Q_DECLARE_METATYPE(WMedia*)
Q_DECLARE_OPAQUE_POINTER(AVFrame*)
Q_DECLARE_METATYPE(AVFrame*)

class Decoder : public QThread {
  Q_OBJECT

 public:
  Decoder();
  ~Decoder() override;

  // Main thread: reads the resume second from "metas" (when pcont is on) and queues one
  // playback of item. media is only passed back through Started.
  void Start(WMedia* media, const MediaItem& item);
  // Main thread: the open course's folder, used by the next Start.
  void SetFolder(const QDir& folder);
  // Main thread: ends the playback in progress (stop flag and the audio thread's stop).
  void Stop();
  // Main thread: seeks to second when nothing is pending, the file is open and the
  // second is on disk; flags as for av_seek_frame on the video stream. Returns whether
  // the seek was requested.
  bool Jump(int second, int flags = 0);
  void Tempo(double factor);
  void Volume(double factor);
  void Resize(int width, int height);  // device pixels of the video area
  // Main thread, at exit: stops the playback and ends the thread.
  void Quit();

  // Seconds on disk, emitted through Downloading when grown; returns the largest value
  // reported so far. Decoder and downloader threads.
  int DlTimeEmit();
  // Time base of the painted frames' timestamps (valid while opened).
  double VideoTimeBase() const { return videoTb.load(); }

  Player* player;
  Downloader* downloader;

  // Written by the main thread (and stop by the audio thread), read by the decoder thread.
  std::atomic<double> tempo{1.0};
  std::atomic<double> volume{1.0};
  std::atomic<bool> stop{true};
  std::atomic<bool> rescale{false};
  std::atomic<bool> tempoChanged{false};
  std::atomic<bool> volumeChanged{false};
  std::atomic<bool> seekRequest{false};
  std::atomic<int> seekTarget{0};  // seconds
  std::atomic<int> seekFlags{0};
  std::atomic<int> targetWidth{0};
  std::atomic<int> targetHeight{0};
  // Written by the decoder thread, read by others.
  std::atomic<bool> seeked{false};
  std::atomic<bool> opened{false};
  std::atomic<int> duration{-1};      // seconds
  std::atomic<int> maxAvailable{-1};  // seconds
  std::atomic<int> lastSecond{-1};
  std::atomic<int> pending{0};        // START calls queued or running
  std::atomic<bool> quitting{false};  // set by Quit: STARTs still queued do nothing

 signals:
  void Started(WMedia* media, int width, int height);
  void Downloading(int seconds);
  void Loading(double fraction, QString text = QString());
  void Playing(int second, bool seeked = false);
  void Paint(AVFrame* frame);  // the receiver owns the frame
  void Error(int code, int sub = 0, QString text = QString());

 private:
  // What a playback needs, copied on the main thread by Start.
  struct Job {
    MediaItem item;
    QString adevice;
    QString asample;
  };

  void START(WMedia* media, int second, const Job& job);
  void Open(WMedia* media, int second, const Job& job);
  void Loop();
  void EndOfMedia();
  void Cleanup();
  void PreVid(AVStream* stream);
  void PreAud(AVStream* stream, const Job& job);
  void Command(const char* target, const char* cmd, const QString& arg, int code);
  // Waits, polling every 50 ms, until the audio queue is empty or the player stopped.
  void Drain();
  // Turns a failed library call into the EX a callback left behind, or into code/result.
  [[noreturn]] void Fail(int code, int result);
  // The file's last error, read under the downloader's mutex (the downloader writes it).
  int FileError();

  static int Read(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);
  static int Interrupt(void* opaque);

  // Decoder thread only, from here on.
  QDir folder;
  QFile file;  // shared with the downloader; every seek-and-read holds its mutex
  int headerVersion = 3;
  qint64 headerSize = 0;
  qint64 mediaSize = 0;
  qint64 readPosition = 0;  // inside the container, header excluded
  double frameCount = 0;    // video frames decoded since the start or the last seek
  bool aborted = false;     // a callback failed; abortEx holds why
  EX abortEx;
  int audioNum = 1, audioDen = 1;
  int videoNum = 1, videoDen = 1;
  int audioIndex = -1, videoIndex = -1;
  bool scaled = false;  // the video graph has "vscale" (vgpu was off when it was built)

  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* videoCodec = nullptr;
  AVCodecContext* audioCodec = nullptr;
  AVStream* audioStream = nullptr;
  AVStream* videoStream = nullptr;
  AVFilterGraph* audioGraph = nullptr;
  AVFilterGraph* videoGraph = nullptr;
  AVFilterContext* audioIn = nullptr;
  AVFilterContext* audioOut = nullptr;
  AVFilterContext* videoIn = nullptr;
  AVFilterContext* videoOut = nullptr;
  AVPacket* packet;
  AVFrame* videoFrame;
  AVFrame* audioFrame;

  // The audio stream's index (byte position, timestamp), copied when the stream is
  // prepared and left unchanged while opened, so the downloader thread can scan it.
  std::vector<std::pair<qint64, qint64>> index;
  std::atomic<qint64> expectedSize{0};  // media size + header size
  // Guards the index cursor and the growth of maxAvailable (DlTimeEmit on two threads).
  QMutex availMutex;
  int indexCursor = 0;
  std::atomic<double> videoTb{0.0};
};
