#include "player/MVideo.h"

#include <QGuiApplication>

#include "app/Configs.h"
#include "player/MVideoC.h"
#include "player/MVideoG.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// The OpenGL surface when it is asked for and the window system has OpenGL in this
// process (the start turns it off when the stored setting did not ask for it).
bool UseGpu() {
  return CONFS->vgpu && !(QGuiApplication::platformName() == QLatin1String("xcb") &&
                          qgetenv("QT_XCB_GL_INTEGRATION") == "none");
}

}  // namespace

MVideo::MVideo() : gpu(UseGpu()), hwd(CONFS->vhwd), quality(CONFS->vquality) {}

MVideo::~MVideo() { Drop(); }

void MVideo::Drop() { av_frame_free(&frame); }

MVideo* MVideo::Make(QWidget* parent) {
  if (UseGpu()) return new MVideoG(parent);
  return new MVideoC(parent);
}

bool MVideo::Stale() const {
  return gpu != UseGpu() || hwd != CONFS->vhwd || quality != CONFS->vquality;
}
