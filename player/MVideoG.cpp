/*
 * Draws the current frame as a textured rectangle, converting its colours in the fragment shader.
 * Paint stores a frame and schedules a repaint; paintGL then gets 4:2:0 planes from Planes,
 * uploads them and draws. initializeGL builds program and textures for a context and Release frees
 * them before it goes, so both may run several times in the surface's life. allocated follows the
 * textures' storage and must be cleared whenever they are replaced.
 */
#include "player/MVideoG.h"

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>

#include "app/Configs.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

const char* const MVideoG::VertexText =
    "attribute vec4 vIn;attribute vec2 tIn;varying vec2 tOut;void main(void) {gl_Position = "
    "vIn;tOut = tIn;}";

// The gaps inside the matrix are tabs: three, three, four, two, three, two.
const char* const MVideoG::FragmentText =
    "%1varying vec2 tOut;uniform sampler2D tY;uniform sampler2D tU;uniform sampler2D tV;void "
    "main(void) {vec3 yuv; vec3 rgb;yuv.x = texture2D(tY, tOut).r - 0.07;yuv.y = texture2D(tU, "
    "tOut).r - 0.5;yuv.z = texture2D(tV, tOut).r - 0.5;rgb = "
    "mat3(1.2,\t\t\t1.2,\t\t\t1.2,0,\t\t\t\t-"
    "0.40,\t\t2.00,1.6,\t\t\t-0.80,\t\t0) * yuv;gl_FragColor = vec4(rgb, 1);}";

namespace {

// Triangle strip over the viewport and its texture coordinates (first row at the top).
const GLfloat Positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
// Texture row 0 is the picture's top, so the bottom-left corner (-1, -1) takes (0, 1).
const GLfloat Coords[] = {0, 1, 1, 1, 0, 0, 1, 0};
const char* const Samplers[] = {"tY", "tU", "tV"};

}  // namespace

MVideoG::MVideoG(QWidget* parent) : QOpenGLWidget(parent) {
  widget = this;
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  lower();
}

MVideoG::~MVideoG() {
  // Otherwise the context's end, in the base class destructor, would call Release on a partly
  // destroyed object.
  if (context()) QObject::disconnect(context(), nullptr, this, nullptr);
  Release();
  sws_freeContext(convert);
  av_frame_free(&converted);
}

void MVideoG::Release() {
  // Nothing was made, or an earlier call has freed it.
  if (!program && !textures[0]) return;
  makeCurrent();
  if (textures[0]) glDeleteTextures(3, textures);
  for (int i = 0; i < 3; ++i) {
    textures[i] = 0;
    allocated[i] = QSize();
  }
  delete program;
  program = nullptr;
  doneCurrent();
}

void MVideoG::Size(const QPoint& point, const QSize& size) {
  move(point);
  setFixedSize(size);
}

void MVideoG::Show(int w, int h) {
  setVisible(w != 0);
  if (w == 0) return;
  // Drops the previous video's last picture, so the surface is black until a new frame comes.
  Paint(nullptr);
  videoWidth = w;
  videoHeight = h;
}

void MVideoG::Paint(AVFrame* f) {
  Drop();
  frame = f;
  update();
}

void MVideoG::initializeGL() {
  // Called again with a new context when the window is recreated (a change of its
  // flags); the old context's resources go with it.
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { Release(); });
  initializeOpenGLFunctions();
  glEnable(GL_DEPTH_TEST);

  QString precision;
  // GLSL ES has no default float precision in fragment shaders and needs this line; on desktop
  // OpenGL %1 becomes empty.
  if (context()->isOpenGLES()) {
    const int q = CONFS->vquality;
    precision = QStringLiteral("precision %1 float;")
                    .arg(q == 3   ? QStringLiteral("lowp")
                         : q == 2 ? QStringLiteral("mediump")
                                  : QStringLiteral("highp"));
  }
  delete program;
  program = new QOpenGLShaderProgram(this);
  program->addShaderFromSourceCode(QOpenGLShader::Vertex, VertexText);
  program->addShaderFromSourceCode(QOpenGLShader::Fragment,
                                   QString::fromLatin1(FragmentText).arg(precision));
  // Locations take effect at link(), so they must be bound before it.
  program->bindAttributeLocation("vIn", 0);
  program->bindAttributeLocation("tIn", 1);
  program->link();
  program->bind();

  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, Positions);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, Coords);
  glEnableVertexAttribArray(1);

  glGenTextures(3, textures);
  for (QSize& size : allocated) size = QSize();
  for (int i = 0; i < 3; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    // The default minifying filter needs mipmaps, which are not made here; without GL_LINEAR the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    program->setUniformValue(Samplers[i], i);
  }
  glClearColor(0, 0, 0, 0);
}

void MVideoG::resizeGL(int w, int h) { glViewport(0, 0, w, h ? h : 1); }

// The result stays owned by this surface and the caller must not free it; null means there is
// nothing to draw.
const AVFrame* MVideoG::Planes() {
  if (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P) return frame;
  // Rounded down to even, as chroma has half the size: 853 x 480 becomes 852 x 480 with 426 x 240
  // chroma.
  const int w = frame->width & ~1, h = frame->height & ~1;
  convert = sws_getCachedContext(convert, frame->width, frame->height, AVPixelFormat(frame->format),
                                 w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!convert || w <= 0 || h <= 0) return nullptr;
  if (!converted || converted->width != w || converted->height != h) {
    av_frame_free(&converted);
    converted = av_frame_alloc();
    if (!converted) return nullptr;
    converted->width = w;
    converted->height = h;
    converted->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(converted, 0) < 0) {
      // This also nulls converted, so the next call allocates afresh.
      av_frame_free(&converted);
      return nullptr;
    }
  }
  sws_scale(convert, frame->data, frame->linesize, 0, frame->height, converted->data,
            converted->linesize);
  return converted;
}

void MVideoG::paintGL() {
  // Depth must be cleared too: the rectangle lies at the same depth each time and would fail the
  // default GL_LESS test against the last drawing.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const AVFrame* f = frame && program ? Planes() : nullptr;
  if (!f) return;
  // Attribute state belongs to this context; QOpenGLWidget may have bound other buffers.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // With no buffer bound these are plain memory addresses; with one bound they would be taken as
  // offsets into it.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, Positions);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, Coords);
  program->bind();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int i = 0; i < 3; ++i) {
    const QSize size(i ? f->width / 2 : f->width, i ? f->height / 2 : f->height);
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    // At one byte per pixel linesize serves as the row length: for 1920 pixels in a line of 1984
    // bytes, 64 bytes of padding are skipped.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, f->linesize[i]);
    // Storage is made once per size; later frames only replace its contents.
    if (allocated[i] != size) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, size.width(), size.height(), 0, GL_LUMINANCE,
                   GL_UNSIGNED_BYTE, f->data[i]);
      allocated[i] = size;
    } else {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), GL_LUMINANCE,
                      GL_UNSIGNED_BYTE, f->data[i]);
    }
  }
  // This state outlasts the call and would skew other uploads in the same context.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
