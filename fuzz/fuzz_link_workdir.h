// A private working directory for in-process link runs, a sink for their messages, and the
// small modules the targets put beside their input.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "objfmt/module.h"

// The directory is removed when the process exits normally (a crash leaves it to look at).
inline FILE* enterFuzzWorkDir() {
  // Set-up once per process: the working directory and a sink for what the run prints.
  static FILE* sink = [] {
    if (chdir(fuzzScratchPath(".").c_str()) != 0) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::current_path("/", ec);
      std::filesystem::remove_all(fuzzScratchPath(""), ec);
    });
    return std::fopen("/dev/null", "w");
  }();
  return sink;
}

// One 256-byte module: `code` bytes of code, its loader items, then a named table of global
// entries {type, name} of value 0.
inline std::vector<uint8_t> fuzzModule(
    uint16_t code, std::initializer_list<uint8_t> items,
    std::initializer_list<std::pair<uint8_t, const char*>> named) {
  std::vector<uint8_t> m(objfmt::MODULE_HEADER_SIZE, 0);
  for (uint8_t b : items) m.push_back(b);  // (an insert here draws a false bounds warning at -O2)
  const size_t tables = m.size();
  for (const auto& [type, name] : named)
    objfmt::appendSymbolEntry(m, type, objfmt::SYMF_GLOBAL, 0, name);
  objfmt::ModuleHeader h;
  h.magic = objfmt::OBJ_MAGIC;
  h.codeSize = code;
  h.symbolOffset = static_cast<uint16_t>(tables);
  h.namedCount = static_cast<uint16_t>(named.size());
  h.moduleSize = 256;
  m.resize(256, 0);
  objfmt::encodeModuleHeader(h, m.data());
  return m;
}
