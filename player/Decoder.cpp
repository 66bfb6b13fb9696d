#include "player/Decoder.h"

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <cmath>

#include "app/Configs.h"
#include "app/Metas.h"
#include "player/Downloader.h"
#include "player/Fit.h"
#include "player/Graphs.h"
#include "player/Player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace {

constexpr const qint64* HZ = Fit::HZ;  // header size by version
constexpr int HighestVersion = 3;
constexpr int HeaderRead = 186;          // bytes read to learn the header
constexpr int HeaderMinimum = 184;       // fewer: the file is unusable (12, 99)
constexpr qint64 PartialPlayable = 185;  // a version-3 file larger than this plays at once
constexpr int IoBuffer = 0x20000;        // custom I/O buffer; reads wait when less is on disk
constexpr qint64 MiB = 1048576;
constexpr int PollMs = 50;  // every decoder-side wait
constexpr int DownloaderPollMs = 100;
constexpr int FeedFlags = AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_NO_CHECK_FORMAT;  // 9
constexpr int LowQueue = 4;       // fewer queued frames: drop video to let audio catch up
constexpr double SkipFrom = 1.5;  // tempo from which non-reference frames are not decoded

QString Number(double x) { return QString::number(x, 'g', 6); }

constexpr int MaxTextPacket = 65536;   // bytes; a longer subtitle packet is not text to show
constexpr qint64 UntimedCueMs = 5000;  // a subtitle packet without a duration shows this long

bool TextCodec(int id) {
  return id == AV_CODEC_ID_MOV_TEXT || id == AV_CODEC_ID_SUBRIP || id == AV_CODEC_ID_WEBVTT ||
         id == AV_CODEC_ID_TEXT;
}

// A stream's language tag as the two-letter code the course descriptions use, where known.
QString Language(const AVDictionary* metadata) {
  const AVDictionaryEntry* e = av_dict_get(metadata, "language", nullptr, 0);
  QString lang = e ? QString::fromUtf8(e->value).trimmed().toLower() : QString();
  static const char* const pairs[][2] = {
      {"eng", "en"}, {"fas", "fa"}, {"per", "fa"}, {"ara", "ar"}, {"kur", "ku"}, {"deu", "de"},
      {"ger", "de"}, {"fra", "fr"}, {"fre", "fr"}, {"spa", "es"}, {"tur", "tr"}, {"rus", "ru"},
      {"ita", "it"}, {"por", "pt"}, {"zho", "zh"}, {"chi", "zh"}, {"jpn", "ja"}, {"kor", "ko"},
      {"hin", "hi"}, {"urd", "ur"}, {"heb", "he"}, {"nld", "nl"}, {"dut", "nl"}};
  for (const auto& p : pairs)
    if (lang == QLatin1String(p[0])) return QString::fromLatin1(p[1]);
  return lang == QLatin1String("und") ? QString() : lang;
}

}  // namespace

Decoder::Decoder() {
  qRegisterMetaType<WMedia*>("WMedia*");
  qRegisterMetaType<AVFrame*>("AVFrame*");
  qRegisterMetaType<qint64>("qint64");
  packet = nullptr;
  videoFrame = audioFrame = nullptr;
  player = new Player(this);
  downloader = new Downloader(&file, [this] { DlTimeEmit(); });
  setObjectName(QStringLiteral("decoder"));  // the thread's name, for profilers
  moveToThread(this);
  start(QThread::TimeCriticalPriority);
  // The audio back end connects to its server on first use; do that now, on this thread,
  // so the first item does not wait for it.
  QMetaObject::invokeMethod(
      this, [] { QAudioDeviceInfo::availableDevices(QAudio::AudioOutput); }, Qt::QueuedConnection);
  // FFmpeg loads with its first call (player/FFmpeg.h): on this thread, once the window's
  // event loop runs, so that the window neither waits for it nor, for the libraries it
  // loads while it is built, for the loader behind it.
  QPointer<Decoder> self(this);
  QTimer::singleShot(0, qApp, [self] {
    if (self) self->Prepare();
  });
}

void Decoder::Prepare() {
  if (prepared) return;
  prepared = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        av_log_set_level(AV_LOG_QUIET);
        packet = av_packet_alloc();
        videoFrame = av_frame_alloc();
        audioFrame = av_frame_alloc();
      },
      Qt::QueuedConnection);
}

