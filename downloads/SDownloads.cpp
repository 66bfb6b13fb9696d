/*
 * Keeps the download list in step with its stored entries and feeds it to one worker thread, one
 * entry at a time. Next starts a run for the first row that has not failed; the worker's queued
 * reports arrive in Update, which marks or deletes the row and calls Next again. Schedule works
 * out the nightly window and passes it on through Pause, so a run needs both an open window and a
 * list that is not paused. Stopping is asynchronous, and Wait is added where the file must be
 * closed first.
 */
#include "downloads/SDownloads.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>

#include "app/Build.h"
#include "app/CourseRows.h"
#include "app/DownloadRows.h"
#include "downloads/Night.h"
#include "downloads/SDownloader.h"
#include "downloads/WDownload.h"
#include "ui/BButton.h"

namespace {

constexpr int PollMs = 10;  // while waiting for the worker to free a file
constexpr int Margin = 15;
constexpr int RowSpacing = 15;

QLabel* Notice(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  // A styled border makes the style sheet own the label's margins: they are its padding.
  label->setStyleSheet(
      QStringLiteral("background: #402; border-top: 1px solid #102; padding: %1px;").arg(Margin));
  return label;
}

}  // namespace

SDownloads::SDownloads(QWidget* parent) : WPane(parent) {
  title->setText(tr("Download List"));
  resetButton = new BButton(QStringLiteral("refresh"), tr("Reset Errors"), 18, 30, 0, 0, head);
  resetButton->hide();
  pauseButton = new BButton(QStringLiteral("pause"), tr("Pause/Download"), 18, 30, 0, 0, head);
  helpButton = new BButton(QStringLiteral("help"), tr("Downloads Help"), 18, 30, 0, 0, head);
  row->addWidget(resetButton);
  row->addWidget(pauseButton);
  row->addWidget(helpButton);
  connect(resetButton, &QPushButton::clicked, this, &SDownloads::Reset);
  connect(pauseButton, &QPushButton::clicked, this, [this] { Pause(!paused, {}); });
  connect(helpButton, &QPushButton::clicked, this, [] {
    QDesktopServices::openUrl(
        QUrl(QStringLiteral("https://") + domain + QStringLiteral("/player/help/downloads")));
  });

  off = Notice(tr("Downloads Off."), this);
  empty = Notice(tr("Downloads Empty."), this);
  layout->insertWidget(1, off);
  layout->insertWidget(2, empty);

  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(Margin, Margin, Margin, Margin);
  box->setSpacing(0);
  rows = new QVBoxLayout;
  rows->setSpacing(RowSpacing);
  box->addLayout(rows);
  box->addStretch();

  play = QIcon(QStringLiteral(":/img/play.svg"));
  pause = QIcon(QStringLiteral(":/img/pause.svg"));
  playOn = QIcon(QStringLiteral(":/img/play_on.svg"));
  pauseOn = QIcon(QStringLiteral(":/img/pause_on.svg"));

  for (const DownloadRows::Row& d : DownloadRows::All())
    rows->addWidget(new WDownload(this, d.id, d.lid, d.cid, d.mid, d.low, d.size, d.name));
  empty->setVisible(rows->count() == 0);

  worker = new SDownloader(this);
  timer.setSingleShot(true);
  timer.setTimerType(Qt::CoarseTimer);
  connect(&timer, &QTimer::timeout, this, &SDownloads::Schedule);
}

SDownloads::~SDownloads() {
  timer.stop();
  // The destructor joins the thread, so no report can be posted to this pane afterwards.
  delete worker;  // stops the run and ends the thread
}

WDownload* SDownloads::Insert(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid,
                              bool low, qint64 size, const QString& name) {
  const qint64 id = DownloadRows::Insert(lid, cid, mid, low, size, name);
  if (id < 0) return nullptr;  // listed already (unique index), or no library
  auto* r = new WDownload(this, id, lid, cid, mid, low, size, name);
  rows->addWidget(r);
  empty->hide();
  Next();
  return r;
}

int SDownloads::Rows() const { return rows->count(); }

WDownload* SDownloads::RowAt(int index) const {
  QLayoutItem* item = rows->itemAt(index);
  return item ? qobject_cast<WDownload*>(item->widget()) : nullptr;
}

WDownload* SDownloads::Row(qint64 id) const {
  for (int i = 0; i < rows->count(); ++i)
    if (WDownload* r = RowAt(i); r && r->id == id) return r;
  return nullptr;
}

