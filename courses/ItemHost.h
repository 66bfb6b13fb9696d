// What a course item needs of the window it sits in: starting it, its menu's actions, its
// place in the download list, and whether it is the one open. The main window implements
// it; items find it through their top-level window. Main thread.
#pragma once

#include <QByteArray>
#include <QString>

class WContent;
class WMedia;

class ItemHost {
 public:
  virtual void Start(WContent* item) = 0;
  virtual void MarkDone(WContent* item, bool done) = 0;
  // Deletes the item's local files (Redownload).
  virtual void Remove(WMedia* item) = 0;
  // Adds an item variant of the open course to the download list; false when it is listed
  // already or the library refused it.
  virtual bool AddDownload(const QByteArray& mid, bool low, qint64 size, const QString& name) = 0;
  // Whether item is the open one, and whether an item plays (not paused).
  virtual bool IsOpen(const WContent* item) const = 0;
  virtual bool Plays() const = 0;

 protected:
  ~ItemHost() = default;
};
