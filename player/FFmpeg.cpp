/*
 * Gives the program its own definitions of the FFmpeg functions it calls, each passing its
 * arguments on to the function of the same name in a library opened at run time. A call such as
 * sws_scale enters its forwarder, which on its first run asks Symbol for the address; Symbol goes
 * through Load, and Load has Open run once for the whole process. The address stays in a static of
 * the forwarder, so later calls go straight through the pointer. Threads share the handles and the
 * failure text, which do not change after that one run.
 */
#include "player/FFmpeg.h"

#include <dlfcn.h>

#include <QtGlobal>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/version.h>
#include <libswscale/swscale.h>
}

namespace {

// The libraries by the names of the versions the program was compiled against, each after
// those it needs.
const char* const Files[] = {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                             "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
                             "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
                             "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                             "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
                             "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR)};

// Lets one thread run Open while others that arrive meanwhile wait for it to return. That run is
// ordered before their return from call_once, so reading handles and failure afterwards needs no
// lock, provided the reader went through Load first.
std::once_flag once;
// Written once under once, read after it.
std::vector<void*> handles;
// Null before the first attempt as well as after a success, so the value means something only once
// Load has passed call_once.
const char* failure = nullptr;  // the loader's message when a library could not be loaded

// Opens the libraries in the order of Files, so handles has the same order, and stops at the first
// that fails. It returns normally in that case too, which marks once as done: a failed load is not
// tried again in this process, and later calls of Load answer false. Handles opened before the
// failure stay in the list but go unused, as Symbol ends the program before it reaches them.
void Open() {
  for (const char* file : Files) {
    // RTLD_LAZY puts off binding a library's function references until they are first called,
    // which shortens the load. RTLD_LOCAL keeps the library's names out of the scope in which
    // libraries loaded later resolve theirs, so its functions are reached here through the handle.
    // The handles are not closed, because the forwarders keep raw addresses into the libraries,
    // which would then dangle.
    void* handle = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
      // dlerror describes the latest failure and clears it, so it has to be read before any
      // further dl call. After a failed dlopen it is not null, which lets Load use failure as its
      // flag.
      failure = dlerror();
      return;
    }
    handles.push_back(handle);
  }
}

}  // namespace

// The first call blocks until the libraries are open; later ones only check the flag. A caller
// that wants to handle a missing library itself has to ask here before it calls a forwarder,
// because there the same failure is fatal.
bool FFmpeg::Load() {
  std::call_once(once, Open);
  return failure == nullptr;
}

// Returns a non-null address or does not return, so the forwarders call through the result without
// a check. Each stores it in a function static, which the language initialises once even when
// threads race, so a name is looked up once and not at each call.
void* FFmpeg::Symbol(const char* name) {
  if (!Load()) qFatal("cannot load FFmpeg: %s", failure);
  // Tries the libraries in load order and takes the first match: sws_scale is missed in libavutil
  // and libswresample and found through the third handle, libswscale. dlsym on a handle searches
  // that library and those it depends on, not the program, so it yields the library's function and
  // not the forwarder of the same name.
  for (void* handle : handles)
    if (void* symbol = dlsym(handle, name)) return symbol;
  // Since names are looked up one by one, a function that is absent shows at its first call and
  // not in Load. qFatal does not return, so no return value follows.
  qFatal("FFmpeg has no %s", name);
}

