// The main window's side of the desktop's media controls (player/MediaControls): the media
// items they name and the controller made and exported.
#include "core/Session.h"
#include "courses/SCourse.h"
#include "courses/WContent.h"
#include "platform/Mpris.h"
#include "player/Decoder.h"
#include "player/MediaControls.h"
#include "ui/WSide.h"
#include "ui/Win.h"

WMedia* Win::OpenMedia() const {
  if (!current || current->type != WContent::MEDIA || !decoder || !decoder->State().active)
    return nullptr;
  return static_cast<WMedia*>(static_cast<WContent*>(current));
}

WMedia* Win::LastMedia() const { return media; }

WMedia* Win::Neighbour(int step) const {
  WContent* anchor = current;
  if (!anchor) anchor = media;
  if (!anchor || !side->course) return nullptr;
  return side->course->Neighbour(anchor, step);
}

bool Win::CanSeek() const { return decoder->State().opened; }

void Win::ExportMedia() {
  auto* controls = new ::MediaControls(this, session, this, gainSlider, rateSlider, this);
  if (!controls->Register(decoder)) {
    delete controls;  // no session bus: the player runs without media controls
    return;
  }
  mpris = controls->Exported();
}

void Win::MediaChanged() {
  Named();
  if (mpris) mpris->Changed();
}
