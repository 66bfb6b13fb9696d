// The download list's worker: one entry at a time, one GET at a time, appended to the
// entry's local file. A QThread with its own event loop; its network manager, file and
// reply live on that thread. The main thread talks to it only through Start and Stop
// (queued) and the two flags; it answers only through queued SDownloads::Update calls.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>

#include "player/Fit.h"

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class SDownloads;

class SDownloader : public QThread {
 public:
  explicit SDownloader(SDownloads* pane);
  // Stops the run in progress and ends the thread.
  ~SDownloader() override;

  // Queued to the worker thread. url: the entry's URL template, %1 for the "s" of a secure
  // attempt and %2 for the host number; path: the absolute file path; size: the media
  // size without the header; row: the entry's id, carried with every report.
  void Start(const QString& url, const QString& path, qint64 size, qint64 row);
  // Queued to the worker thread: aborts the reply in flight. Clear keepGoing first.
  void Stop();

  // Set by the main thread before Start; cleared by the worker whenever a run ends (after
  // the file is closed), on every path.
  std::atomic<bool> running{false};
  // Set by the main thread before Start, cleared by it to stop the run.
  std::atomic<bool> keepGoing{false};
  // Milliseconds between a failed request and the next one (15 s; tests shorten it).
  std::atomic<int> pause{15000};

  // The header size of each header version (the file's first byte).
  static constexpr const qint64* HZ = Fit::HZ;
  static constexpr int Versions = Fit::Versions;
  static constexpr int EmptyVersion = 3;  // taken for an empty file

 private:
  // Worker thread only.
  void Request();
  void Receive();
  // Judges the first bytes of an answer (Fit); false when it is not to be written.
  bool Accept(const QByteArray& bytes);
  void Finish();
  // Waits out the retry pause, then asks again on the same host with the next attempt
  // number (so the scheme alternates); a stop during the pause ends the run.
  void Retry();
  void Report(double progress, int code, int sub);
  // Closes the file, clears running and reports: the run is over.
  void End(int code, int sub);
  double Progress() const;

  SDownloads* pane;
  QNetworkAccessManager* manager = nullptr;
  QFile* file = nullptr;
  QNetworkReply* reply = nullptr;
  QString url;           // template of the current entry
  qint64 row = 0;        // id of the current entry
  qint64 size = 0;       // media bytes of the current entry
  qint64 total = 0;      // header size + media size
  int result = -1;       // code that ends the run; -1 interrupted
  int sub = 0;           // sub-code of a file failure
  int version = 3;       // sent as f
  int host = 0;          // content host number
  int attempt = 0;       // sent as r; odd attempts are secure
  int redirects = 0;     // redirects followed since the last pause
  bool emptied = false;  // a 400 has emptied the file in this run
  // Of the request in flight: where its next byte goes (the asked offset, then past each
  // chunk written); whether its answer was judged to continue the file; whether the file
  // no longer ended there (another writer appended: ask again at once, from its size).
  qint64 offset = 0;
  bool judged = false;
  bool moved = false;
  qint64 skip = 0;   // bytes of a whole-file answer still to pass over
  int percent = -1;  // last reported whole percentage, to spare the main thread
};