Decoder::~Decoder() {
  Quit();
  delete downloader;
  delete player;
  if (packet) av_packet_free(&packet);  // none when FFmpeg was never loaded
  if (videoFrame) av_frame_free(&videoFrame);
  if (audioFrame) av_frame_free(&audioFrame);
}

void Decoder::Quit() {
  // A START queued behind the running one would reset stop and play on, so the event
  // loop would never get to quit: it must find quitting set and do nothing.
  quitting = true;
  Stop();
  quit();
  wait();
}

void Decoder::SetFolder(const QDir& dir) {
  QMetaObject::invokeMethod(
      this, [this, dir] { folder = dir; }, Qt::QueuedConnection);
}

void Decoder::Start(WMedia* media, const MediaItem& item, bool resume) {
  Prepare();  // queued before START
  ++pending;
  int second = 0;
  if (CONFS->pcont || resume) {
    second = int(Metas::Position(item.id));
  }
  Job next;
  next.item = item;
  next.number = ++issued;
  next.adevice = CONFS->adevice;
  next.asample = CONFS->asample;
  next.vlow = CONFS->vlow;
  const int kind = surface;
  next.vgpu = kind < 0 ? CONFS->vgpu : kind != 0;
  next.amono = CONFS->amono != 0;
  next.vquality = CONFS->vquality;
  next.pcache = CONFS->pcache;
  next.aamp = CONFS->aamp;
  next.arate = CONFS->arate;
  QMetaObject::invokeMethod(
      this,
      [this, media, second, next] {
        if (!quitting && next.number > cancelled) START(media, second, next);
        --pending;
        emit Released();
      },
      Qt::QueuedConnection);
}

void Decoder::Surface(bool gpu) { surface = gpu ? 1 : 0; }

void Decoder::SetPath(const QString& path) { downloader->SetPath(path); }

void Decoder::Play(bool on) { player->Play(on); }

Decoder::Playback Decoder::State() const {
  Playback s;
  s.active = !stop;
  s.opened = opened;
  s.seeking = seekRequest;
  s.audio = player->Running();
  s.playing = player->Playing();
  s.second = lastSecond;
  s.clock = player->Clock();
  return s;
}

void Decoder::Present(AVFrame* frame) { emit Paint(frame); }

void Decoder::AudioFailed(int sub) {
  stop = true;
  player->Stop();
  emit Error(4, sub, QString());
}

void Decoder::Stop() {
  cancelled = issued.load();
  stop = true;
  player->Stop();
}

bool Decoder::Jump(int second, int flags) {
  if (seekRequest || !opened) return false;
  seekTarget = second;
  if (maxAvailable < second) return false;
  seekFlags = flags;
  seekRequest = true;
  player->Flush();
  return true;
}

void Decoder::Tempo(double factor) {
  tempo = factor;
  tempoChanged = true;
}

void Decoder::Volume(double factor) {
  volume = factor;
  volumeChanged = true;
}

void Decoder::Resize(int width, int height) {
  targetWidth = width;
  targetHeight = height;
  rescale = true;
}

void Decoder::Fail(int code, int result) {
  if (aborted) throw abortEx;
  if (truncated) throw EX(Downloader::Short);
  if (stop) throw EX(0);
  throw EX(code, result);
}

void Decoder::START(WMedia* media, int second, const Job& j) {
  job = j;
  try {
    Open(media, second);
    Loop();
  } catch (const EX& ex) {
    if (!stop) emit Error(ex.code, ex.sub, ex.text);
  }
  Cleanup();
}

