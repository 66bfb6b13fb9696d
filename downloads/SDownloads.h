// The download list pane: its rows (one per entry of the library's "downloads" table),
// the nightly window and the pause state, and the worker that downloads one entry at a
// time. Main thread; the worker runs on its own thread (SDownloader).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIcon>
#include <QTimer>
#include <functional>

#include "ui/WPane.h"

class QLabel;
class QPushButton;
class SDownloader;
class WDownload;

class SDownloads : public WPane {
  Q_OBJECT

 public:
  explicit SDownloads(QWidget* parent);
  // Stops the worker and ends its thread.
  ~SDownloads() override;

  // Inserts an item variant into the list (the item menu's "Add to Download List"): a row
  // at the end and Next; nothing when the variant is listed already. Returns the new row.
  WDownload* Insert(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid, bool low,
                    qint64 size, const QString& name);
  // Starts the next entry when the list may run.
  void Next();
  // The worker's report for the entry with id row: progress 0..1 of the file, code 0
  // (running), below 0 (interrupted), above 0 (failed), sub its sub-code.
  void Update(qint64 row, double progress, int code, int sub);
  // Removes an entry (its delete button, or a finished download); the file stays.
  void Delete(WDownload* row);
  // Pauses or resumes the list. When mid names the item whose file the worker is writing,
  // returns only after the worker has closed it.
  void Pause(bool paused, const QByteArray& mid);
  // A new window (0 <= from < till <= 24), or from -1 for scheduled downloading off.
  void Set(int from, int till);
  // Re-reads the clock: opens or closes the window and arms the timer for the next look.
  void Schedule();
  // Clears every row's failure and starts the list again.
  void Reset();
  // Before an item's files (mid) or a whole course's files (mid empty) are deleted: if the
  // worker is writing one of them, stops it and returns once the file is closed (true).
  // The list takes the entry up again on its own afterwards.
  bool Release(const QByteArray& lid, const QByteArray& cid, const QByteArray& mid = {});

  WDownload* Row(qint64 id) const;
  int Rows() const;
  WDownload* RowAt(int index) const;

  int from = -1;        // hour; -1 scheduled downloading off
  int till = 24;        // hour 1..24, above from
  bool open = false;    // the window is open now
  bool paused = false;  // the user or playback paused the list
  QTimer timer;         // single shot; the next look at the clock
  QDateTime next;       // when the list looks at the clock for the next boundary
  int tick = 60000;     // ms; the clock is read at least this often (sleep, clock changes)
  // The wall clock (replaced by tests).
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

  QLabel* empty;  // "Downloads Empty."
  QLabel* off;    // "Downloads Off."
  QPushButton* pauseButton;
  QPushButton* resetButton;
  QPushButton* helpButton;
  QVBoxLayout* rows;
  WDownload* current = nullptr;  // the row last chosen by Next
  SDownloader* worker;

 private:
  void Wait();
  void Icons();
  void Stop();

  // The entry the worker runs (plain values: the row may be deleted meanwhile).
  QByteArray runLid, runCid, runMid;
  QIcon play, pause, playOn, pauseOn;
};