void SDownloads::Next() {
  if (paused || !open || worker->running || rows->count() == 0) return;
  for (int i = 0; i < rows->count(); ++i) {
    WDownload* r = RowAt(i);
    // Failures are 1 and up. An interrupted row holds -1 and is picked again, from the top of the
    // list.
    if (!r || r->error >= 1) continue;
    current = r;
    QString path;
    QByteArray access;
    CourseRows::Place(r->lid, r->cid, &path, &access);
    if (path.isEmpty() || QDir::isRelativePath(path)) {
      // The course left the library, or its folder is not a place on disk: no file is
      // touched.
      Update(r->id, 0, 2, 0);
      return;
    }
    const QString file = QDir::cleanPath(QDir(path).absoluteFilePath(r->FileName()));
    // Two markers must survive into the worker's template: %1 becomes "s" or nothing, %2 the host
    // number, both filled in for each request.
    const QString url = QStringLiteral("http%1://") +
                        Build::ContentHost().arg(QStringLiteral("%2")) + QLatin1Char('/') +
                        QString::fromLatin1(r->lid.toHex()) + QLatin1Char('/') +
                        QString::fromLatin1(access.toHex()) + QLatin1Char('/') +
                        QString::fromLatin1(r->cid.toHex()) + QLatin1Char('/') + r->FileName();
    runLid = r->lid;
    runCid = r->cid;
    runMid = r->mid;
    // Start is only queued, so running is set here already; otherwise another Next could start a
    // second run before the worker gets to the first.
    worker->running = true;
    worker->keepGoing = true;
    worker->Start(url, file, r->size, r->id);
    r->Pause(false);
    return;
  }
}

// Code 0 is plain progress, -1 an interruption, above 0 a failure; 0.426 shows as 42. A finished
// file can be reported twice, by its last chunk and by the end of the run: the second report finds
// no row and just moves on.
void SDownloads::Update(qint64 id, double progress, int code, int sub) {
  WDownload* r = Row(id);
  if (progress < 1 && r) {
    r->Progress(int(progress * 100));
    if (code != 0) {
      r->error = code;
      r->Pause(true);
      if (code > 0) r->Fail(code, sub);
    }
  }
  if (progress >= 1) {
    if (r)
      Delete(r);  // complete
    else
      Next();
  } else if (code != 0) {
    Next();
  }
  if (code > 0) resetButton->show();
}

void SDownloads::Delete(WDownload* r) {
  DownloadRows::Remove(r->id);
  r->hide();
  rows->removeWidget(r);
  r->deleteLater();
  if (rows->count() == 0) empty->show();
  if (r == current) {
    current = nullptr;
    if (worker->running) {
      Stop();  // the worker reports the interruption, whose Update moves on
      return;
    }
  }
  Next();
}

// keepGoing goes first: the aborted reply's handler reads it to end the run rather than ask again,
// and it also cuts the retry pause short.
void SDownloads::Stop() {
  worker->keepGoing = false;
  worker->Stop();
}

// Blocks the main thread, so call Stop first. The worker clears running after closing the file and
// never waits for this thread, so the loop ends with the file free.
void SDownloads::Wait() {
  while (worker->running) QThread::msleep(PollMs);
}

void SDownloads::Pause(bool p, const QByteArray& mid) {
  paused = p;
  if (paused || !open) {
    const bool same = !mid.isEmpty() && mid == runMid;
    Stop();
    if (same) Wait();
  } else {
    Next();
  }
  Icons();
}

// An empty mid matches any item of the course. The stopped run's report is still queued and its
// Update calls Next, so the caller should finish with the file before the event loop runs again.
bool SDownloads::Release(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid) {
  if (!worker->running || lid != runLid || cid != runCid || (!mid.isEmpty() && mid != runMid))
    return false;
  Stop();
  Wait();
  return true;
}

void SDownloads::Icons() {
  static_cast<BButton*>(pauseButton)->Toggle(paused);
  if (open)
    pauseButton->setIcon(paused ? playOn : pauseOn);
  else
    pauseButton->setIcon(paused ? play : pause);
}

void SDownloads::Set(int f, int t) {
  off->setVisible(f == -1);
  pauseButton->setVisible(f != -1);
  from = f;
  till = t;
  // Closed before Stop, so the interruption's report cannot start another row through Next.
  open = false;
  timer.stop();
  if (from == -1)
    Stop();
  else
    Schedule();
}

void SDownloads::Schedule() {
  if (from < 0) return;
  const QDateTime now = clock();
  const Night night = Night::Evaluate(now, from, till);
  open = night.open;
  next = night.next;
  // Long waits are cut to tick, so the clock is read again on the way and a changed system time is
  // noticed. For a window of 1 to 6 at 03:00, next is 06:00:01.
  timer.start(int(std::clamp<qint64>(now.msecsTo(next), 0, tick)));
  // Repeats the user's own choice unchanged: an open window leads to Next, which does nothing
  // during a run, a closed one to Stop.
  Pause(paused, {});
}

void SDownloads::Reset() {
  for (int i = 0; i < rows->count(); ++i) {
    if (WDownload* r = RowAt(i)) {
      r->error = 0;
      r->Clear();
    }
  }
  resetButton->hide();
  Next();
}
