// The double hi-res file readers on arbitrary file contents: the input as NAME.2FC, and split in
// two as an NAME.AUX and NAME.BIN pair. They must never crash or read past their buffers; the
// whole-screen reader takes a file of exactly 16384 bytes only; every pixel of what was read
// decodes to one of the 16 colours.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "apple/dhgr.h"
#include "dhgr2pc/dhgr2pc.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read-only set-up: the scratch path is made once per process.
  static const std::string base = fuzzScratchPath("IN");
  writeFuzzInput(base + ".2FC", data, size);
  size_t half = size / 2;
  writeFuzzInput(base + ".AUX", data, half);
  writeFuzzInput(base + ".BIN", data + half, size - half);

  apple::DhgrImage image;
  apple::clearDhgrImage(image);
  const bool whole = dhgr2pc::readWhole2fc(image, base) == dhgr2pc::Whole2fcRead::read;
  if (whole != (size == apple::DHGR_IMAGE_SIZE)) std::abort();
  if (apple::readDhgr2fc(image, base) != 0) std::abort();
  if (apple::readDhgrPair(image, base) != 0) std::abort();
  uint8_t dots[apple::DHGR_DOTS];
  for (int y = 0; y < apple::DHGR_ROWS; ++y) {
    for (int x = 0; x < apple::DHGR_COLOUR_WIDTH; ++x) {
      int colour = apple::readDhgrPixel(image, x, y);
      if (colour < 0 || colour > 15) std::abort();
    }
    apple::unpackDhgrRow(image, y, dots);
    for (uint8_t dot : dots)
      if (dot > 1) std::abort();
  }
  return 0;
}
