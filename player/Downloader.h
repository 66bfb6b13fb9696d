// The progressive downloader: one HTTP GET at a time appends the rest of the playing
// item's file from the content hosts while the decoder reads it. Runs on its own thread
// with an event loop; Start is called on the decoder thread, SetPath on the main thread.
#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>

class Decoder;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

class Downloader : public QThread {
 public:
  Downloader(Decoder* decoder, QFile* file);
  ~Downloader() override;

  // Checks free space (EX 14), builds the shuffled host list and queues the download.
  // needed: expected file size, header included; mask: host-pair bits 0..9.
  void Start(const QString& name, qint64 needed, int mask);
  // Aborts the request in flight; the caller has set stop already.
  void Stop();

  // The open course's content path on the server: "LID/ACCESS/CID/" (hexadecimal).
  void SetPath(const QString& path);
  QString Status() const;
  void SetStatus(const QString& text);

  // The error of a download that ended without a fault short of the expected size (the
  // server's file is shorter than the item's size): "not completely uploaded yet".
  static constexpr int Short = 582;

  std::atomic<bool> running{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> ready{false};
  std::atomic<int> error{0};
  std::atomic<qint64> size{0};  // bytes in the local file, header included
  std::atomic<int> version{3};  // sent as f
  std::atomic<int> attempt{0};  // requests made in this download; sent as r

  // Guards every seek-and-write here and every seek-and-read of the decoder on the
  // shared file, so the file position is never interleaved.
  QMutex mutex;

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
  qint64 skip = 0;  // bytes of a whole-file answer still to pass over
  Decoder* decoder;
  QFile* file;  // the decoder's file object
  QNetworkAccessManager* manager = nullptr;
  QNetworkReply* reply = nullptr;

  // Guards the status text and the content path, which other threads read and replace.
  mutable QMutex textMutex;
  QString status;
  QString path;
};
