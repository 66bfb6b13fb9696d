/*
 * Turns stream properties and playback settings into the option strings that FFmpeg's filters
 * parse, and picks the audio device and PCM format. On the audio side, LayoutMask supplies the
 * mask that AudioSourceArgs writes, and OutputFormat supplies a Qt format and a sample format name
 * that must go to AudioFormatArgs together, so that both describe the same samples. No state is
 * kept between calls.
 */
#include "player/Graphs.h"

#include <QThread>
#include <algorithm>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

namespace Graphs {

QString ScaleFlags(int quality) {
  if (quality == 2) return QStringLiteral("bilinear");
  if (quality == 3) return QStringLiteral("neighbor");
  return QStringLiteral("bicubic");
}

QString ScaleArgs(int width, int height, int quality) {
  // "decrease" shrinks one side as needed to keep the picture's shape: 1920x1080 video in an
  // 800x800 box comes out as 800x450.
  return QStringLiteral("w=%1:h=%2:force_original_aspect_ratio=decrease:flags=%3")
      .arg(width)
      .arg(height)
      .arg(ScaleFlags(quality));
}

// Only the two 8-bit planar 4:2:0 formats keep their layout; a 10-bit 4:2:0 video also becomes
// rgb32.
QString SoftwareFormat(int pixFmt) {
  if (pixFmt == AV_PIX_FMT_YUVJ420P) return QStringLiteral("yuvj420p");
  if (pixFmt == AV_PIX_FMT_YUV420P) return QStringLiteral("yuv420p");
  return QStringLiteral("rgb32");
}

int ScaleThreads() { return std::clamp(QThread::idealThreadCount(), 1, 4); }

QString VideoSourceArgs(int width, int height, int pixFmt, int sarNum, int sarDen, int tbNum,
                        int tbDen) {
  return QStringLiteral("width=%1:height=%2:pix_fmt=%3:sar=%4/%5:time_base=%6/%7")
      .arg(width)
      .arg(height)
      .arg(pixFmt)
      .arg(sarNum)
      .arg(sarDen)
      .arg(tbNum)
      .arg(tbDen);
}

quint64 LayoutMask(const AVChannelLayout& layout) {
  if (layout.order == AV_CHANNEL_ORDER_NATIVE) return layout.u.mask;
  AVChannelLayout def;
  av_channel_layout_default(&def, layout.nb_channels);
  // For a channel count without a native default layout, def has no mask to read, and the result
  // is 0.
  const quint64 mask = def.order == AV_CHANNEL_ORDER_NATIVE ? def.u.mask : 0;
  av_channel_layout_uninit(&def);
  return mask;
}

QString AudioSourceArgs(int rate, int sampleFmt, quint64 mask, int tbNum, int tbDen) {
  const char* fmt = av_get_sample_fmt_name(AVSampleFormat(sampleFmt));
  return QStringLiteral("sample_rate=%1:sample_fmt=%2:channel_layout=0x%3:time_base=%4/%5")
      .arg(rate)
      .arg(QString::fromLatin1(fmt ? fmt : ""))
      .arg(mask, 0, 16)
      .arg(tbNum)
      .arg(tbDen);
}

QAudioDeviceInfo OutputDevice(const QString& name) {
  // Remains the result when no listed device matches, for example after the chosen one was
  // unplugged.
  QAudioDeviceInfo chosen = QAudioDeviceInfo::defaultOutputDevice();
  const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
  for (const QAudioDeviceInfo& d : devices)
    if (d.realm() == QLatin1String("default") && d.deviceName() == name) chosen = d;
  return chosen;
}

QAudioFormat OutputFormat(const QAudioFormat& preferred, int channels, int arate, bool mono,
                          const QString& asample, QString* libName) {
  QAudioFormat f = preferred;
  f.setCodec(QStringLiteral("audio/pcm"));
  f.setChannelCount(mono ? 1 : channels);
  if (arate != 0) f.setSampleRate(arate);
  if (asample == QLatin1String("Int16")) {
    f.setSampleType(QAudioFormat::SignedInt);
    f.setSampleSize(16);
  } else if (asample == QLatin1String("Int32")) {
    f.setSampleType(QAudioFormat::SignedInt);
    f.setSampleSize(32);
  } else if (asample == QLatin1String("Float")) {
    f.setSampleType(QAudioFormat::Float);
  } else if (asample == QLatin1String("UInt8")) {
    f.setSampleType(QAudioFormat::UnSignedInt);
  }

  QString name;
  // Makes size and type agree with a format the library has: a preferred 24-bit signed format
  // becomes 16-bit "s16", and so does an unknown type. The names are the packed ones, since
  // QAudioFormat describes interleaved samples.
  switch (f.sampleType()) {
    case QAudioFormat::SignedInt:
      if (f.sampleSize() != 32) f.setSampleSize(16);
      name = f.sampleSize() == 32 ? QStringLiteral("s32") : QStringLiteral("s16");
      break;
    case QAudioFormat::UnSignedInt:
      f.setSampleSize(8);
      name = QStringLiteral("u8");
      break;
    case QAudioFormat::Float:
      f.setSampleSize(32);
      name = QStringLiteral("flt");
      break;
    default:
      f.setSampleType(QAudioFormat::SignedInt);
      f.setSampleSize(16);
      name = QStringLiteral("s16");
      break;
  }
  if (libName) *libName = name;
  return f;
}

QString AudioFormatArgs(const QAudioFormat& format, const QString& libName) {
  // The c suffix marks a channel count: 2 channels are written as 2c, the default stereo layout,
  // where a bare number could be read as a mask.
  return QStringLiteral("sample_rates=%1:sample_fmts=%2:channel_layouts=%3c")
      .arg(format.sampleRate())
      .arg(libName)
      .arg(format.channelCount());
}

}  // namespace Graphs
