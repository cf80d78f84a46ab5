// The file lock: a second holder waits and gives up after its time, a waiter that wakes after
// the file was renamed over locks the new file, and a file made only to be locked goes again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/lock.h"
#include "tests/support/cli.h"
#include "tests/support/scratch_dir.h"

namespace {

// Gives 0 when fstat fails, so 0 stands for "no file" in the checks below. Going by descriptor, it
// keeps naming the opened file even after its path is renamed over.
ino_t inodeOf(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

// Looks the name up afresh, so after a rename it gives the new file's inode, and 0 once the name
// is gone.
ino_t inodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(FileLock, SecondHolderTimesOutThenGetsIt) {
  ScratchDir dir;
  const std::string path = dir.path() + "/L.lib";
  ASSERT_TRUE(writeFileBytes(path, "library"));
  platform::FileLock first = platform::lockExclusive(path, 1);
  ASSERT_EQ(first.status, platform::LockStatus::Locked);
  EXPECT_FALSE(first.created);
  const auto start = std::chrono::steady_clock::now();
  platform::FileLock second = platform::lockExclusive(path, 1);
  EXPECT_EQ(second.status, platform::LockStatus::TimedOut);
  // Only a lower bound, with 100 ms of slack under the one second asked for.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  platform::unlockFile(first, path);
  second = platform::lockExclusive(path, 1);
  EXPECT_EQ(second.status, platform::LockStatus::Locked);
  platform::unlockFile(second, path);
  EXPECT_EQ(readFileBytes(path), "library");  // not created by the lock: kept, even if empty
}

TEST(FileLock, WaiterLocksTheFileRenamedOverTheOld) {
  ScratchDir dir;
  const std::string path = dir.path() + "/L.lib", next = dir.path() + "/.L.lib.new";
  ASSERT_TRUE(writeFileBytes(path, "old"));
  platform::FileLock first = platform::lockExclusive(path, 5);
  ASSERT_EQ(first.status, platform::LockStatus::Locked);
  platform::FileLock second;
  std::thread waiter([&] { second = platform::lockExclusive(path, 5); });
  // Gives the waiter time to block on the old file. If it started later it would simply open the
  // new one, and the test would pass without trying the wake-up.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(writeFileBytes(next, "new"));
  // Must come before the unlock, so that the waiter wakes holding a file the path no longer names.
  ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
  platform::unlockFile(first, path);
  // The thread writes second, so it may be read only after the join.
  waiter.join();
  ASSERT_EQ(second.status, platform::LockStatus::Locked);
  EXPECT_EQ(inodeOf(second.fd), inodeOf(path));
  platform::unlockFile(second, path);
}

TEST(FileLock, MissingFileIsMadeAndRemovedWhenLeftEmpty) {
  ScratchDir dir;
  const std::string path = dir.path() + "/new.lib";
  platform::FileLock lock = platform::lockExclusive(path, 1);
  ASSERT_EQ(lock.status, platform::LockStatus::Locked);
  EXPECT_TRUE(lock.created);
  EXPECT_NE(inodeOf(path), 0u);
  platform::unlockFile(lock, path);
  EXPECT_EQ(inodeOf(path), 0u);
  // The parent directory is missing, so the file cannot be created either.
  const platform::FileLock none = platform::lockExclusive(dir.path() + "/no/such/dir/x", 1);
  EXPECT_EQ(none.status, platform::LockStatus::Failed);
  EXPECT_EQ(none.error, ENOENT);
}

}  // namespace
