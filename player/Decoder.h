// The decoding thread: for each started item it opens the local media file (filled by the
// Downloader meanwhile), demultiplexes and decodes it with FFmpeg through custom read and
// seek callbacks, filters audio and video and pushes the frames to the audio thread
// (Player), which paces them. START runs on the decoder thread (own event loop); Start,
// Stop, Jump, Tempo, Volume, Resize, Play, SetPath and State are called on the main thread.
// It owns the three parts of the pipeline: the media file, the downloader that appends to
// it (which reports growth through a callback) and the audio thread (which hands painted
// frames and its failure back through PlayerSink); none of them sees another's fields.
#pragma once

#include <QAudioFormat>
#include <QDir>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <vector>

#include "player/EX.h"
#include "player/MediaFile.h"
#include "player/MediaItem.h"
#include "player/Player.h"

struct AVCodecContext;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;

class WMedia;
class Downloader;

Q_DECLARE_OPAQUE_POINTER(WMedia*)
Q_DECLARE_METATYPE(WMedia*)
Q_DECLARE_OPAQUE_POINTER(AVFrame*)
Q_DECLARE_METATYPE(AVFrame*)

class Decoder : public QThread, private PlayerSink {
  Q_OBJECT

 public:
  // What the window may know of the playback in progress (main thread).
  struct Playback {
    bool active = false;   // an item is being played: no Stop since its Start
    bool opened = false;   // its container is open
    bool seeking = false;  // a seek is requested and not yet made
    bool audio = false;    // the audio thread runs
    bool playing = false;  // the audio thread is not paused (also true once stopped)
    int second = -1;       // the last second of audio decoded, -1 before the first
    qint64 clock = -1;     // microseconds of media time heard; -1 when unknown
  };

  static constexpr int ResumeMargin = 30;  // seconds at the end where an item is not resumed

  Decoder();
  ~Decoder() override;

  // Main thread: reads the resume second from "metas" (when pcont is on, or resume is
  // set) and queues one playback of item. media is only passed back through Started.
  void Start(WMedia* media, const MediaItem& item, bool resume = false);
  // Main thread: the open course's folder, used by the next Start.
  void SetFolder(const QDir& folder);
  // Main thread: the open course's content path on the server, "LID/ACCESS/CID/".
  void SetPath(const QString& path);
  // Pause (false) or resume (true) the audio thread; also wakes it when it plays.
  void Play(bool on);
  Playback State() const;
  // Main thread: ends the playback in progress (stop flag and the audio thread's stop).
  void Stop();
  // Main thread: seeks to second when nothing is pending, the file is open and the
  // second is on disk; flags as for av_seek_frame on the video stream. Returns whether
  // the seek was requested.
  bool Jump(int second, int flags = 0);
  void Tempo(double factor);
  void Volume(double factor);
  void Resize(int width, int height);  // device pixels of the video area
  // Main thread: the kind of surface the frames go to (true: the OpenGL one). The video
  // graph of every later item makes frames for it: decoded 4:2:0 planes, or RGB32 scaled
  // to the video area. Until it is called the graph follows vgpu as read by Start.
  void Surface(bool gpu);
  // Main thread, at exit: stops the playback and ends the thread.
  void Quit();

  // Time base of the painted frames' timestamps (valid while opened). Any thread.
  double VideoTimeBase() const override { return videoTb.load(); }

  // Owned; outside the pipeline only for reading (tests and benchmarks).
  const Player* Audio() const { return player; }
  const Downloader* Loader() const { return downloader; }

  // Written by the main thread (and stop by AudioFailed), read by the decoder thread.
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
  // Start numbers: Start issues the next one; Stop cancels every one issued so far, so a
  // START still queued behind a busy loop does nothing when it finally runs.
  std::atomic<quint64> issued{0};
  std::atomic<quint64> cancelled{0};
  std::atomic<int> surface{-1};  // -1: follow vgpu; else whether frames go to OpenGL

 signals:
  void Started(WMedia* media, int width, int height);
  void Downloading(int seconds);
  void Loading(double fraction, QString text = QString());
  void Playing(int second, bool seeked = false);
  void Paint(AVFrame* frame);  // the receiver owns the frame
  void Error(int code, int sub = 0, QString text = QString());
  // The item's text subtitle streams (mov_text, SubRip, WebVTT), emitted before Started
  // (media as given to Start): language codes (two letters where known, empty when not
  // given) and titles, one each.
  void Texts(WMedia* media, QStringList langs, QStringList titles);
  // A packet of text subtitle stream `track` (its place in Texts): milliseconds of media
  // time and the cue's text as the stream carries it (tags and entities unresolved).
  void Cue(int track, qint64 start, qint64 end, QString text);
  // After each start queued by Start, played or cancelled: the item's file is closed
  // and its download ended (or was never begun).
  void Released();

