// Exclusive locks on files that a program reads, changes and writes back through a temporary file
// and a rename (a disk image, a library): a second run on the same file waits for the first and
// then reads what the first wrote, so that neither change is lost.
#pragma once

#include <string>

enum class LockStatus { Locked, Missing, TimedOut, Failed };

struct FileLock {
  int fd = -1;
};

// Takes an exclusive lock on the file that `name` names (found as openRead finds it), waiting up
// to `timeoutMs` for another holder. The lock is on the file the name leads to once it is had: a
// file replaced by a rename while waiting is locked afresh. Held until unlockFile or the end of
// the process.
[[nodiscard]] LockStatus lockExclusive(const std::string& name, int timeoutMs, FileLock& lock);
void unlockFile(FileLock& lock);
