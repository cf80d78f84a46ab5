// The listing: each line of the main file with its location and up to six bytes a row, "xx" for
// a byte the linker fills in, written in text mode (CR LF). The listing owns its file until the
// run hands it over.
#pragma once

#include <cstdint>
#include <string>

#include "asmcore/limits.h"
#include "asmcore/owned_file.h"

namespace asmcore {

struct Listing {
  OutputFile file;  // null: no listing
  std::string name;
  // Bytes of the line: value, or -1 for a byte the linker fills in.
  int16_t bytes[LISTED_BYTES_MAX] = {};
  int count = 0;

  void record(int value) {
    if (count < LISTED_BYTES_MAX) bytes[count++] = static_cast<int16_t>(value);
  }
  // The line (with its newline) and its bytes; a line of a macro's expansion is marked "+" for
  // a line number. False when the file could not be written.
  [[nodiscard]] bool writeLine(const char* text, int lineNumber, bool fromExpansion,
                               uint16_t start);
};

}  // namespace asmcore
