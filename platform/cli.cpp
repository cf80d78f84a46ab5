/*
 * Scans the arguments from left to right for the shared long options, and keeps in a file-local
 * flag whether --quiet was met. The flag is false until that scan, so the scan must come before
 * any output that depends on quietRun.
 */
#include "platform/cli.h"

#include <cstdio>
#include <cstring>

namespace platform {

#ifndef SIXKIT_VERSION
#define SIXKIT_VERSION "0"
#endif

const char* sixkitVersion() { return SIXKIT_VERSION; }

namespace {
bool quiet = false;
}  // namespace

bool quietRun() { return quiet; }

bool answerInfoOption(int& argc, char** argv, const ProgramInfo& info) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--quiet") == 0) {
      quiet = true;
      for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];  // argv[argc] is the null pointer
      --argc;
      // The next argument has moved into slot i, so the index steps back; otherwise a --help right
      // after --quiet would be skipped.
      --i;
      continue;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("%s - %s\n\n%s", info.name, info.summary, info.usage);
      std::fflush(stdout);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s (sixkit) %s\n", info.name, SIXKIT_VERSION);
      std::fflush(stdout);
      return true;
    }
  }
  return false;
}

}  // namespace platform
