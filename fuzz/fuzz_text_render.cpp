// The text renderer on arbitrary text and options: the first line of the input is a list of
// option arguments separated by blanks, the rest the text file. Drawing must never crash or
// write outside the picture, and the picture holds colour numbers 0..15 only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "grabdlgr/grabdlgr.h"
#include "grabdlgr/text.h"

using namespace grabdlgr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read-only set-up: the scratch path is made once per process.
  static const std::string base = fuzzScratchPath("T");
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t end = input.find('\n');
  std::string optionLine = end == std::string::npos ? input : input.substr(0, end);
  std::string text = end == std::string::npos ? "" : input.substr(end + 1);
  writeFuzzInput(base + ".TXT", reinterpret_cast<const uint8_t*>(text.data()), text.size());

  GrabOptions options;
  size_t at = 0;
  while (at < optionLine.size()) {
    size_t blank = optionLine.find(' ', at);
    if (blank == std::string::npos) blank = optionLine.size();
    (void)applyGrabOption(optionLine.substr(at, blank - at), options);
    at = blank + 1;
  }
  applyLineColourRule(options.text);
  options.text.single = options.output.single;

  apple::LoresImage image{};
  (void)renderTextFile(image, base, options.overlayText, options.text);
  drawFrame(image, options.text);
  for (int top = -8; top <= 48; top += 7) renderTextLine(image, text, top, top & 7, options.text);
  for (uint8_t pixel : image.pixels)
    if (pixel > 15) std::abort();
  return 0;
}
