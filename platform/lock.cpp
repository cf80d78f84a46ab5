#include "platform/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/files.h"

namespace platform {

namespace {

// The name opened for reading and writing, else for reading (a library one may only read can
// still be locked); created when it does not exist.
int openForLock(const std::string& path, bool& created) {
  created = false;
  for (;;) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) return -1;  // else another run made it first: open that one
  }
}

// True when `fd` is still the file that `path` names.
bool stillNamed(int fd, const std::string& path) {
  struct stat a, b;
  return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

FileLock lockExclusive(const std::string& name, int seconds) {
  const std::string path = hostPath(name);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  FileLock lock;
  for (;;) {
    lock.fd = openForLock(path, lock.created);
    if (lock.fd < 0) {
      lock.status = LockStatus::Failed;
      lock.error = errno;
      return lock;
    }
    // Polled rather than blocking, so that the wait has an end.
    auto pause = std::chrono::microseconds(200);
    while (flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) ||
          std::chrono::steady_clock::now() >= deadline) {
        const bool timedOut = errno == EWOULDBLOCK || errno == EINTR;
        lock.error = errno;
        close(lock.fd);
        lock.fd = -1;
        lock.status = timedOut ? LockStatus::TimedOut : LockStatus::Failed;
        return lock;
      }
      std::this_thread::sleep_for(pause);
      if (pause < std::chrono::milliseconds(20)) pause *= 2;
    }
    if (stillNamed(lock.fd, path)) {
      lock.status = LockStatus::Locked;
      return lock;
    }
    // Replaced (or removed) while this run waited: lock what the name leads to now.
    close(lock.fd);
    lock.fd = -1;
  }
}

void unlockFile(FileLock& lock, const std::string& name) {
  if (lock.fd < 0) return;
  if (lock.created) {
    struct stat st;
    const std::string path = hostPath(name);
    if (stillNamed(lock.fd, path) && fstat(lock.fd, &st) == 0 && st.st_size == 0)
      unlink(path.c_str());
  }
  close(lock.fd);  // ends the flock
  lock.fd = -1;
  lock.status = LockStatus::Failed;
}

}  // namespace platform
