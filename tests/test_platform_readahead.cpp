// Files read ahead on threads come back in order, whole, as openInput gives them: passed over,
// missing, empty and beyond the window alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/readahead.h"
#include "tests/support/cli.h"
#include "tests/support/scratch_dir.h"

namespace {

// File i holds "file i" repeated i + 1 times.
std::string contentOf(size_t i) {
  std::string s;
  for (size_t k = 0; k <= i; ++k) s += "file " + std::to_string(i);
  return s;
}

class ReadAheadFiles : public InScratchDir {
 protected:
  std::vector<std::string> make(size_t count) {
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
      names.push_back("f" + std::to_string(i));
      EXPECT_TRUE(writeFileBytes(names.back(), contentOf(i)));
    }
    return names;
  }
};

std::string bytesOf(const platform::OpenedFile& f) {
  return std::string(f.bytes.begin(), f.bytes.end());
}

TEST_F(ReadAheadFiles, EveryFileInOrderOnAnyNumberOfThreads) {
  // More files than the window, so that readers wait for take and go on.
  const std::vector<std::string> names = make(700);
  for (int threads : {0, 1, 4}) {
    platform::ReadAhead ahead(names, 1 << 20, threads);
    for (size_t i = 0; i < names.size(); ++i) {
      platform::OpenedFile f;
      ASSERT_EQ(ahead.take(i, f), platform::OpenOutcome::Read) << threads << " " << i;
      ASSERT_EQ(bytesOf(f), contentOf(i)) << threads << " " << i;
    }
  }
}

TEST_F(ReadAheadFiles, PassedOverMissingEmptyAndLargeFiles) {
  std::vector<std::string> names = make(40);
  names[5] = "missing";
  ASSERT_TRUE(writeFileBytes("empty", ""));
  names[6] = "empty";
  platform::ReadAhead ahead(names, 64, 4);  // files 9 and up pass 64 bytes: left open
  platform::OpenedFile f;
  EXPECT_EQ(ahead.take(5, f), platform::OpenOutcome::Failed);  // 0-4 passed over
  EXPECT_EQ(ahead.take(6, f), platform::OpenOutcome::LeftOpen);
  ASSERT_NE(f.file, nullptr);
  EXPECT_EQ(std::fgetc(f.file), EOF);
  std::fclose(f.file);
  EXPECT_EQ(ahead.take(8, f), platform::OpenOutcome::Read);
  EXPECT_EQ(bytesOf(f), contentOf(8));
  ASSERT_EQ(ahead.take(30, f), platform::OpenOutcome::LeftOpen);
  char buffer[512] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer, f.file);
  std::fclose(f.file);
  EXPECT_EQ(std::string(buffer, n), contentOf(30));
  // Behind the last one taken, or past the end: nothing.
  EXPECT_EQ(ahead.take(8, f), platform::OpenOutcome::Failed);
  EXPECT_EQ(ahead.take(40, f), platform::OpenOutcome::Failed);
  // The files left untaken (31-39, some left open) are let go with the reader.
}

}  // namespace
