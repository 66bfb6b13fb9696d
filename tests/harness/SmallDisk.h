// A small file system for disk-full tests: a tmpfs of a given size mounted on a folder
// (root only), a filler file that takes every free byte and gives them back, and the
// unmount when the object goes. Main thread of the test program.
#pragma once

#include <QString>

class SmallDisk {
 public:
  // Mounts a tmpfs of `bytes` on folder (made when missing); what the folder held is
  // hidden until the unmount. Ok() tells whether it worked, Why() why not.
  SmallDisk(const QString& folder, qint64 bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Ok() const { return mounted; }
  QString Why() const { return why; }
  // Writes a filler file until the disk is full; false when it could not.
  bool Fill();
  // Removes the filler.
  void Free();
  qint64 Available() const;  // bytes

 private:
  QString folder;
  QString why;
  bool mounted = false;
};