void Decoder::Open(WMedia* media, int second) {
  seekRequest = false;
  seeked = false;
  // A Stop between Start and here cancelled this start already; one that comes after
  // this line sets the flag itself.
  stop = false;
  if (job.number <= cancelled) stop = true;
  readPosition = 0;
  frameCount = 0;
  primed = false;
  truncated = false;
  reached = 0;
  aborted = false;
  abortEx = EX();
  {
    QMutexLocker lock(&availMutex);
    indexCursor = 0;
    maxAvailable = -1;
  }
  lastSecond = -1;
  duration = -1;
  if (stop) throw EX(0);
  emit Playing(-1, false);

  const MediaItem& item = job.item;
  const bool low = job.vlow && item.size[1] != 0;
  const int variant = low ? 1 : 0;
  const QString name = item.Name(low);
  if (!file.Open(folder.filePath(name + QStringLiteral(".qorv")))) throw EX(11, file.Error());

  Downloader* dl = downloader;
  dl->Reset();
  const qint64 have = file.Size();
  int version = HighestVersion;
  int fault = 0;
  if (have > 0) {
    char first = 0;
    if (file.ReadAt(0, &first, 1, &fault) != 1) throw EX(12, fault ? fault : file.Error());
    version = quint8(first);
  }
  if (version > HighestVersion) throw EX(581);
  const qint64 needed = item.size[variant] + HZ[version];
  // Playable at once: a complete file, or a partial one past its header (version 3);
  // otherwise when the download has written its first bytes.
  bool ready = have >= needed;
  if (!ready) {
    dl->Start(name, needed, item.cdn[variant], version);
    ready = have > PartialPlayable && version == HighestVersion;
  }
  while (!ready && !dl->Ready()) {
    if (stop || dl->Error()) throw EX(dl->Error(), file.Error());
    emit Loading(0.0, dl->Status());
    QThread::msleep(PollMs);
  }

  QByteArray head(HeaderRead, Qt::Uninitialized);
  const qint64 got = file.ReadAt(0, head.data(), HeaderRead, &fault);
  if (got < 0) throw EX(12, fault);
  head.truncate(int(got));
  if (head.size() < HeaderMinimum) throw EX(12, 99);
  headerVersion = quint8(head[0]);
  if (headerVersion > HighestVersion) throw EX(581);
  headerSize = HZ[headerVersion];
  mediaSize = item.size[variant];
  expectedSize = mediaSize + headerSize;

  if (stop) throw EX(0);
  format = avformat_alloc_context();
  if (!format) throw EX(600);
  format->interrupt_callback.callback = &Decoder::Interrupt;
  format->interrupt_callback.opaque = this;
  auto* buffer = static_cast<unsigned char*>(av_malloc(IoBuffer));
  io = buffer
           ? avio_alloc_context(buffer, IoBuffer, 0, this, &Decoder::Read, nullptr, &Decoder::Seek)
           : nullptr;
  if (!io) {
    av_free(buffer);
    throw EX(601);
  }
  format->pb = io;
  int r = avformat_open_input(&format, nullptr, nullptr, nullptr);
  if (r < 0) Fail(602, r);
  r = avformat_find_stream_info(format, nullptr);
  if (r < 0) Fail(603, r);
  duration = format->duration > 0 ? int(format->duration / 1000000) : 0;

  texts.clear();
  QStringList langs, titles;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (stop) throw EX(0);
    AVStream* st = format->streams[i];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      PreAud(st);
    } else if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      PreVid(st);
    } else if (st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
      // Text streams are offered as caption tracks; bitmap ones are not even read.
      if (!TextCodec(st->codecpar->codec_id)) {
        st->discard = AVDISCARD_ALL;
        continue;
      }
      texts.emplace_back(int(i), int(st->codecpar->codec_id));
      langs << Language(st->metadata);
      const AVDictionaryEntry* title = av_dict_get(st->metadata, "title", nullptr, 0);
      titles << (title ? QString::fromUtf8(title->value) : QString());
    }
  }
  if (stop) throw EX(0);
  opened = true;

  emit Texts(media, langs, titles);

  emit Started(media, videoCodec ? videoCodec->width : 0, videoCodec ? videoCodec->height : 0);

  const int available = DlTimeEmit();
  if (second < available && duration - second > Decoder::ResumeMargin) {
    seekTarget = second;
    if (second != 0) seekRequest = true;
  }
}

void Decoder::Command(const char* target, const char* cmd, const QString& arg, int code) {
  AVFilterGraph* graph = target[0] == 'v' ? videoGraph : audioGraph;
  const int r =
      avfilter_graph_send_command(graph, target, cmd, arg.toLatin1().constData(), nullptr, 0, 0);
  if (r < 0) throw EX(code, r);
}

