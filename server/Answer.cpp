/*
 * Opens files for reading and ties each descriptor's lifetime to its shared object.
 */
#include "server/Answer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::shared_ptr<const OpenFile> OpenFile::Open(const std::string& path) {
  int fd;
  // An open interrupted by a signal is tried again, not reported.
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  return std::shared_ptr<const OpenFile>(new OpenFile(fd));
}

OpenFile::~OpenFile() { ::close(fd); }

qint64 OpenFile::Size() const {
  struct stat st {};
  return fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}
