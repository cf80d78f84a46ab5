#include "platform/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace {

long long nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void pause10ms() {
  timespec t = {0, 10 * 1000 * 1000};
  nanosleep(&t, nullptr);
}

}  // namespace

LockStatus lockExclusive(const std::string& name, int timeoutMs, FileLock& lock) {
  long long deadline = nowMs() + timeoutMs;
  for (;;) {
    std::string path = findFile(name);
    if (path.empty()) return LockStatus::Missing;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LockStatus::Missing : LockStatus::Failed;
    bool had = false;
    while (!(had = flock(fd, LOCK_EX | LOCK_NB) == 0) && (errno == EWOULDBLOCK || errno == EINTR) &&
           nowMs() < deadline)
      pause10ms();
    if (!had) {
      int error = errno;
      close(fd);
      return error == EWOULDBLOCK ? LockStatus::TimedOut : LockStatus::Failed;
    }
    // The holder before us may have put a new file in place: then the lock is on the old one.
    struct stat held, current;
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &current) == 0 && held.st_dev == current.st_dev &&
        held.st_ino == current.st_ino) {
      lock.fd = fd;
      return LockStatus::Locked;
    }
    close(fd);
    if (nowMs() >= deadline) return LockStatus::TimedOut;
  }
}

void unlockFile(FileLock& lock) {
  if (lock.fd >= 0) close(lock.fd);
  lock.fd = -1;
}
