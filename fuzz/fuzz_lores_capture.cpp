// The lo-res capture reader on arbitrary file contents: it must never crash, hang or read past
// its buffers, and a picture it accepts holds colour numbers 0..15 only. The last byte chooses
// whether the version is detected or given as 116.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "grabdlgr/capture.h"

using namespace grabdlgr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read-only set-up: the scratch path is made once per process.
  static const std::string base = fuzzScratchPath("CAP");
  writeFuzzInput(base + ".BMP", data, size);

  apple::LoresImage image{};
  int version = size && (data[size - 1] & 1) ? 116 : 0;
  const int given = version;
  if (readAppleWinLoresCapture(base, false, version, image) == CaptureRead::Read) {
    for (uint8_t pixel : image.pixels)
      if (pixel > 15) std::abort();
    if (version != given && version != 117 && version != 120) std::abort();
  } else if (version != given) {
    std::abort();
  }
  return 0;
}