 private:
  // Queues the first FFmpeg calls (the log level, the packet and frames) to this thread,
  // once; they load FFmpeg. Main thread.
  void Prepare();
  // Seconds on disk, emitted through Downloading when grown; returns the largest value
  // reported so far. Decoder thread, and the downloader thread through its callback.
  int DlTimeEmit();
  // PlayerSink, on the audio thread: Paint, and an error 4 that ends the playback.
  void Present(AVFrame* frame) override;
  void AudioFailed(int sub) override;
  // What a playback needs, copied on the main thread by Start: the settings pane may
  // change the configuration while the decoder thread plays.
  struct Job {
    MediaItem item;
    quint64 number = 0;  // start number
    QString adevice;
    QString asample;
    bool vlow = false;
    bool vgpu = false;  // frames for the OpenGL surface
    bool amono = false;
    int vquality = 1;
    int pcache = 2;  // MiB
    int aamp = 0;
    int arate = 0;
  };

  void START(WMedia* media, int second, const Job& job);
  void Open(WMedia* media, int second);
  void Loop();
  void SeekNow();
  void Decode();  // the packet just read
  bool Show();    // whether the video frame just decoded is presented
  void Skip();    // sets the video decoder's frame skipping for the tempo
  void EndOfMedia();
  void Subtitle();  // the packet just read, of a text subtitle stream
  // Audio frames out of the tempo filter carry output time; Restamp puts them back in
  // media time, so that the audio clock tells the media time heard at every tempo.
  void Restamp(AVFrame* frame);
  void Rebase();  // the tempo changes: what went out so far stays at the old tempo
  void Cleanup();
  void PreVid(AVStream* stream);
  void PreAud(AVStream* stream);
  // (Re)builds the audio graph for the chosen output format; the tempo filter is left
  // out while the tempo is 1.0 and put in by the first change.
  void AudioGraph();
  void Command(const char* target, const char* cmd, const QString& arg, int code);
  // Waits, polling every 50 ms, until the audio queue is empty or the player stopped.
  void Drain();
  // Turns a failed library call into the EX a callback left behind, or into code/result.
  [[noreturn]] void Fail(int code, int result);

  static int Read(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);
  static int Interrupt(void* opaque);

  // Shared with the downloader, which appends while this thread reads; it locks inside.
  MediaFile file;
  Player* player;          // owned
  Downloader* downloader;  // owned

  // Decoder thread only, from here on.
  Job job;  // the playback in progress
  QDir folder;
  int headerVersion = 3;
  qint64 headerSize = 0;
  qint64 mediaSize = 0;
  qint64 readPosition = 0;  // inside the container, header excluded
  double frameCount = 0;    // video frames decoded since the start or the last seek
  bool aborted = false;     // a callback failed; abortEx holds why
  bool truncated = false;   // a read found the end of a download that ended short
  double reached = 0;       // seconds: the latest packet timestamp read since start or seek
  EX abortEx;
  int audioNum = 1, audioDen = 1;
  int videoNum = 1, videoDen = 1;
  int audioIndex = -1, videoIndex = -1;
  bool scaled = false;    // the video graph has "vscale" (vgpu was off when it was built)
  bool primed = false;    // the queue has filled since the start or the last seek
  bool skipping = false;  // non-reference frames are skipped (high tempo)
  double frameRate = 0;   // of the video stream, frames per second
  qint64 lastSlot = -1;   // frame number / tempo of the last frame shown, when skipping
  bool tempoIn = false;   // the audio graph has "atempo"
  // Restamping under the tempo filter: output and media timestamps (audio sink's time
  // base) from which the tempo stampTempo holds, and where the last frame out ended.
  qint64 stampOut = 0, stampMedia = 0, outEnd = 0, mediaEnd = 0;
  bool stamped = false;  // stampOut and stampMedia are set
  double stampTempo = 1.0;
  // Text subtitle streams: stream index and codec of each track announced through Texts.
  std::vector<std::pair<int, int>> texts;
  QAudioFormat outFormat;  // of the audio graph's sink and the output device
  QString outName;         // the library's name of its sample format
  AVFilterContext* videoScale = nullptr;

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
  bool prepared = false;  // main thread: the first FFmpeg calls are queued (Prepare)

  // The audio stream's index (byte position, timestamp), copied when the stream is
  // prepared and left unchanged while opened, so the downloader thread can scan it.
  std::vector<std::pair<qint64, qint64>> index;
  std::atomic<qint64> expectedSize{0};  // media size + header size
  // Guards the index cursor and the growth of maxAvailable (DlTimeEmit on two threads).
  QMutex availMutex;
  int indexCursor = 0;
  std::atomic<double> videoTb{0.0};
};