// Each function the player calls, forwarded to the loaded library. The compiler checks every
// signature against FFmpeg's own declaration.
#define FORWARD(ret, name, params, args)                                             \
  extern "C" ret name params {                                                       \
    static const auto call = reinterpret_cast<ret(*) params>(FFmpeg::Symbol(#name)); \
    return call args;                                                                \
  }

// libavutil
FORWARD(void, av_log_set_level, (int level), (level))
FORWARD(AVDictionaryEntry*, av_dict_get,
        (const AVDictionary* m, const char* key, const AVDictionaryEntry* prev, int flags),
        (m, key, prev, flags))
FORWARD(int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
FORWARD(void*, av_malloc, (size_t size), (size))
FORWARD(void, av_free, (void* ptr), (ptr))
FORWARD(void, av_freep, (void* ptr), (ptr))
FORWARD(AVFrame*, av_frame_alloc, (void), ())
FORWARD(void, av_frame_free, (AVFrame * *frame), (frame))
FORWARD(int, av_frame_get_buffer, (AVFrame * frame, int align), (frame, align))
FORWARD(void, av_frame_unref, (AVFrame * frame), (frame))
FORWARD(const char*, av_get_sample_fmt_name, (enum AVSampleFormat format), (format))
FORWARD(void, av_channel_layout_default, (AVChannelLayout * layout, int channels),
        (layout, channels))
FORWARD(void, av_channel_layout_uninit, (AVChannelLayout * layout), (layout))
FORWARD(int, av_opt_set, (void* obj, const char* name, const char* val, int flags),
        (obj, name, val, flags))
FORWARD(AVFifo*, av_fifo_alloc2, (size_t elems, size_t size, unsigned int flags),
        (elems, size, flags))
FORWARD(size_t, av_fifo_can_read, (const AVFifo* f), (f))
FORWARD(size_t, av_fifo_can_write, (const AVFifo* f), (f))
FORWARD(void, av_fifo_freep2, (AVFifo * *f), (f))
FORWARD(int, av_fifo_read, (AVFifo * f, void* buf, size_t n), (f, buf, n))
FORWARD(void, av_fifo_reset2, (AVFifo * f), (f))
FORWARD(int, av_fifo_write, (AVFifo * f, const void* buf, size_t n), (f, buf, n))

// libavcodec
FORWARD(AVPacket*, av_packet_alloc, (void), ())
FORWARD(void, av_packet_free, (AVPacket * *packet), (packet))
FORWARD(void, av_packet_unref, (AVPacket * packet), (packet))
FORWARD(AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
FORWARD(const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
FORWARD(void, avcodec_flush_buffers, (AVCodecContext * context), (context))
FORWARD(void, avcodec_free_context, (AVCodecContext * *context), (context))
FORWARD(int, avcodec_open2,
        (AVCodecContext * context, const AVCodec* codec, AVDictionary** options),
        (context, codec, options))
FORWARD(int, avcodec_parameters_to_context,
        (AVCodecContext * context, const AVCodecParameters* parameters), (context, parameters))
FORWARD(int, avcodec_receive_frame, (AVCodecContext * context, AVFrame* frame), (context, frame))
FORWARD(int, avcodec_send_packet, (AVCodecContext * context, const AVPacket* packet),
        (context, packet))

// libavformat
FORWARD(AVFormatContext*, avformat_alloc_context, (void), ())
FORWARD(void, avformat_close_input, (AVFormatContext * *context), (context))
FORWARD(int, avformat_find_stream_info, (AVFormatContext * context, AVDictionary** options),
        (context, options))
FORWARD(int, avformat_index_get_entries_count, (const AVStream* stream), (stream))
FORWARD(const AVIndexEntry*, avformat_index_get_entry, (AVStream * stream, int index),
        (stream, index))
FORWARD(int, avformat_open_input,
        (AVFormatContext * *context, const char* url, const AVInputFormat* format,
         AVDictionary** options),
        (context, url, format, options))
FORWARD(int, av_read_frame, (AVFormatContext * context, AVPacket* packet), (context, packet))
FORWARD(int, av_seek_frame, (AVFormatContext * context, int stream, int64_t timestamp, int flags),
        (context, stream, timestamp, flags))
FORWARD(AVIOContext*, avio_alloc_context,
        (unsigned char* buffer, int size, int writable, void* opaque,
         int (*read)(void*, uint8_t*, int), int (*write)(void*, uint8_t*, int),
         int64_t (*seek)(void*, int64_t, int)),
        (buffer, size, writable, opaque, read, write, seek))
FORWARD(void, avio_context_free, (AVIOContext * *context), (context))

// libavfilter
FORWARD(int, av_buffersink_get_frame, (AVFilterContext * context, AVFrame* frame), (context, frame))
FORWARD(AVRational, av_buffersink_get_time_base, (const AVFilterContext* context), (context))
FORWARD(int, av_buffersrc_add_frame_flags, (AVFilterContext * context, AVFrame* frame, int flags),
        (context, frame, flags))
FORWARD(const AVFilter*, avfilter_get_by_name, (const char* name), (name))
FORWARD(AVFilterGraph*, avfilter_graph_alloc, (void), ())
FORWARD(AVFilterContext*, avfilter_graph_alloc_filter,
        (AVFilterGraph * graph, const AVFilter* filter, const char* name), (graph, filter, name))
FORWARD(int, avfilter_graph_config, (AVFilterGraph * graph, void* log), (graph, log))
FORWARD(void, avfilter_graph_free, (AVFilterGraph * *graph), (graph))
FORWARD(int, avfilter_graph_send_command,
        (AVFilterGraph * graph, const char* target, const char* command, const char* arg,
         char* answer, int size, int flags),
        (graph, target, command, arg, answer, size, flags))
FORWARD(int, avfilter_init_str, (AVFilterContext * context, const char* args), (context, args))
FORWARD(int, avfilter_link,
        (AVFilterContext * source, unsigned sourcePad, AVFilterContext* target, unsigned targetPad),
        (source, sourcePad, target, targetPad))

// libswscale
FORWARD(void, sws_freeContext, (struct SwsContext * context), (context))
FORWARD(struct SwsContext*, sws_getCachedContext,
        (struct SwsContext * context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW,
         int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
         SwsFilter* dstFilter, const double* param),
        (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
FORWARD(const int*, sws_getCoefficients, (int colorspace), (colorspace))
FORWARD(int, sws_scale,
        (struct SwsContext * context, const uint8_t* const source[], const int sourceStride[],
         int y, int height, uint8_t* const target[], const int targetStride[]),
        (context, source, sourceStride, y, height, target, targetStride))
FORWARD(int, sws_setColorspaceDetails,
        (struct SwsContext * context, const int inverse[4], int sourceRange, const int table[4],
         int targetRange, int brightness, int contrast, int saturation),
        (context, inverse, sourceRange, table, targetRange, brightness, contrast, saturation))
