// The main window's side of the download list: playback pauses the list for the item it
// opens (returning once the list's worker has let go of that item's file) and resumes it
// when the item stops. Main thread.
#include "downloads/SDownloads.h"
#include "ui/WSide.h"
#include "ui/Win.h"

void Win::ListPause(const QByteArray& mid) {
  if (side && side->downloads) side->downloads->Pause(true, mid);
}

void Win::ListResume() {
  if (side && side->downloads) side->downloads->Pause(false, QByteArray());
}
