// The emulator capture reader on arbitrary file contents: it must never crash, hang or read
// past its buffers, and a screen it accepts has bit 7 clear everywhere and zero block ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "pcimage/capture.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read-only set-up: the scratch path is made once per process.
  static const std::string name = fuzzScratchPath("CAP.BMP");
  writeFuzzInput(name, data, size);

  apple::DhgrImage image{};
  FILE* f = platform::openRead(name);
  if (!f) std::abort();
  const bool capture = pcimage::readAppleWinCapture(f, image);
  std::fclose(f);
  if (capture)
    for (size_t i = 0; i < apple::DHGR_IMAGE_SIZE; ++i)
      if ((image.bytes[i] & 0x80) || ((i % 128) >= 120 && image.bytes[i])) std::abort();
  return 0;
}
