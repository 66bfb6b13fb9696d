// The argument texts and output choices of the decoder's filter graphs (Decoder::PreVid,
// Decoder::PreAud). Pure functions, called on the decoder thread; the device list is
// Qt Multimedia's.
#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QString>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace Graphs {

// "bicubic", "bilinear" (quality 2) or "neighbor" (quality 3).
QString ScaleFlags(int quality);
// Arguments of "vscale".
QString ScaleArgs(int width, int height, int quality);
// The pixel format of the software graph's frames: a 4:2:0 video stays 4:2:0 (2.7 times
// smaller than RGB32 while queued; the surface converts the frame it shows), any other
// becomes RGB32 so that no chroma is lost.
QString SoftwareFormat(int pixFmt);
// Slice threads of the software video graph: 4, but never more than the cores.
int ScaleThreads();
// Arguments of "vin".
QString VideoSourceArgs(int width, int height, int pixFmt, int sarNum, int sarDen, int tbNum,
                        int tbDen);
// The channel-layout mask of a decoder's layout; a layout without a native order is
// taken as the default layout of its channel count (stereo 0x3, 5.1 0x3f).
quint64 LayoutMask(const AVChannelLayout& layout);
// Arguments of "ain".
QString AudioSourceArgs(int rate, int sampleFmt, quint64 mask, int tbNum, int tbDen);
// The output device: the system default, replaced by every device of realm "default"
// whose name equals name (the last match wins).
QAudioDeviceInfo OutputDevice(const QString& name);
// The output format from the device's preferred one and the settings; *libName receives
// the library's sample format name ("s16", "s32", "u8", "flt").
QAudioFormat OutputFormat(const QAudioFormat& preferred, int channels, int arate, bool mono,
                          const QString& asample, QString* libName);
// Arguments of "aformat".
QString AudioFormatArgs(const QAudioFormat& format, const QString& libName);

}  // namespace Graphs
