// A private working directory for in-process link runs, and a sink for their messages.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_input.h"

inline FILE* enterFuzzWorkDir() {
  static FILE* sink = [] {
    if (chdir(fuzzScratchPath(".").c_str()) != 0) std::abort();
    return std::fopen("/dev/null", "w");
  }();
  return sink;
}
