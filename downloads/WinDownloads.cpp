// The main window's side of the download list: playback pauses the list for the item it
// opens (returning once the list's worker has let go of that item's file) and resumes it
// once the stopped item's file is closed on the decoder thread, so that the two never
// write one file at once. Main thread.
#include "app/DownloadRows.h"
#include "core/Session.h"
#include "downloads/SDownloads.h"
#include "player/Decoder.h"
#include "ui/WSide.h"
#include "ui/Win.h"

bool Win::AddDownload(const QByteArray& mid, bool low, qint64 size, const QString& name) {
  if (side && side->downloads)
    return side->downloads->Insert(session->lid(), session->cid(), mid, low, size, name) != nullptr;
  // The same item and variant twice: refused by the unique index.
  return DownloadRows::Insert(session->lid(), session->cid(), mid, low, size, name) >= 0;
}

void Win::ReleaseCourse(const QByteArray& lid, const QByteArray& cid) {
  if (side && side->downloads) side->downloads->Release(lid, cid);
}

void Win::ListPause(const QByteArray& mid) {
  listWaits = false;
  if (side && side->downloads) side->downloads->Pause(true, mid);
}

void Win::ListResume() {
  // Every start queued on the decoder thread ends with Released: until the last one has,
  // the playback downloader may still write the stopped item's file.
  if (decoder && decoder->pending > 0) {
    listWaits = true;
    return;
  }
  listWaits = false;
  if (side && side->downloads) side->downloads->Pause(false, QByteArray());
}

void Win::ListReleased() {
  if (listWaits && !session->itemOpen() && !decoder->quitting) ListResume();
}
