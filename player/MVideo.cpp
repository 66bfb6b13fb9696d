#include "player/MVideo.h"

#include "app/Configs.h"
#include "player/MVideoC.h"
#include "player/MVideoG.h"

extern "C" {
#include <libavutil/frame.h>
}

MVideo::MVideo() : gpu(CONFS->vgpu), hwd(CONFS->vhwd), quality(CONFS->vquality) {}

MVideo::~MVideo() { Drop(); }

void MVideo::Drop() { av_frame_free(&frame); }

MVideo* MVideo::Make(QWidget* parent) {
  if (CONFS->vgpu) return new MVideoG(parent);
  return new MVideoC(parent);
}

bool MVideo::Stale() const {
  return gpu != CONFS->vgpu || hwd != CONFS->vhwd || quality != CONFS->vquality;
}
