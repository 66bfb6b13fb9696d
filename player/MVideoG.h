// The OpenGL video surface: uploads the Y, U and V planes of 8-bit 4:2:0 frames as three
// textures and converts to RGB in a fragment shader. Frames in other formats (a graph
// made for the software surface) are converted to 4:2:0 first. Main thread only.
#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSize>

#include "player/MVideo.h"

class QOpenGLShaderProgram;
struct SwsContext;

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
  // Frees the program and textures of the current context (it is about to go: the
  // window's flags changed, or the surface is destroyed).
  void Release();
  // The frame to upload: the current one, or its 4:2:0 conversion.
  const AVFrame* Planes();

  GLuint textures[3] = {0, 0, 0};  // Y, U, V
  QSize allocated[3];              // texture sizes; a frame of the same size is a sub-upload
  QOpenGLShaderProgram* program = nullptr;  // child of this surface
  SwsContext* convert = nullptr;
  AVFrame* converted = nullptr;  // owned
};
