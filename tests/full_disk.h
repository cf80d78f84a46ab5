// A full disk played by a file-size limit: the program runs under RLIMIT_FSIZE with SIGXFSZ
// ignored, so a write past the limit fails with EFBIG as it would on a full disk. After each
// run every output must be either its complete new content or the earlier file of that name (or
// no file, when there was none), never a partial file, and no temporary file may be left behind.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/cli.h"

struct FullDiskCase {
  std::string program;  // a built sixkit program
  std::vector<std::string> args;
  std::map<std::string, std::string> files;     // inputs and the earlier outputs
  std::map<std::string, std::string> complete;  // each output's complete new content
};

// Runs the case under each file-size limit; returns how many runs wrote every output complete.
inline int runUnderSizeLimits(const FullDiskCase& c, const std::vector<long>& limits) {
  int completeRuns = 0;
  for (long limit : limits) {
    CliOptions options;
    options.files = c.files;
    std::vector<std::string> args = {
        "-c", "trap '' XFSZ; exec prlimit --fsize=" + std::to_string(limit) + " -- \"$0\" \"$@\"",
        std::string(SIXKIT_BIN_DIR) + "/" + c.program};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliResult r = runTool("sh", args, options);
    bool allComplete = true;
    for (const auto& [name, content] : c.complete) {
      auto earlier = c.files.find(name);
      bool isComplete = r.files.count(name) && r.files[name] == content;
      // Without an earlier file, no file at all is the earlier state.
      bool isEarlier = earlier == c.files.end()
                           ? !r.files.count(name)
                           : r.files.count(name) && r.files[name] == earlier->second;
      EXPECT_TRUE(isComplete || isEarlier)
          << c.program << " under a limit of " << limit << ": " << name << " is "
          << (r.files.count(name) ? std::to_string(r.files[name].size()) + " bytes" : "missing");
      allComplete = allComplete && isComplete;
    }
    for (const auto& [name, content] : r.files)
      EXPECT_TRUE(c.files.count(name) || c.complete.count(name))
          << c.program << " under a limit of " << limit << " left " << name;
    if (allComplete) {
      EXPECT_EQ(r.status, 0) << c.program << " under a limit of " << limit << ": " << r.err;
      ++completeRuns;
    } else {
      EXPECT_NE(r.status, 0) << c.program << " under a limit of " << limit << " failed silently";
      EXPECT_NE(r.err, "") << c.program << " under a limit of " << limit;
    }
  }
  return completeRuns;
}

// Limits from 0 to past `size`, the edges of the 4 KiB stdio buffers among them.
inline std::vector<long> limitsUpTo(long size) {
  std::vector<long> limits = {0, 1, 2, 100, 4095, 4096, 4097, 8191, 8192, 8193};
  for (long l = 8192 + 1531; l < size; l += size / 12 + 1) limits.push_back(l);
  for (long l : {size - 1, size, size + 1}) limits.push_back(l);
  return limits;
}
