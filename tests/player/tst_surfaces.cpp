// The video surfaces on real widgets: frames with padded lines (line size larger than the
// picture's width) are painted without skew, colours come out right, a frame one pixel
// off the surface's size is drawn 1:1, and a surface shows the frames of an item played
// after vgpu changed. The OpenGL surface needs a display with GLX.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QSqlDatabase>
#include <QTest>
#include <memory>
#include <vector>

#include "app/Configs.h"
#include "player/MVideoC.h"
#include "player/MVideoG.h"
#include "tests/harness/TestEnv.h"
#include "tests/player/Rig.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int W = 64, H = 32;

// Column x's luma: a ramp that differs from column to column.
int Luma(int x, int y) { return 40 + (x * 3 + y * 2) % 180; }
// Chroma of the coloured frames, by quadrant: U left/right, V top/bottom.
int ChromaU(int x) { return x < W / 2 ? 80 : 176; }
int ChromaV(int y) { return y < H / 2 ? 96 : 160; }

// A frame whose lines are padded with bytes that would show if rows were read skewed.
// Planar frames have neutral chroma, or the quadrants above when coloured.
AVFrame* Frame(AVPixelFormat format, int pad, bool coloured = false, int w = W, int h = H) {
  AVFrame* f = av_frame_alloc();
  f->width = w;
  f->height = h;
  f->format = format;
  const int planes = format == AV_PIX_FMT_RGB32 ? 1 : 3;
  for (int i = 0; i < planes; ++i) {
    const int bytes = format == AV_PIX_FMT_RGB32 ? w * 4 : (i ? w / 2 : w);
    const int rows = i ? h / 2 : h;
    f->linesize[i] = bytes + pad;
    f->buf[i] = av_buffer_alloc(size_t(f->linesize[i]) * rows);
    f->data[i] = f->buf[i]->data;
    memset(f->data[i], 0xff, size_t(f->linesize[i]) * rows);  // padding stays white
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (format == AV_PIX_FMT_RGB32) {
        auto* p = reinterpret_cast<quint32*>(f->data[0] + y * f->linesize[0]) + x;
        *p = qRgb(Luma(x, y), (x * 7) & 0xff, (y * 5) & 0xff);
      } else {
        f->data[0][y * f->linesize[0] + x] = uint8_t(Luma(x, y));
      }
    }
  if (planes == 3)
    for (int i = 1; i < 3; ++i)
      for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
          f->data[i][y * f->linesize[i] + x] = uint8_t(!coloured ? 128
                                                       : i == 1  ? ChromaU(2 * x)
                                                                 : ChromaV(2 * y));
  return f;
}

// What the OpenGL surface's shader makes of (Y, U, V), 0..255.
QRgb Shader(int y, int u, int v) {
  const double Y = y / 255.0 - 0.07, U = u / 255.0 - 0.5, V = v / 255.0 - 0.5;
  const auto c = [](double x) { return int(qBound(0.0, x, 1.0) * 255.0 + 0.5); };
  return qRgb(c(1.2 * Y + 1.6 * V), c(1.2 * Y - 0.4 * U - 0.8 * V), c(1.2 * Y + 2.0 * U));
}

int Distance(QRgb a, QRgb b) {
  return qMax(qAbs(qRed(a) - qRed(b)),
              qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

// The first picture of a clip at or after a time (seconds), converted to RGB32 at its own
// size.
QImage FirstPicture(const QString& path, double seconds = 0) {
  QImage image;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.toLocal8Bit().constData(), nullptr, nullptr) < 0) return image;
  avformat_find_stream_info(fmt, nullptr);
  const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* codec =
      index >= 0 ? avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id) : nullptr;
  AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  if (ctx && avcodec_parameters_to_context(ctx, fmt->streams[index]->codecpar) >= 0 &&
      avcodec_open2(ctx, codec, nullptr) >= 0) {
    bool done = false;
    while (!done && av_read_frame(fmt, packet) >= 0) {
      if (packet->stream_index == index && avcodec_send_packet(ctx, packet) >= 0)
        while (!done && avcodec_receive_frame(ctx, frame) >= 0)
          done = frame->best_effort_timestamp * av_q2d(fmt->streams[index]->time_base) >=
                 seconds - 0.001;
      av_packet_unref(packet);
    }
    if (done) {
      image = QImage(frame->width, frame->height, QImage::Format_RGB32);
      SwsContext* sws =
          sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                         frame->height, AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr);
      uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
      const int lines[4] = {int(image.bytesPerLine()), 0, 0, 0};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, lines);
      sws_freeContext(sws);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  avformat_close_input(&fmt);
  return image;
}

