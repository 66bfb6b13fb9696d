// The main window's part of the error overlay: errors that end playback, and the way
// other raisers reach the overlay.
#include "core/Session.h"
#include "player/Decoder.h"
#include "player/WMain.h"
#include "ui/MError.h"
#include "ui/Win.h"

void Win::Error(int code, int subCode, const QString& text) {
  Stop(false, false);
  SideShow(true);
  view->HideAll();
  view->error->Show(code, subCode, text);
}

void Win::Failed(int code, int subCode, const QString& text) {
  if (!session->itemOpen()) return;  // an item stopped meanwhile
  Error(code, subCode, text);
}

void Win::ShowError(int code, int subCode, const QString& text) {
  view->error->Show(code, subCode, text);
}
