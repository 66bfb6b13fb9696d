#include "tests/harness/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <sys/mount.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

const char* const Filler = "/.filler";  // a name no media file has

}  // namespace

SmallDisk::SmallDisk(const QString& f, qint64 bytes) : folder(f) {
  QDir().mkpath(folder);
  if (geteuid() != 0) {
    why = QStringLiteral("mounting a small tmpfs needs root");
    return;
  }
  const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
  if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) !=
      0) {
    why = QStringLiteral("mount tmpfs on %1: %2")
              .arg(folder, QString::fromLocal8Bit(strerror(errno)));
    return;
  }
  mounted = true;
}

SmallDisk::~SmallDisk() {
  if (!mounted) return;
  Free();
  // Detached: a file a test left open does not keep the mount (nor the test's folder).
  ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

bool SmallDisk::Fill() {
  QFile f(folder + QLatin1String(Filler));
  if (!f.open(QIODevice::Append | QIODevice::Unbuffered)) return false;
  const QByteArray block(4096, 'x');
  while (f.write(block) == block.size()) {
  }
  // The last block may have found a few bytes: fill them one by one.
  while (f.write("x", 1) == 1) {
  }
  return Available() == 0;
}

void SmallDisk::Free() { QFile::remove(folder + QLatin1String(Filler)); }

qint64 SmallDisk::Available() const { return QStorageInfo(folder).bytesAvailable(); }
