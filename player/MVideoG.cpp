#include "player/MVideoG.h"

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>

#include "app/Configs.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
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
  makeCurrent();
  if (textures[0]) glDeleteTextures(3, textures);
  delete program;
  doneCurrent();
}

void MVideoG::Size(const QPoint& point, const QSize& size) {
  move(point);
  setFixedSize(size);
}

void MVideoG::Show(int w, int h) {
  setVisible(w != 0);
  if (w == 0) return;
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
  initializeOpenGLFunctions();
  glEnable(GL_DEPTH_TEST);

  QString precision;
  if (context()->isOpenGLES()) {
    const int q = CONFS->vquality;
    precision = QStringLiteral("precision %1 float;")
                    .arg(q == 3   ? QStringLiteral("lowp")
                         : q == 2 ? QStringLiteral("mediump")
                                  : QStringLiteral("highp"));
  }
  program = new QOpenGLShaderProgram;
  program->addShaderFromSourceCode(QOpenGLShader::Vertex, VertexText);
  program->addShaderFromSourceCode(QOpenGLShader::Fragment,
                                   QString::fromLatin1(FragmentText).arg(precision));
  program->bindAttributeLocation("vIn", 0);
  program->bindAttributeLocation("tIn", 1);
  program->link();
  program->bind();

  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, Positions);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, Coords);
  glEnableVertexAttribArray(1);

  glGenTextures(3, textures);
  for (int i = 0; i < 3; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    program->setUniformValue(Samplers[i], i);
  }
  glClearColor(0, 0, 0, 0);
}

void MVideoG::resizeGL(int w, int h) { glViewport(0, 0, w, h ? h : 1); }

void MVideoG::paintGL() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!frame || (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P))
    return;
  // Attribute state belongs to this context; QOpenGLWidget may have bound other buffers.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, Positions);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, Coords);
  program->bind();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int i = 0; i < 3; ++i) {
    const int w = i ? frame->width / 2 : frame->width;
    const int h = i ? frame->height / 2 : frame->height;
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, frame->linesize[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 frame->data[i]);
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
