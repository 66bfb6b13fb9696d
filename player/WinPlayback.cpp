// Playback control of the main window: opening and stopping items, the decoder's reports,
// and the player view's controls turned into requests to the decoder thread.
#include <QFile>
#include <QSqlError>
#include <QVariant>

#include "app/Configs.h"
#include "app/Metas.h"
#include "core/Session.h"
#include "downloads/SDownloads.h"
#include "player/CaptionTracks.h"
#include "player/Decoder.h"
#include "player/MCaption.h"
#include "player/MNext.h"
#include "player/MVideo.h"
#include "player/WFoot.h"
#include "player/WMain.h"
#include "ui/Access.h"
#include "ui/BButton.h"
#include "ui/MError.h"
#include "ui/WDialog.h"
#include "ui/WSide.h"
#include "ui/Win.h"

namespace {

constexpr int FastRate = 6;  // rate slider value from which the load warning is given

}  // namespace

void Win::Start(WContent* item) {
  if (!item || item == current) return;
  if (decoder && decoder->pending > 1) return;
  if (ExamActive()) return;
  Stop(false, false);
  view->Loading(0, QString());

  exam = item->exam;
  if (item->exam && !item->exam->passed) {
    view->HideAll();
    view->error->Show(5, 0, QString());
    return;
  }
  session->Supersede();  // a course image still on its way is no longer shown
  current = item;
  item->Mark(true);

  if (item->type == WContent::MEDIA) {
    auto* m = static_cast<WMedia*>(item);
    ListPause(m->id);
    media = m;
    video = !m->audio;
    openItem = MediaItem();
    openItem.id = m->id;
    openItem.audio = m->audio;
    for (int i = 0; i < 2; ++i) {
      openItem.size[i] = m->size[i];
      openItem.cdn[i] = m->cdn[i];
    }
    session->StartItem(m->id);
    viewing.start = 0;
    Surface();  // a surface for the current video settings, its format told to the decoder
    // Caption files missing from the data folder are fetched like the course's images.
    const QDir folder = session->dir();
    view->captions->Item(session->cid(), m->entry, QDir(folder.filePath(QStringLiteral("data"))),
                         [this, folder](const QString& name, const std::function<void()>& done) {
                           Image(folder, name, done, true);
                         });
    decoder->Start(m, openItem, resume);
    return;
  }
  if (item->type == WContent::EXAM) exam = item;
  if (item->type == WContent::TEXT) Reading(item);
  ShowReading(item);
}

void Win::Surface() {
  view->Surface();
  if (decoder && view->video) decoder->Surface(view->video->Gpu());
}

void Win::Stop(bool keepView, bool final) {
  view->live = false;
  if (upNext) upNext->Cancel();
  if (decoder) {
    view->Controls(true);
    if (decoder->State().active && decoder->State().audio) decoder->Play(false);
    session->SetPlaying(false);
    PlayIcon();
    Awake();
  }
  if (!keepView) {
    view->HideAll();
    view->Image(view->courseImage);
  }
  if (current) current->Mark(false);
  if (session->itemOpen()) {
    session->StopItem();
    // Only what this item reported is its own: an item stopped or failed before its
    // first report keeps its stored position and records no viewing.
    if (session->reported()) {
      DbError(Metas::SetPosition(openItem.id, session->position()));
      viewing.Close(session->position());
      Watched();  // reads the record; what is sent stays as it is
    }
    viewing.start = 0;
    session->Rewind();
    view->foot->Playing(0);
    if (!viewing.intervals.isEmpty()) {
      Upload(-1, viewing.Record(openItem.id), final);
      viewing.intervals.clear();
    }
    decoder->Stop();
    view->captions->Clear();
    view->caption->Follow(nullptr);
    if (!final) ListResume();  // at once, or when the decoder has let go of the file
  }
  if (final && decoder) decoder->Quit();
  current = nullptr;
  exam = nullptr;
}

void Win::Forget() {
  media = nullptr;
  MediaChanged();
}

void Win::Remove(WMedia* m) {
  if (!m || ExamActive()) return;
  if (current.data() == m) Stop(false, false);
  if (side->downloads)
    side->downloads->Release(session->lid(), session->cid(), m->id);  // never both writers
  const QString name = QString::fromLatin1(m->id.toHex());
  QFile::remove(session->dir().filePath(name + QStringLiteral(".qorv")));
  QFile::remove(session->dir().filePath(name + QStringLiteral("L.qorv")));
}

void Win::Started(WMedia* m, int width, int height) {
  if (!session->itemOpen() || session->begun() || !m || m != media) return;  // stopped meanwhile
  session->ItemBegun();
  view->live = true;  // frames come after Started
  // Captions follow the time of the painted frame, or for audio the audio heard.
  view->caption->timeBase = decoder->VideoTimeBase();
  const Decoder* d = decoder;
  view->caption->Follow(m->audio ? std::function<qint64()>([d] {
    const qint64 us = d->State().clock;
    return us < 0 ? us : us / 1000;
  })
                                 : std::function<qint64()>());
  view->Started(m, width, height);
  Access::Announce(tr("Playing: %1").arg(m->name));
}

void Win::Downloading(int second) {
  if (!Live() && session->itemOpen()) return;  // an earlier item's; Started sets the slider
  WSlider* slider = view->foot->slider;
  slider->Available(slider->maximum() > 0 ? double(second) / slider->maximum() : 0.0);
}

void Win::Playing(int second, bool seeked) {
  // A playback that begins while nothing is open was stopped before it began, and would
  // play unseen: stop it again.
  if (second == -1 && !session->itemOpen() && decoder) decoder->Stop();
  // Before the open item's Started, positions and ends are an earlier item's. A beginning
  // (-1) only lets the player play, which the open item's own -1 does as well.
  if (second != -1 && session->itemOpen() && !session->begun()) return;
  if (second >= 0) {
    if (session->itemOpen()) {
      if (seeked) {
        viewing.Close(session->position());
        viewing.start = second;
      }
      session->SetPosition(second);
    }
    view->foot->Playing(second);
    return;
  }
  // -1: an item starts playing; -2: it reached its end and waits paused.
  if (second == -2 && session->itemOpen()) {
    Ended();
    // One announcement: the end, and what comes next when the notice shows.
    QString said = tr("Played to the end: %1").arg(media ? media->name : QString());
    if (upNext && upNext->isVisible()) said += QLatin1Char(' ') + upNext->Spoken();
    Access::Announce(said);
  }
  if (decoder) {
    view->Controls(true);
    if (decoder->State().active && (second == -1 || decoder->State().audio))
      decoder->Play(second == -1);
    session->SetPlaying(decoder->State().active && decoder->State().playing);
    PlayIcon();
    Awake();
  }
  SideShow(true);
}

void Win::Jump(int second) {
  if (upNext) upNext->Cancel();  // the ended item is sought in again
  if (decoder) decoder->Jump(second);
}

void Win::Gain(int value) {
  if (CONFS) CONFS->pgain = value;  // stored when the window closes
  if (decoder) decoder->Volume(value * 0.01);
}

void Win::Rate(int value) {
  if (CONFS) CONFS->prate = value;  // stored when the window closes
  const double tempo = value * 0.1 + 0.5;
  if (decoder) decoder->Tempo(tempo);
  view->foot->rate->Show(value);
  if (value < FastRate || !CONFS || CONFS->pratea) return;
  auto* dialog = new WDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog
      ->Button(tr("Understand"),
               [] {
                 CONFS->pratea = true;
                 CONFS->Update(QStringLiteral("pratea"), 1);
               })
      ->Message(tr("Rate Computation."), true);
}
