// The native lo-res reader on arbitrary file contents: the first byte chooses the name typed
// (and so the linear file or the page files read), the rest is every file of the set. It must
// never crash or read past its buffers, and a picture it accepts holds colour numbers 0..15.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apple/lores_files.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read-only set-up: the scratch path is made once per process.
  static const std::string base = fuzzScratchPath("N");
  // Read-only: the extensions the reader is asked for.
  static const char* const typed[] = {".DLO", ".DTO", ".SLO", ".STO", ".DL1",
                                      ".DL2", ".SL2", ".dt1", ".sLo", ".DLX"};
  if (size == 0) return 0;
  const char* extension = typed[data[0] % (sizeof typed / sizeof typed[0])];
  for (const char* name : {".DLO", ".DTO", ".SLO", ".STO", ".DL1", ".DL2", ".SL2"})
    writeFuzzInput(base + name, data + 1, size - 1);

  apple::LoresImage image{};
  if (readNativeLores(base + extension, base, image) == 0)
    for (uint8_t pixel : image.pixels)
      if (pixel > 15) std::abort();
  return 0;
}
