// A private working directory for in-process link runs, and a sink for their messages.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline FILE* enterFuzzWorkDir() {
  static FILE* sink = nullptr;
  if (!sink) {
    char pattern[] = "/tmp/sixkit-fuzz-link-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
    sink = std::fopen("/dev/null", "w");
  }
  return sink;
}

inline void writeFuzzFile(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}