void Decoder::Drain() {
  while (player->Running() && player->Count() > 0) {
    if (stop) return;
    QThread::msleep(PollMs);
  }
}

void Decoder::SeekNow() {
  const qint64 target = seekTarget;
  // An interrupted read leaves the end and error flags set. The buffer itself is left
  // alone: the demuxer's seek may already have read at the new place (Matroska, MP3 and
  // Ogg resynchronise there), and flushing would drop those bytes.
  io->eof_reached = 0;
  io->error = 0;
  if (!videoCodec && audioStream) {
    qint64 ts = target * audioDen / std::max(audioNum, 1);
    if (audioStream->duration > 0) ts = std::min<qint64>(ts, audioStream->duration);
    av_seek_frame(format, audioIndex, std::max<qint64>(ts, 0), AVSEEK_FLAG_ANY);
  } else if (videoCodec) {
    qint64 ts = target * videoDen / std::max(videoNum, 1);
    if (videoStream->duration > 0) ts = std::min<qint64>(ts, videoStream->duration);
    av_seek_frame(format, videoIndex, std::max<qint64>(ts, 0), seekFlags);
    avcodec_flush_buffers(videoCodec);
    player->Flush();
    player->ForceVideo();
  }
  if (audioCodec) {
    avcodec_flush_buffers(audioCodec);
    // The tempo filter and the resampler hold audio of the old position: start afresh.
    AudioGraph();
  }
  frameCount = 0;
  primed = false;
  reached = 0;
  seekRequest = false;
  seeked = true;
}

void Decoder::Loop() {
  while (!stop) {
    if (seekRequest) SeekNow();

    // Each flag is taken with its clearing, so a change made while the previous one is
    // being sent is not lost. The scaler exists only when the graph was built for the
    // software surface. Both sizes go in with one reconfiguration of the scaler: the
    // height is set as an option, the width as the command that applies them.
    if (rescale.exchange(false) && videoCodec && scaled) {
      const int r = av_opt_set(videoScale, "h", QByteArray::number(targetHeight.load()).constData(),
                               AV_OPT_SEARCH_CHILDREN);
      if (r < 0) throw EX(703, r);
      Command("vscale", "w", QString::number(targetWidth), 702);
    }
    if (tempoChanged.exchange(false)) {
      Skip();
      if (tempoIn && audioGraph) {
        Rebase();
        Command("atempo", "tempo", Number(tempo), 704);
      } else if (audioGraph && tempo != 1.0)
        AudioGraph();
    }
    if (volumeChanged.exchange(false) && audioGraph)
      Command("avolume", "volume", Number((job.aamp + 1) * volume), 705);

    const int r = av_read_frame(format, packet);
    if (r < 0) {
      if (aborted && abortEx.code != 0) throw abortEx;
      if (stop) break;
      // Out of data short of the expected size: the container is incomplete unless its
      // packets reached (nearly) its duration.
      if (truncated && reached + 1.0 < duration) throw EX(Downloader::Short);
      if (r == AVERROR(EAGAIN)) continue;
      if (r != AVERROR_EOF) throw EX(706, r);
      EndOfMedia();
      continue;
    }
    if (packet->pts != AV_NOPTS_VALUE && packet->stream_index >= 0 &&
        unsigned(packet->stream_index) < format->nb_streams)
      reached =
          std::max(reached, packet->pts * av_q2d(format->streams[packet->stream_index]->time_base));
    Decode();
    av_packet_unref(packet);
  }
}

bool Decoder::Show() {
  const double c = frameCount;
  frameCount = c + 1;
  const double t = tempo.load();
  // With non-reference frames skipped by the decoder the count of decoded frames no
  // longer tells a frame's place: thin by its timestamp's frame number instead.
  const qint64 ts = videoFrame->best_effort_timestamp;
  const bool byTime = skipping && ts != AV_NOPTS_VALUE && frameRate > 0;
  const qint64 slot =
      byTime ? qint64(std::floor(double(ts) * videoNum / videoDen * frameRate / t)) : -1;
  if (c == 0 || player->Forced()) {
    lastSlot = slot;
    return true;
  }
  if (byTime) {
    if (slot == lastSlot) return false;
    lastSlot = slot;
  } else if (std::fmod(frameCount, t) >= 1.0) {
    return false;
  }
  // Video gives way to audio when the queue runs low, but not before it first filled:
  // at the start and after a seek it is low because nothing was decoded yet.
  const int queued = player->Count();
  if (queued >= LowQueue) primed = true;
  return !primed || queued >= LowQueue;
}

