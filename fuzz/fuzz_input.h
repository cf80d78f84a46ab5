// Shared by the fuzz targets whose readers open files by name: a private scratch directory made
// once per process (under TMPDIR, else /tmp) and removed with its files when the process exits,
// and the input bytes written to a file in it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The path of `name` inside the scratch directory.
inline std::string fuzzScratchPath(const char* name) {
  // Set-up once per process: the scratch directory's name.
  static std::string dir;
  if (dir.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/sixkit-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
  }
  return dir + "/" + name;
}

// Writes the input to `path`, replacing what was there.
inline void writeFuzzInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}