// Mean of the largest channel difference over all pixels of two images of one size.
double MeanDistance(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 255;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) sum += Distance(a.pixel(x, y), b.pixel(x, y));
  return sum / (a.width() * a.height());
}

bool Gl() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// What a software surface of W x H shows for frame (taken over; null: no frame).
QImage SoftwareShot(AVFrame* frame) {
  QWidget parent;
  parent.resize(W, H);
  MVideoC surface(&parent);
  surface.Size(QPoint(0, 0), QSize(W, H));
  surface.Show(W, H);
  parent.show();
  if (!QTest::qWaitForWindowExposed(&parent)) {
    av_frame_free(&frame);
    return QImage();
  }
  surface.Paint(frame);
  return surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class TstSurfaces : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    delete CONFS;
    CONFS = new Configs;
  }

  void software_data() {
    QTest::addColumn<int>("pad");
    QTest::newRow("tight") << 0;
    QTest::newRow("padded") << 64;
    QTest::newRow("odd padding") << 12;
  }
  void software() {
    QFETCH(int, pad);
    const QImage shot = SoftwareShot(Frame(AV_PIX_FMT_RGB32, pad));
    QCOMPARE(shot.size(), QSize(W, H));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        QCOMPARE(shot.pixel(x, y), qRgb(Luma(x, y), (x * 7) & 0xff, (y * 5) & 0xff));
    // No frame: black.
    const QImage black = SoftwareShot(nullptr);
    QCOMPARE(QColor(black.pixel(W / 2, H / 2)), QColor(Qt::black));
  }

  void opengl_data() {
    QTest::addColumn<int>("pad");
    QTest::addColumn<bool>("coloured");
    QTest::newRow("tight") << 0 << true;
    QTest::newRow("padded") << 64 << true;
    QTest::newRow("odd padding") << 12 << true;
    QTest::newRow("grey") << 0 << false;
  }
  // Each pixel is the shader's conversion of its Y and its quadrant's U and V: swapped
  // chroma planes or another matrix show in R, G and B.
  void opengl() {
    if (!Gl()) TOVIMAR_SKIP("the OpenGL surface is checked on an X display (Xvfb with GLX)");
    QFETCH(int, pad);
    QFETCH(bool, coloured);
    CONFS->vgpu = true;
    QWidget parent;
    parent.resize(W, H);
    MVideo* made = MVideo::Make(&parent);
    auto* surface = dynamic_cast<MVideoG*>(made);
    QVERIFY(surface);
    surface->Size(QPoint(0, 0), QSize(W, H));
    surface->Show(W, H);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    surface->Paint(Frame(AV_PIX_FMT_YUV420P, pad, coloured));
    const QImage shot = surface->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), QSize(W, H));
    int worst = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Chroma is sampled between texels near the quadrant borders: skip those.
        if (coloured && (qAbs(x - W / 2) < 3 || qAbs(y - H / 2) < 3)) continue;
        const int u = coloured ? ChromaU(x) : 128, v = coloured ? ChromaV(y) : 128;
        worst = qMax(worst, Distance(shot.pixel(x, y), Shader(Luma(x, y), u, v)));
      }
    QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
    delete made;
  }

  // Frames of one size replace the textures' contents; a frame of another size gets new
  // storage. A change of the window's flags makes a new context: the surface draws on,
  // with one shader program.
  void openglFramesAndContexts() {
    if (!Gl()) TOVIMAR_SKIP("the OpenGL surface is checked on an X display (Xvfb with GLX)");
    CONFS->vgpu = true;
    QWidget parent;
    parent.resize(W, H);
    std::unique_ptr<MVideo> made(MVideo::Make(&parent));
    auto* surface = dynamic_cast<MVideoG*>(made.get());
    QVERIFY(surface);
    surface->Size(QPoint(0, 0), QSize(W, H));
    surface->Show(W, H);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    const auto check = [&](bool coloured) {
      const QImage shot = surface->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
      int worst = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          if (qAbs(x - W / 2) >= 3 && qAbs(y - H / 2) >= 3)
            worst = qMax(worst,
                         Distance(shot.pixel(x, y), Shader(Luma(x, y), coloured ? ChromaU(x) : 128,
                                                           coloured ? ChromaV(y) : 128)));
      return worst;
    };
    surface->Paint(Frame(AV_PIX_FMT_YUV420P, 0, false));
    QVERIFY(check(false) <= 3);
    surface->Paint(Frame(AV_PIX_FMT_YUV420P, 8, true));
    QVERIFY(check(true) <= 3);
    // A smaller frame is stretched over the surface: its centre pixel keeps its colour.
    surface->Paint(Frame(AV_PIX_FMT_YUV420P, 0, true, W / 2, H / 2));
    const QImage small = surface->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QVERIFY(Distance(small.pixel(W / 4, H / 4),
                     Shader(Luma(W / 8, H / 8), ChromaU(0), ChromaV(0))) <= 12);

    parent.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    surface->Paint(Frame(AV_PIX_FMT_YUV420P, 0, true));
    QVERIFY(check(true) <= 3);
    QCOMPARE(surface->findChildren<QOpenGLShaderProgram*>().size(), 1);
  }

  // A frame that is a pixel or two off the surface's size is drawn 1:1 (no smoothing
  // pass), the uncovered edge black.
  void softwareOneToOne() {
    const QImage shot = SoftwareShot(Frame(AV_PIX_FMT_RGB32, 0, false, W - 1, H - 1));
    QCOMPARE(shot.size(), QSize(W, H));
    for (int y = 0; y < H - 1; ++y)
      for (int x = 0; x < W - 1; ++x)
        QCOMPARE(shot.pixel(x, y), qRgb(Luma(x, y), (x * 7) & 0xff, (y * 5) & 0xff));
    QCOMPARE(QColor(shot.pixel(W - 1, H / 2)), QColor(Qt::black));
    QCOMPARE(QColor(shot.pixel(W / 2, H - 1)), QColor(Qt::black));
  }

  // 4:2:0 frames of every width modulo 16 converted at their own size (the converter's
  // fast path) and stretched: the converter writes whole blocks of pixels past a line's
  // end, which must stay inside the picture's buffer (the allocations after each picture
  // check the heap).
  void softwareOddWidths_data() {
    QTest::addColumn<bool>("stretched");
    QTest::newRow("own size") << false;
    QTest::newRow("stretched") << true;
  }
  void softwareOddWidths() {
    QFETCH(bool, stretched);
    QWidget parent;
    parent.resize(1200, 700);
    MVideoC surface(&parent);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    std::vector<std::unique_ptr<char[]>> churn;
    for (int w = 1000; w < 1016; ++w) {
      const int h = 562 + w % 3;
      surface.Size(QPoint(0, 0), QSize(w, h));
      surface.Show(w, h);
      const int fw = stretched ? 160 : w, fh = stretched ? 120 : h;
      surface.Paint(Frame(AV_PIX_FMT_YUV420P, 0, false, fw, fh));
      const QImage shot = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
      QCOMPARE(shot.size(), QSize(w, h));
      // An eighth across and down: the frame's pixel there, grey (neutral chroma).
      const int want = qBound(0, int((Luma(fw / 8, fh / 8) - 16) * 255.0 / 219.0 + 0.5), 255);
      const int off = Distance(shot.pixel(w / 8, h / 8), qRgb(want, want, want));
      QVERIFY2(off <= 24, qPrintable(QString::number(off)));
      for (int i = 0; i < 64; ++i) churn.emplace_back(new char[size_t(64 * (i + 1))]);
      churn.erase(churn.begin(), churn.begin() + 48);
    }
  }

  void softwareFourTwoZero_data() {
    QTest::addColumn<int>("space");  // AVColorSpace of the frame
    QTest::addColumn<bool>("full");  // full range
    QTest::addColumn<int>("less");   // pixels the frame is smaller than the surface
    QTest::newRow("untagged, surface size") << int(AVCOL_SPC_UNSPECIFIED) << false << 0;
    QTest::newRow("BT.601, a pixel smaller") << int(AVCOL_SPC_SMPTE170M) << false << 2;
    QTest::newRow("BT.709") << int(AVCOL_SPC_BT709) << false << 0;
    QTest::newRow("full range") << int(AVCOL_SPC_UNSPECIFIED) << true << 0;
  }
  // The software graph hands 4:2:0 video over as 4:2:0: the surface converts it with the
  // frame's own matrix and range, 1:1 when the size is near its own.
  void softwareFourTwoZero() {
    QFETCH(int, space);
    QFETCH(bool, full);
    QFETCH(int, less);
    AVFrame* f =
        Frame(full ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P, 8, true, W - less, H - less);
    f->colorspace = AVColorSpace(space);
    f->color_range = full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    const QImage shot = SoftwareShot(f);
    QCOMPARE(shot.size(), QSize(W, H));
    // Red from V, blue from U, green from both, by the matrix's constants.
    const bool hd = space == AVCOL_SPC_BT709;
    const double kr = hd ? 1.793 : 1.596, kgu = hd ? 0.213 : 0.392, kgv = hd ? 0.533 : 0.813,
                 kb = hd ? 2.112 : 2.017, ky = full ? 1.0 : 255.0 / 219.0, y0 = full ? 0 : 16;
    const double kc = full ? 224.0 / 255.0 : 1.0;  // chroma span by range
    const auto c = [](double x) { return qBound(0, int(x + 0.5), 255); };
    int worst = 0;
    const int off = less / 2;  // the frame is centred
    for (int y = 2; y < H - less - 2; ++y)
      for (int x = 2; x < W - less - 2; ++x) {
        if (qAbs(x - (W - less) / 2) < 3 || qAbs(y - (H - less) / 2) < 3) continue;
        const double Y = (Luma(x, y) - y0) * ky, U = (ChromaU(x) - 128) * kc,
                     V = (ChromaV(y) - 128) * kc;
        const QRgb want = qRgb(c(Y + kr * V), c(Y - kgu * U - kgv * V), c(Y + kb * U));
        worst = qMax(worst, Distance(shot.pixel(x + off, y + off), want));
      }
    QVERIFY2(worst <= 4, qPrintable(QString::number(worst)));
  }

  void mismatch_data() {
    QTest::addColumn<bool>("gpu");
    QTest::newRow("software surface, 4:2:0 frame") << false;
    QTest::newRow("OpenGL surface, RGB32 frame") << true;
  }
  // A frame made for the other surface is still shown: grey levels come out grey.
  void mismatch() {
    QFETCH(bool, gpu);
    if (gpu && !Gl()) TOVIMAR_SKIP("the OpenGL surface is checked on an X display (Xvfb with GLX)");
    CONFS->vgpu = gpu;
    QWidget parent;
    parent.resize(W, H);
    std::unique_ptr<MVideo> surface(MVideo::Make(&parent));
    surface->Size(QPoint(0, 0), QSize(W, H));
    surface->Show(W, H);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    AVFrame* f = Frame(gpu ? AV_PIX_FMT_RGB32 : AV_PIX_FMT_YUV420P, 0);
    if (gpu)  // grey RGB frames: the ramp in all three channels
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          reinterpret_cast<quint32*>(f->data[0] + y * f->linesize[0])[x] =
              qRgb(Luma(x, y), Luma(x, y), Luma(x, y));
    surface->Paint(f);
    const QImage shot = (gpu ? static_cast<MVideoG*>(surface.get())->grabFramebuffer()
                             : static_cast<MVideoC*>(surface.get())->grab().toImage())
                            .convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 2; x < W - 2; ++x) {
        // 4:2:0 limited range back to full range (software), or the shader's constants.
        const int l = Luma(x, y);
        const int want = gpu ? qRed(Shader(16 + l * 219 / 255, 128, 128))
                             : qBound(0, int((l - 16) * 255.0 / 219.0 + 0.5), 255);
        sum += Distance(shot.pixel(x, y), qRgb(want, want, want));
      }
    const double mean = sum / ((W - 4) * H);
    QVERIFY2(mean <= 6, qPrintable(QString::number(mean)));
  }

  void vgpuBetweenItems_data() {
    QTest::addColumn<bool>("announced");  // the view told the decoder its surface
    QTest::newRow("surface announced") << true;
    QTest::newRow("setting only") << false;
  }
  // vgpu turned on between two items while the software surface stays: the second
  // item's first picture is painted as decoded.
  void vgpuBetweenItems() {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
      TOVIMAR_SKIP("needs PULSE_SERVER (a PulseAudio null sink)");
    QFETCH(bool, announced);
    const QString clip = Clips::Make(QStringLiteral("v3.mp4"), 3, QStringLiteral("320x180"), 30, 2);
    QVERIFY(!clip.isEmpty());
    QCOMPARE(FirstPicture(clip).size(), QSize(320, 180));
    const QString folder =
        QDir::tempPath() +
        QStringLiteral("/tovimar-surfaces-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    if (!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
      QVERIFY(Clips::Library(folder + QStringLiteral("/library.db")));
    const auto item = [&] {
      MediaItem m = Clips::Item(QFileInfo(clip).size());
      Clips::Wrap(clip, folder + QLatin1Char('/') + m.Name(false) + QStringLiteral(".qorv"));
      return m;
    };

    CONFS->vgpu = false;
    QWidget parent;
    parent.resize(320, 180);
    std::unique_ptr<MVideo> surface(MVideo::Make(&parent));
    surface->Size(QPoint(0, 0), QSize(320, 180));
    surface->Show(320, 180);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    bool shown = false;
    double at = 0;
    {
      Rig rig;
      if (announced) rig.d->Surface(false);
      rig.d->SetFolder(QDir(folder));
      rig.d->Resize(320, 180);
      rig.d->Start(nullptr, item());
      QTRY_VERIFY_WITH_TIMEOUT(rig.painted > 3, 30000);
      rig.d->Stop();
      QTRY_COMPARE_WITH_TIMEOUT(rig.d->pending.load(), 0, 30000);
      CONFS->vgpu = true;
      rig.sink = [&](AVFrame* f) {
        if (!shown && rig.started.count() == 2) {
          shown = true;
          // A loaded machine may drop the first pictures: compared with the one painted.
          at = rig.lastPts;
          surface->Paint(f);
        } else {
          av_frame_free(&f);
        }
      };
      rig.d->Start(nullptr, item());
      QTRY_VERIFY_WITH_TIMEOUT(shown, 30000);
      QCOMPARE(rig.error.count(), 0);
    }
    const QImage shot = static_cast<MVideoC*>(surface.get())
                            ->grab()
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    const QImage reference = FirstPicture(clip, at);
    QCOMPARE(reference.size(), QSize(320, 180));
    const double mean = MeanDistance(shot, reference);
    QVERIFY2(mean <= 8, qPrintable(QString::number(mean)));
    QDir(folder).removeRecursively();
  }

  // A process started without the window system's OpenGL (the stored setting was off)
  // keeps the software surface when the setting is turned on, and that surface is not
  // stale for it: the setting takes effect at the next start.
  void vgpuWithoutGl() {
    if (!Gl()) TOVIMAR_SKIP("the window system's OpenGL is chosen on an X display");
    const QByteArray before = qgetenv("QT_XCB_GL_INTEGRATION");
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    CONFS->vgpu = true;
    QWidget parent;
    std::unique_ptr<MVideo> surface(MVideo::Make(&parent));
    QVERIFY(dynamic_cast<MVideoC*>(surface.get()));
    QVERIFY(!surface->Gpu());
    QVERIFY(!surface->Stale());
    qputenv("QT_XCB_GL_INTEGRATION", before);
    if (before.isEmpty()) qunsetenv("QT_XCB_GL_INTEGRATION");
    QVERIFY(surface->Stale());  // with OpenGL the setting asks for the other surface
  }

  // A change of vgpu, vhwd or vquality makes the surface stale; the next one matches.
  void stale() {
    QWidget parent;
    std::unique_ptr<MVideo> surface(MVideo::Make(&parent));
    QVERIFY(dynamic_cast<MVideoC*>(surface.get()));
    QVERIFY(!surface->Stale());
    CONFS->vquality = 2;
    QVERIFY(surface->Stale());
    CONFS->vquality = 1;
    CONFS->vhwd = true;
    QVERIFY(surface->Stale());
  }
};

int main(int argc, char* argv[]) {
  TestEnv env;
  if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  TstSurfaces t;
  return env.Finish(QTest::qExec(&t, argc, argv));
}

#include "tst_surfaces.moc"