void Decoder::Skip() {
  // From 1.5x on most frames are thinned out anyway: the decoder skips the ones that no
  // other frame refers to instead of decoding them for nothing.
  skipping = videoCodec && tempo >= SkipFrom;
  if (videoCodec) videoCodec->skip_frame = skipping ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

void Decoder::Decode() {
  if (packet->flags & AV_PKT_FLAG_CORRUPT) return;
  if (audioStream && packet->stream_index == audioIndex) {
    if (avcodec_send_packet(audioCodec, packet) < 0 ||
        avcodec_receive_frame(audioCodec, audioFrame) < 0)
      return;
    const qint64 ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    const int second = ts == AV_NOPTS_VALUE ? lastSecond.load()
                                            : int(qint64(audioNum) * ts / std::max(audioDen, 1));
    if (second != lastSecond) {
      lastSecond = second;
      emit Playing(second, seeked);
      seeked = false;
    }
    const int fed = av_buffersrc_add_frame_flags(audioIn, audioFrame, FeedFlags);
    av_frame_unref(audioFrame);
    if (fed < 0) return;
    for (;;) {
      AVFrame* out = av_frame_alloc();
      if (!out || av_buffersink_get_frame(audioOut, out) < 0) {
        av_frame_free(&out);
        break;
      }
      if (tempoIn) Restamp(out);
      player->Push(out);
    }
  } else if (videoStream && packet->stream_index == videoIndex) {
    if (avcodec_send_packet(videoCodec, packet) < 0 ||
        avcodec_receive_frame(videoCodec, videoFrame) < 0)
      return;
    const bool show = Show();
    const int fed = show ? av_buffersrc_add_frame_flags(videoIn, videoFrame, FeedFlags) : 0;
    av_frame_unref(videoFrame);
    if (!show) return;
    if (fed < 0) {
      av_packet_unref(packet);
      throw EX(713, fed);
    }
    AVFrame* out = av_frame_alloc();
    if (out && av_buffersink_get_frame(videoOut, out) >= 0)
      player->Push(out);
    else
      av_frame_free(&out);
  } else {
    Subtitle();
  }
}

void Decoder::Subtitle() {
  for (size_t t = 0; t < texts.size(); ++t) {
    if (texts[t].first != packet->stream_index) continue;
    if (packet->pts == AV_NOPTS_VALUE || packet->size <= 0 || packet->size > MaxTextPacket) return;
    const AVRational tb = format->streams[packet->stream_index]->time_base;
    const qint64 start = av_rescale_q(packet->pts, tb, AVRational{1, 1000});
    const qint64 end = packet->duration > 0
                           ? av_rescale_q(packet->pts + packet->duration, tb, AVRational{1, 1000})
                           : start + UntimedCueMs;
    const char* data = reinterpret_cast<const char*>(packet->data);
    int size = packet->size;
    if (texts[t].second == AV_CODEC_ID_MOV_TEXT) {
      // A 16-bit big-endian text length, the text, then style boxes (not read).
      if (size < 2) return;
      const int length = (quint8(data[0]) << 8) | quint8(data[1]);
      data += 2;
      size = std::min(length, size - 2);
    }
    if (size > 0 && end > start) emit Cue(int(t), start, end, QString::fromUtf8(data, size));
    return;
  }
}

void Decoder::Restamp(AVFrame* f) {
  if (f->pts == AV_NOPTS_VALUE) return;
  const AVRational tb = av_buffersink_get_time_base(audioOut);
  const qint64 length = av_rescale_q(f->nb_samples, AVRational{1, std::max(f->sample_rate, 1)}, tb);
  if (!stamped) {
    // The filter stamps its first output with its first input's time.
    stampOut = stampMedia = f->pts;
    stamped = true;
  }
  const qint64 out = f->pts;
  f->pts = stampMedia + qint64(std::llround(double(out - stampOut) * stampTempo));
  outEnd = out + length;
  mediaEnd = f->pts + qint64(std::llround(double(length) * stampTempo));
}

void Decoder::Rebase() {
  if (stamped) {
    stampOut = outEnd;
    stampMedia = mediaEnd;
  }
  stampTempo = tempo;
}

void Decoder::EndOfMedia() {
  Drain();
  // A seek made while the last audio played wins over the end.
  if (seekRequest || stop) return;
  emit Playing(-2, false);
  if (!stop && player->Running()) player->Play(false);
  if (!seekRequest && opened && player->Running()) {
    seekTarget = 0;
    if (maxAvailable >= 0) {
      seekFlags = 0;
      seekRequest = true;
      player->Flush();
    }
  }
  // Without the audio thread nothing is presented: rather than decoding the file again
  // and again, wait for a seek or the stop.
  if (!player->Running())
    while (!stop && !seekRequest) QThread::msleep(PollMs);
}

void Decoder::Cleanup() {
  player->Stop();
  downloader->Stop();
  while (downloader->Running()) QThread::msleep(DownloaderPollMs);
  file.Close();
  opened = false;
  av_packet_unref(packet);
  av_frame_unref(videoFrame);
  av_frame_unref(audioFrame);
  audioStream = nullptr;
  videoStream = nullptr;
  audioIndex = videoIndex = -1;
  avcodec_free_context(&audioCodec);
  avfilter_graph_free(&audioGraph);
  avcodec_free_context(&videoCodec);
  avfilter_graph_free(&videoGraph);
  scaled = false;
  tempoIn = false;
  audioIn = audioOut = videoIn = videoOut = videoScale = nullptr;
  avformat_close_input(&format);
  if (io) {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  {
    QMutexLocker lock(&availMutex);
    index.clear();
  }
  videoTb = 0.0;
}

int Decoder::DlTimeEmit() {
  QMutexLocker lock(&availMutex);
  if (!opened) return maxAvailable;
  int t = duration;
  const qint64 have = file.Size();
  if (have < expectedSize) {
    t = duration;
    for (size_t i = size_t(std::max(indexCursor, 0)); i < index.size(); ++i) {
      if (index[i].first >= have) {
        indexCursor = int(i) - 1;
        t = i == 0 ? 0 : int(qint64(audioNum) * index[i - 1].second / std::max(audioDen, 1));
        break;
      }
    }
  }
  if (t > maxAvailable) {
    maxAvailable = t;
    emit Downloading(t);
  }
  return maxAvailable;
}

int Decoder::Interrupt(void* opaque) { return static_cast<Decoder*>(opaque)->stop ? 1 : 0; }

int Decoder::Read(void* opaque, uint8_t* buffer, int size) {
  auto* d = static_cast<Decoder*>(opaque);
  const Downloader* dl = d->downloader;
  const MediaFile& file = d->file;
  auto abort = [d](const EX& ex) {
    d->aborted = true;
    d->abortEx = ex;
    return AVERROR_EXIT;
  };
  if (d->stop) return abort(EX(0));
  // Waiting only makes sense while more is to come: not in a complete file, and not
  // after a download that ended short (then what is on disk is all there is).
  const auto more = [d, dl, &file] {
    return file.Size() < d->expectedSize && dl->Error() != Downloader::Short;
  };
  if (file.Size() - d->readPosition < IoBuffer && more()) {
    d->Drain();
    if (d->stop) return abort(EX(0));
    const qint64 base = file.Size();
    const qint64 need = std::max<qint64>(0, d->readPosition - base) + qint64(d->job.pcache) * MiB;
    const qint64 target = std::min(need, d->expectedSize - base);
    for (;;) {
      if (d->stop) return abort(EX(0));
      if (d->seekRequest || file.Size() - base >= target || !more()) {
        emit d->Loading(1.0, QString());
        if (d->seekRequest) return AVERROR(EAGAIN);
        break;
      }
      if (dl->Error()) return abort(EX(dl->Error(), file.Error()));
      emit d->Loading(double(file.Size() - base) / double(target), dl->Status());
      QThread::msleep(PollMs);
    }
  }
  int fault = 0;
  const qint64 got = d->file.ReadAt(d->headerSize + d->readPosition,
                                    reinterpret_cast<char*>(buffer), size, &fault);
  if (got < 0) return abort(EX(12, fault));
  d->readPosition += got;
  // Nothing more is to come, yet the file is shorter than expected: when the demuxer
  // needed these bytes the container is incomplete (Loop and Fail tell).
  if (got == 0 && d->headerSize + d->readPosition < d->expectedSize) d->truncated = true;
  return got == 0 ? AVERROR_EOF : int(got);
}

int64_t Decoder::Seek(void* opaque, int64_t offset, int whence) {
  auto* d = static_cast<Decoder*>(opaque);
  if (d->stop) {
    d->aborted = true;
    d->abortEx = EX(0);
    return AVERROR_EXIT;
  }
  if (whence & AVSEEK_SIZE) return d->mediaSize;
  d->readPosition = offset;
  return 0;
}

namespace {

// Creates a named filter instance in graph; EX(code) when the filter or memory is missing.
AVFilterContext* Make(AVFilterGraph* graph, const char* filter, const char* name, int code) {
  const AVFilter* f = avfilter_get_by_name(filter);
  AVFilterContext* c = f ? avfilter_graph_alloc_filter(graph, f, name) : nullptr;
  if (!c) throw EX(code);
  return c;
}

void Init(AVFilterContext* c, const QString& args, int code) {
  const int r = avfilter_init_str(c, args.isNull() ? nullptr : args.toLatin1().constData());
  if (r < 0) throw EX(code, r);
}

void Link(AVFilterContext* a, AVFilterContext* b, int code) {
  const int r = avfilter_link(a, 0, b, 0);
  if (r < 0) throw EX(code, r);
}

}  // namespace

void Decoder::PreVid(AVStream* stream) {
  // A later stream of the same kind replaces an earlier one.
  avcodec_free_context(&videoCodec);
  avfilter_graph_free(&videoGraph);
  videoScale = nullptr;
  videoStream = stream;
  videoIndex = stream->index;
  videoNum = stream->time_base.num;
  videoDen = stream->time_base.den;

  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) throw EX(610);
  videoCodec = avcodec_alloc_context3(codec);
  if (!videoCodec) throw EX(611);
  int r = avcodec_parameters_to_context(videoCodec, stream->codecpar);
  if (r < 0) throw EX(612, r);
  videoCodec->thread_count = 1;
  videoCodec->thread_type = FF_THREAD_FRAME;
  r = avcodec_open2(videoCodec, codec, nullptr);
  if (r < 0) throw EX(613, r);
  const AVRational fps = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
  frameRate = fps.den ? double(fps.num) / fps.den : 0.0;
  Skip();

  const bool gpu = job.vgpu;
  scaled = false;
  videoGraph = avfilter_graph_alloc();
  if (!videoGraph) throw EX(614);
  videoGraph->nb_threads = gpu ? 1 : Graphs::ScaleThreads();

  videoIn = Make(videoGraph, "buffer", "vin", 615);
  Init(videoIn,
       Graphs::VideoSourceArgs(videoCodec->width, videoCodec->height, videoCodec->pix_fmt,
                               videoCodec->sample_aspect_ratio.num,
                               videoCodec->sample_aspect_ratio.den, stream->time_base.num,
                               stream->time_base.den),
       616);
  videoOut = Make(videoGraph, "buffersink", "vout", 623);
  Init(videoOut, QString(), 624);

  if (gpu) {
    // The OpenGL surface draws 8-bit planar 4:2:0 only; anything else is converted.
    if (videoCodec->pix_fmt == AV_PIX_FMT_YUV420P || videoCodec->pix_fmt == AV_PIX_FMT_YUVJ420P) {
      Link(videoIn, videoOut, 631);
    } else {
      AVFilterContext* vformat = Make(videoGraph, "format", "vformat", 716);
      Init(vformat, QStringLiteral("pix_fmts=yuv420p"), 627);
      Link(videoIn, vformat, 631);
      Link(vformat, videoOut, 631);
    }
  } else {
    videoScale = Make(videoGraph, "scale", "vscale", 625);
    videoScale->thread_type = AVFILTER_THREAD_SLICE;
    Init(videoScale, Graphs::ScaleArgs(targetWidth, targetHeight, job.vquality), 626);
    AVFilterContext* vformat = Make(videoGraph, "format", "vformat", 716);
    Init(vformat, QStringLiteral("pix_fmts=") + Graphs::SoftwareFormat(videoCodec->pix_fmt), 627);
    Link(videoIn, videoScale, 628);
    Link(videoScale, vformat, 629);
    Link(vformat, videoOut, 630);
    scaled = true;
  }
  r = avfilter_graph_config(videoGraph, nullptr);
  if (r < 0) throw EX(632, r);
  const AVRational tb = av_buffersink_get_time_base(videoOut);
  videoTb = tb.den ? double(tb.num) / tb.den : 0.0;
}

void Decoder::PreAud(AVStream* stream) {
  avcodec_free_context(&audioCodec);
  avfilter_graph_free(&audioGraph);
  audioStream = stream;
  audioIndex = stream->index;
  audioNum = stream->time_base.num;
  audioDen = stream->time_base.den;
  {
    QMutexLocker lock(&availMutex);
    const int n = avformat_index_get_entries_count(stream);
    index.clear();
    index.reserve(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
      const AVIndexEntry* e = avformat_index_get_entry(stream, i);
      index.emplace_back(e->pos, e->timestamp);
    }
  }

  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) throw EX(640);
  audioCodec = avcodec_alloc_context3(codec);
  if (!audioCodec) throw EX(641);
  audioCodec->thread_count = 1;
  int r = avcodec_parameters_to_context(audioCodec, stream->codecpar);
  if (r < 0) throw EX(642, r);
  r = avcodec_open2(audioCodec, codec, nullptr);
  if (r < 0) throw EX(643, r);

  const QAudioDeviceInfo device = Graphs::OutputDevice(job.adevice);
  outFormat = Graphs::OutputFormat(device.preferredFormat(), audioCodec->ch_layout.nb_channels,
                                   job.arate, job.amono, job.asample, &outName);
  tempoIn = false;
  AudioGraph();

  const AVRational tb = av_buffersink_get_time_base(audioOut);
  if (player->Running()) player->Stop();  // an earlier audio stream of this file
  player->Begin(device, outFormat, tb.num, tb.den);
}

