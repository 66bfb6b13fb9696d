// The learner's progress as the main window keeps it: the stretches a media item played
// added at its stop (beside the viewing record, which stays as it is), its end and the
// up-next notice, text items read, items marked by hand, N and Shift+N, and "Continue"
// from the course list. Main thread.
#include <QTimer>

#include "app/Configs.h"
#include "core/Session.h"
#include "courses/Progress.h"
#include "courses/SCourse.h"
#include "player/Decoder.h"
#include "player/MNext.h"
#include "player/WMain.h"
#include "ui/WSide.h"
#include "ui/Win.h"

namespace {

constexpr int ReadMs = 10000;  // a text item shown this long is done

// "4. Name" of a place.
QString Title(const CourseModel::Place& p) {
  return QString::number(p.number) + QStringLiteral(". ") +
         p.entry.value(QStringLiteral("name")).toString();
}

}  // namespace

void Win::Progressed(const QByteArray& id) {
  SCourse* pane = side ? side->course : nullptr;
  if (!pane || !session->courseOpen()) return;
  const int place = pane->Find(id);
  if (place < 0) return;
  Progress::Apply(pane->model, place, Progress::Read(QVector<QByteArray>{id}).value(id));
  pane->Progressed(place);
  Progress::Summary s = Progress::Of(session->lid(), session->cid());
  Progress::Count(pane->model, &s);
  Progress::Store(session->lid(), session->cid(), s);
}

void Win::Watched() {
  if (!Progress::Add(openItem.id, viewing.intervals, false)) return;
  Progressed(openItem.id);
  // The course list continues here: where this item stopped, or the item after it when it
  // was played to its end.
  SCourse* pane = side ? side->course : nullptr;
  if (!pane || !session->courseOpen()) return;
  int place = pane->Find(openItem.id);
  int at = session->position();
  if (session->ended() && place >= 0) {
    for (int i = place + 1; i < pane->model.places.size(); ++i)
      if (pane->model.places[i].kind != CourseModel::Segment) {
        place = i;
        at = 0;
        break;
      }
  }
  if (place < 0) return;
  const CourseModel::Place& p = pane->model.places[place];
  // Where the item will start again: the player resumes nothing within its last seconds.
  const int seconds = p.entry.value(QStringLiteral("time")).toInt() / 1000;
  if (seconds - at <= Decoder::ResumeMargin) at = 0;
  Progress::Summary s = Progress::Of(session->lid(), session->cid());
  Progress::Count(pane->model, &s);
  s.last = QByteArray::fromHex(p.entry.value(QStringLiteral("_id")).toString().toLatin1());
  s.number = p.number;
  s.name = p.entry.value(QStringLiteral("name")).toString();
  s.at = at;
  Progress::Store(session->lid(), session->cid(), s);
}

void Win::Ended() {
  session->End();
  Progress::Add(openItem.id, {}, true);
  Progressed(openItem.id);
  if (!CONFS || !CONFS->pnext || !side || !side->course || !current) return;
  WContent* next = side->course->Step(current, 1);
  if (!next) return;
  if (!upNext) {
    upNext = new MNext(view);
    connect(upNext, &MNext::Due, this, [this] {
      SCourse* pane = side->course;
      // The item after the one that ended, if that is still the one shown.
      if (WContent* after = current ? pane->Step(current, 1) : nullptr) Start(after);
    });
  }
  const int place = side->course->Place(next);
  upNext->Show(Title(side->course->model.places[place]));
}

void Win::Reading(WContent* item) {
  if (!readTimer) {
    readTimer = new QTimer(this);
    readTimer->setSingleShot(true);
    readTimer->setInterval(ReadMs);
  }
  readTimer->disconnect();
  QPointer<WContent> shown(item);
  connect(readTimer, &QTimer::timeout, this, [this, shown] {
    if (shown && current == shown && !shown->done) MarkDone(shown, true);
  });
  readTimer->start();
}

void Win::MarkDone(WContent* item, bool done) {
  if (!item || item->type == WContent::EXAM) return;
  if (Progress::SetDone(item->id, done)) Progressed(item->id);
}

void Win::Next(int step) {
  WContent* anchor = current;
  if (!anchor) anchor = media;
  if (!anchor || !side || !side->course || !session->courseOpen()) return;
  if (WContent* item = side->course->Step(anchor, step)) Start(item);
}

void Win::Continue(const QByteArray& l, const QByteArray& c, const QByteArray& item) {
  resumeItem = item;
  Course(l, c, false);
  resumeOpening = session->opening();  // the opening that Course began, if it began one
}

void Win::CourseProgress() {
  SCourse* pane = side->course;
  Progress::Summary s = Progress::Of(session->lid(), session->cid());
  Progress::Count(pane->model, &s);
  Progress::Store(session->lid(), session->cid(), s);  // the description may have changed since
  const QByteArray wanted = resumeOpening == session->opening() ? resumeItem : QByteArray();
  resumeItem.clear();
  WContent* item = pane->Item(pane->Find(wanted.isEmpty() ? s.last : wanted));
  if (!item) return;
  pane->Reveal(item);
  if (wanted.isEmpty()) return;
  resume = true;  // at its stored position, whatever "Continue Playback" says
  Start(item);
  resume = false;
}
