// The monochrome BMP reader of dhgrgray on arbitrary file contents: it must never crash, hang or
// read past its buffers, and a screen it accepts has bit 7 clear everywhere and zero block ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dhgrgray/monobmp.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read-only set-up: the scratch path is made once per process.
  static const std::string base = fuzzScratchPath("PIC");
  writeFuzzInput(base + ".BMP", data, size);

  apple::DhgrImage image{};
  apple::clearDhgrImage(image);
  if (dhgrgray::parseMonoBmp(image, base) == dhgrgray::MonoBmpRead::read)
    for (size_t i = 0; i < apple::DHGR_IMAGE_SIZE; ++i)
      if ((image.bytes[i] & 0x80) || ((i % 128) >= 120 && image.bytes[i])) std::abort();
  return 0;
}