void Decoder::AudioGraph() {
  avfilter_graph_free(&audioGraph);
  audioIn = audioOut = nullptr;
  audioGraph = avfilter_graph_alloc();
  if (!audioGraph) throw EX(644);
  audioGraph->nb_threads = 1;

  audioIn = Make(audioGraph, "abuffer", "ain", 645);
  Init(audioIn,
       Graphs::AudioSourceArgs(audioCodec->sample_rate, audioCodec->sample_fmt,
                               Graphs::LayoutMask(audioCodec->ch_layout),
                               audioStream->time_base.num, audioStream->time_base.den),
       646);
  // At 1.0 the tempo filter would only copy (and delay) the audio; it comes in with the
  // first other tempo and then stays.
  const double t = tempo;
  tempoIn = tempoIn || t != 1.0;
  stamped = false;
  stampTempo = t;
  AVFilterContext* atempo = nullptr;
  if (tempoIn) {
    atempo = Make(audioGraph, "atempo", "atempo", 647);
    Init(atempo, QStringLiteral("tempo=%1").arg(t), 648);
  }
  AVFilterContext* avolume = Make(audioGraph, "volume", "avolume", 649);
  Init(avolume, QStringLiteral("volume=%1").arg((job.aamp + 1) * volume.load()), 650);
  AVFilterContext* aformat = Make(audioGraph, "aformat", "aformat", 651);
  Init(aformat, Graphs::AudioFormatArgs(outFormat, outName), 652);
  audioOut = Make(audioGraph, "abuffersink", "aout", 653);
  Init(audioOut, QString(), 654);
  if (atempo) {
    Link(audioIn, atempo, 655);
    Link(atempo, avolume, 656);
  } else {
    Link(audioIn, avolume, 655);
  }
  Link(avolume, aformat, 657);
  Link(aformat, audioOut, 658);
  const int r = avfilter_graph_config(audioGraph, nullptr);
  if (r < 0) throw EX(659, r);
  // The tempo filter stamps its output with output time, not media time.
  player->Sync(!tempoIn);
}
