/*
 * Stops the run when the process opens a path outside the permitted folders. The C functions at
 * the end take over the library's names: they hand the path to Seen and then make the system call
 * through Raw. Seen lets everything pass until Watch has stored the two folders, and again after
 * Unwatch.
 */
#include "fuzz/Opens.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "fuzz/Fuzz.h"

namespace {

constexpr size_t PathBytes = 4096;
bool watching = false;
char allowedDir[PathBytes];
char trapDir[PathBytes];

// Folders Qt itself reads while it lays out text and decodes images.
const char* const System[] = {"/usr/",       "/etc/fonts/", "/var/cache/fontconfig/",
                              "/proc/",      "/sys/",       "/dev/null",
                              "/dev/urandom"};

// Matches whole path parts: "/tmp/a" covers "/tmp/a" and "/tmp/a/x" but not "/tmp/ab". dir must
// come without a closing slash, and an empty dir covers nothing.
bool Under(const char* path, const char* dir) {
  const size_t n = std::strlen(dir);
  return n && std::strncmp(path, dir, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

bool Cached(const char* path) {
  // Fontconfig's per-user cache
  return std::strstr(path, "/.cache/fontconfig/") != nullptr ||
         std::strstr(path, "/.fontconfig/") != nullptr ||
         std::strstr(path, "/.config/fontconfig/") != nullptr;
}

void Seen(int dirfd, const char* path) {
  if (!watching || !path) return;
  char full[PathBytes];
  if (path[0] != '/') {
    // Relative: to the working folder (or a folder descriptor, read through /proc).
    char base[PathBytes] = {0};
    if (dirfd == AT_FDCWD) {
      if (!getcwd(base, sizeof base)) base[0] = '\0';
    } else {
      char link[64];
      std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
      const ssize_t n = readlink(link, base, sizeof base - 1);
      // readlink writes no terminator, and its -1 on failure leaves base empty.
      base[n > 0 ? n : 0] = '\0';
    }
    std::snprintf(full, sizeof full, "%s/%s", base, path);
  } else {
    std::snprintf(full, sizeof full, "%s", path);
  }
  // ".." parts could leave a folder that the prefix says the path is in.
  const bool climbs =
      std::strstr(full, "/../") != nullptr ||
      (std::strlen(full) >= 3 && std::strcmp(full + std::strlen(full) - 3, "/..") == 0);
  // Tested before the system folders, so that a path under the trap is settled by allowedDir
  // alone. With trap "/tmp/t" and allowed "/tmp/t/data", "/tmp/t/data/q.png" passes and
  // "/tmp/t/q.png" stops the run.
  if (Under(full, trapDir)) {
    if (!climbs && Under(full, allowedDir)) return;
    std::fprintf(stderr, "==fuzz== opened outside the data folder: %s\n", full);
    Fuzz::Broken("a file outside the course's data folder was opened");
  }
  // A path with ".." parts gets no exemption here either, even if it would end in a system folder.
  if (!climbs) {
    for (const char* s : System)
      if (std::strncmp(full, s, std::strlen(s)) == 0) return;
    if (Cached(full)) return;
  }
  std::fprintf(stderr, "==fuzz== opened outside the data folder: %s\n", full);
  Fuzz::Broken("a file outside the course's data folder was opened");
}

// The mode argument exists only when a file may be created; reading it otherwise is undefined.
// O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared, or a plain folder open
// would count as creating.
int Mode(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

// Goes straight to the kernel, since calling open or openat here would enter the replacements
// below again. syscall returns -1 and sets errno, as callers of open expect.
int Raw(int dirfd, const char* path, int flags, int mode) {
  return int(syscall(SYS_openat, dirfd, path, flags, mode));
}

}  // namespace

namespace Opens {

void Watch(const QString& allowed, const QString& trap) {
  std::snprintf(allowedDir, sizeof allowedDir, "%s", allowed.toUtf8().constData());
  std::snprintf(trapDir, sizeof trapDir, "%s", trap.toUtf8().constData());
  // Comes last, when both folders are in place.
  watching = true;
}

void Unwatch() { watching = false; }

}  // namespace Opens

// The C library's entry points, replaced for the whole process: every open passes Seen.
extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = Mode(flags, args);
  va_end(args);
  Seen(AT_FDCWD, path);
  return Raw(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = Mode(flags, args);
  va_end(args);
  Seen(AT_FDCWD, path);
  return Raw(AT_FDCWD, path, flags | O_LARGEFILE, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = Mode(flags, args);
  va_end(args);
  // Seen needs dirfd too, to turn a relative path into a full one.
  Seen(dirfd, path);
  return Raw(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = Mode(flags, args);
  va_end(args);
  Seen(dirfd, path);
  return Raw(dirfd, path, flags | O_LARGEFILE, mode);
}

// Fortified glibc headers call this form and the next when the flags are not known at compile time
// and no mode was given, hence the 0.
int __open_2(const char* path, int flags) {
  Seen(AT_FDCWD, path);
  return Raw(AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags) {
  Seen(AT_FDCWD, path);
  return Raw(AT_FDCWD, path, flags | O_LARGEFILE, 0);
}

}  // extern "C"
