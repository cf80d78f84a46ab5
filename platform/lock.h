// An exclusive lock on a file that a run reads and then replaces (a library, a disk image), so
// that two runs on one file take turns instead of each writing back what it read and losing the
// other's change. The lock is flock(2) on the file itself, held from before the read until after
// the final rename; it ends with unlockFile or with the process.
//
// The file is replaced by a rename, so a run that waited may wake holding the lock on the file
// that was renamed over: lockExclusive then opens the name again and locks what it names now,
// and so always works on the latest file. A missing file is created empty, so that runs that
// create one take turns too (created tells the caller, who treats an empty file as no file).
#pragma once

#include <string>

namespace platform {

enum class LockStatus { Locked, TimedOut, Failed };

struct FileLock {
  LockStatus status = LockStatus::Failed;
  int fd = -1;
  bool created = false;  // this run made the (empty) file to lock it
  int error = 0;         // errno when Failed
};

// Waits at most `seconds` for the lock on `path` (the name exactly as built).
[[nodiscard]] FileLock lockExclusive(const std::string& path, int seconds);

// Gives the lock up. A file that this run created to lock and that is still empty is removed,
// so a run that wrote nothing leaves nothing behind.
void unlockFile(FileLock& lock, const std::string& path);

}  // namespace platform
