// The 24-bit BMP reader on arbitrary file contents: it must never crash, hang or read past its
// buffers, and a picture it accepts holds colour numbers 0..15 only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "pcimage/truecolour.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read-only set-up: the scratch path is made once per process.
  static const std::string base = fuzzScratchPath("IN");
  writeFuzzInput(base + ".BMP", data, size);

  static apple::LoresImage image;
  pcimage::PictureRead read = pcimage::readTrueColourBmp(base, image);
  // A damaged file says why; a picture taken has nothing to say.
  if ((read.damaged() && read.reason.empty()) || (read.taken() && !read.reason.empty()))
    std::abort();
  if (read.taken())
    for (uint8_t pixel : image.pixels)
      if (pixel > 15) std::abort();
  return 0;
}
