// The video surfaces on real widgets: frames with padded lines (line size larger than the
// picture's width) are painted without skew. The OpenGL surface needs a display with GLX.
#include <QApplication>
#include <QOpenGLContext>
#include <QTest>

#include "app/Configs.h"
#include "player/MVideoC.h"
#include "player/MVideoG.h"
#include "tests/harness/TestEnv.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

constexpr int W = 64, H = 32;

// Column x's luma: a ramp that differs from column to column.
int Luma(int x, int y) { return 40 + (x * 3 + y * 2) % 180; }

// A frame whose lines are padded with bytes that would show if rows were read skewed.
AVFrame* Frame(AVPixelFormat format, int pad) {
  AVFrame* f = av_frame_alloc();
  f->width = W;
  f->height = H;
  f->format = format;
  const int planes = format == AV_PIX_FMT_RGB32 ? 1 : 3;
  for (int i = 0; i < planes; ++i) {
    const int bytes = format == AV_PIX_FMT_RGB32 ? W * 4 : (i ? W / 2 : W);
    const int rows = i ? H / 2 : H;
    f->linesize[i] = bytes + pad;
    f->buf[i] = av_buffer_alloc(size_t(f->linesize[i]) * rows);
    f->data[i] = f->buf[i]->data;
    memset(f->data[i], 0xff, size_t(f->linesize[i]) * rows);  // padding stays white
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (format == AV_PIX_FMT_RGB32) {
        auto* p = reinterpret_cast<quint32*>(f->data[0] + y * f->linesize[0]) + x;
        *p = qRgb(Luma(x, y), (x * 7) & 0xff, (y * 5) & 0xff);
      } else {
        f->data[0][y * f->linesize[0] + x] = uint8_t(Luma(x, y));
      }
    }
  if (planes == 3)
    for (int i = 1; i < 3; ++i)
      for (int y = 0; y < H / 2; ++y) memset(f->data[i] + y * f->linesize[i], 128, W / 2);
  return f;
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
    QWidget parent;
    parent.resize(W, H);
    MVideoC surface(&parent);
    surface.Size(QPoint(0, 0), QSize(W, H));
    surface.Show(W, H);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    surface.Paint(Frame(AV_PIX_FMT_RGB32, pad));
    const QImage shot = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), QSize(W, H));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        QCOMPARE(shot.pixel(x, y), qRgb(Luma(x, y), (x * 7) & 0xff, (y * 5) & 0xff));
    // No frame: black.
    surface.Paint(nullptr);
    const QImage black = surface.grab().toImage();
    QCOMPARE(QColor(black.pixel(W / 2, H / 2)), QColor(Qt::black));
  }

  void opengl_data() {
    QTest::addColumn<int>("pad");
    QTest::newRow("tight") << 0;
    QTest::newRow("padded") << 64;
    QTest::newRow("odd padding") << 12;
  }
  void opengl() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      TOVIMAR_SKIP("the OpenGL surface is checked on an X display (Xvfb with GLX)");
    QFETCH(int, pad);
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
    surface->Paint(Frame(AV_PIX_FMT_YUV420P, pad));
    const QImage shot = surface->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), QSize(W, H));
    // R = G = B = 1.2 (Y - 0.07) with neutral chroma.
    int worst = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const double v = qBound(0.0, 1.2 * (Luma(x, y) / 255.0 - 0.07), 1.0) * 255.0;
        const QRgb p = shot.pixel(x, y);
        worst = qMax(worst, qAbs(qRed(p) - int(v + 0.5)));
        worst = qMax(worst, qAbs(qBlue(p) - int(v + 0.5)));
      }
    QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
    delete made;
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
  return QTest::qExec(&t, argc, argv);
}

#include "tst_surfaces.moc"
