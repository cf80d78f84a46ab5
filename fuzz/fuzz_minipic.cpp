// Any file through clip2pc's Minipic reader and the BMP encoder.
#include <cstdint>
#include <cstdlib>

#include "clip2pc/minipic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Minipic picture{};
  if (size > MINIPIC_READ_LIMIT) size = MINIPIC_READ_LIMIT;  // the file reader stops there
  if (loadMinipic(data, size, picture) != 0) {
    if (size == 576 || size == 605) std::abort();
    return 0;
  }
  uint8_t bmp[MINIPIC_BMP_SIZE];
  encodeMinipicBmp(picture, bmp);
  // Only black (0) and white (15) appear in the pixels.
  for (size_t i = 118; i < MINIPIC_BMP_SIZE; ++i) {
    uint8_t hi = bmp[i] >> 4, lo = bmp[i] & 15;
    if ((hi != 0 && hi != 15) || (lo != 0 && lo != 15)) std::abort();
  }
  return 0;
}
