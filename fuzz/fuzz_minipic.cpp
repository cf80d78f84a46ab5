// Any file through clip2pc's Minipic reader and the BMP encoder.
#include <cstdint>
#include <cstdlib>

#include "clip2pc/minipic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static clip2pc::Minipic picture;
  if (size > clip2pc::MINIPIC_READ_LIMIT)
    size = clip2pc::MINIPIC_READ_LIMIT;  // the file reader stops there
  if (clip2pc::loadMinipic(std::span<const uint8_t>(data, size), picture) !=
      clip2pc::MinipicRead::loaded) {
    if (size == 576 || size == 605) std::abort();
    return 0;
  }
  static uint8_t bmp[clip2pc::MINIPIC_BMP_SIZE];
  clip2pc::encodeMinipicBmp(picture, bmp);
  // Only black (0) and white (15) appear in the pixels.
  for (size_t i = 118; i < clip2pc::MINIPIC_BMP_SIZE; ++i) {
    uint8_t hi = bmp[i] >> 4, lo = bmp[i] & 15;
    if ((hi != 0 && hi != 15) || (lo != 0 && lo != 15)) std::abort();
  }
  return 0;
}
