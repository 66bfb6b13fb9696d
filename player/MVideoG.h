// The OpenGL video surface: uploads the Y, U and V planes of 8-bit 4:2:0 frames as three
// textures and converts to RGB in a fragment shader. Main thread only.
#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include "player/MVideo.h"

class QOpenGLShaderProgram;

class MVideoG : public MVideo, public QOpenGLWidget, protected QOpenGLFunctions {
 public:
  explicit MVideoG(QWidget* parent);
  ~MVideoG() override;

  void Size(const QPoint& point, const QSize& size) override;
  void Show(int width, int height) override;
  void Paint(AVFrame* frame) override;

  // The shader texts; %1 of the fragment text is the precision line.
  static const char* const VertexText;
  static const char* const FragmentText;

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;

 private:
  GLuint textures[3] = {0, 0, 0};  // Y, U, V
  QOpenGLShaderProgram* program = nullptr;
};
