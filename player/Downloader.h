// The progressive downloader: one HTTP GET at a time appends the rest of the playing
// item's file (a MediaFile it shares with the decoder) from the content hosts while the
// decoder reads it. Runs on its own thread with an event loop; Reset, Start and Stop are
// called on the decoder thread, SetPath on the main thread. It tells that the file grew
// through the growth callback (downloader thread), and calls nothing else upward.
#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

class MediaFile;
class QNetworkAccessManager;
class QNetworkReply;

class Downloader : public QThread {
 public:
  // grown: called on the downloader thread after each append to file.
  Downloader(MediaFile* file, std::function<void()> grown);
  ~Downloader() override;

  // Decoder thread, while no download runs: clears the error, the attempts, the stop
  // flag, the ready flag and the status text for the next item.
  void Reset();
  // Checks free space (EX 14), builds the shuffled host list and queues the download.
  // needed: expected file size, header included; mask: host-pair bits 0..9; version: the
  // file's header version (sent as f; a file started from scratch takes the server's).
  void Start(const QString& name, qint64 needed, int mask, int version);
  // Sets the stop flag and aborts the request in flight.
  void Stop();

  // The open course's content path on the server: "LID/ACCESS/CID/" (hexadecimal).
  void SetPath(const QString& path);
  QString Status() const;
  void SetStatus(const QString& text);

  // The error of a download that ended without a fault short of the expected size (the
  // server's file is shorter than the item's size): "not completely uploaded yet".
  static constexpr int Short = 582;

  // Read on any thread.
  bool Running() const { return running; }  // a download is in progress
  bool Ready() const { return ready; }      // bytes of this download are on disk
  int Error() const { return error; }       // the code that ended it, or 0
  int Attempts() const { return attempt; }  // requests made in this download
  qint64 Size() const;                      // bytes in the file, header included

 private:
  void Download();
  void Chunk();
  void Finished(int index, int n, const QString& hostName);
  // Judges the first bytes of an answer (Fit); false when it is not to be written.
  bool Accept(const QByteArray& bytes);

  // Downloader thread only (Start fills them while no download runs).
  QList<int> hosts;     // host pairs still in use, shuffled
  QString request;      // content path + file name
  qint64 expected = 0;  // file size, header included, of the download in progress
  qint64 media = 0;     // the item's media bytes, without the header
  // Of the request in flight: its answer was judged to continue the file; the file no
  // longer ended where it asked (another writer appended: ask again at once, from there).
  bool judged = false;
  bool moved = false;
  qint64 skip = 0;              // bytes of a whole-file answer still to pass over
  MediaFile* file;              // the decoder's; outlives this object
  std::function<void()> grown;  // set once by the constructor
  QNetworkAccessManager* manager = nullptr;
  QNetworkReply* reply = nullptr;

  // Written by the downloader thread (stop and the rest by Reset and Stop on the decoder
  // thread while no download runs, or to end one), read on any thread.
  std::atomic<bool> running{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> ready{false};
  std::atomic<int> error{0};
  std::atomic<int> version{3};  // sent as f
  std::atomic<int> attempt{0};  // requests made in this download; sent as r

  // Guards the status text and the content path, which other threads read and replace.
  mutable QMutex textMutex;
  QString status;
  QString path;
};
