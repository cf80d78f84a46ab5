// The console's line reader on standard input: lines hold no LF and no more than LINE_LIMIT
// bytes, every byte of the input is returned or is a line end, and the end of input reads as
// empty lines without waiting.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read-only set-up: the scratch path is made once per process.
  static const std::string path = fuzzScratchPath("PROMPT");
  writeFuzzInput(path, data, size);
  if (!std::freopen(path.c_str(), "rb", stdin)) std::abort();
  size_t lineEnds = 0;
  for (size_t i = 0; i < size; ++i) lineEnds += data[i] == '\n';
  size_t returned = 0, lines = 0;
  while (!std::feof(stdin)) {
    std::string line = platform::readLine();
    if (line.size() > platform::LINE_LIMIT || line.find('\n') != std::string::npos) std::abort();
    returned += line.size();
    if (++lines > size + 1) std::abort();  // every call uses at least one byte until the end
  }
  // A CR is dropped only before a line end or at the end of a line piece.
  if (returned + lineEnds > size || returned + lineEnds + lines < size) std::abort();
  if (!platform::readLine().empty()) std::abort();
  return 0;
}
