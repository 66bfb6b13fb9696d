// One row of the download list: delete button, the item's title, its status (percentage),
// and, once needed, an error icon and a spinner. Main thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class BButton;
class QLabel;
class SDownloads;
class WLoad;

class WDownload : public QWidget {
  Q_OBJECT

 public:
  WDownload(SDownloads* pane, qint64 id, const QByteArray& lid, const QByteArray& cid,
            const QByteArray& mid, bool low, qint64 size, const QString& name);

  // Hides the error icon; the spinner then stands still (paused) or turns.
  void Pause(bool paused);
  // Shows the error icon for a failure code (1 space, 2 open, 3 write; other codes keep
  // the previous tooltip).
  void Fail(int code, int sub);
  // Hides the error icon, if any (Reset Errors).
  void Clear();
  // The local file's name: hexadecimal id, "L" for the low-complexity variant, ".qorv".
  QString FileName() const;
  // Shows the progress (0..100) and names the row again.
  void Progress(int percent);
  // What the row says to assistive technology: "<title>, 40%, Paused" (and the failure).
  QString Spoken() const;

  const qint64 id;
  const QByteArray lid, cid, mid;
  const bool low;
  const qint64 size;  // media bytes without the header
  int error = 0;      // 0 none, below 0 interrupted, above 0 failed with that code
  QLabel* status;
  QLabel* name;
  BButton* remove;
  QLabel* errorIcon = nullptr;  // made at the first error
  WLoad* spinner = nullptr;     // made at the first pause or start
  SDownloads* pane;

 private:
  void Named();

  QString title;         // the item's whole title
  bool running = false;  // the spinner turns
};
