// The 24-bit BMP reader on arbitrary file contents: it must never crash, hang or read past its
// buffers, and a picture it accepts holds colour numbers 0..15 only.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pcimage/truecolour.h"

static const std::string& workBase() {
  static const std::string base = [] {
    char dir[] = "/tmp/sixkit-fuzz-truecolour-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    return std::string(dir) + "/IN";
  }();
  return base;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& base = workBase();
  FILE* f = std::fopen((base + ".BMP").c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  static LoresImage image;
  if (readTrueColourBmp(base, image) == 0)
    for (uint8_t pixel : image.pixels)
      if (pixel > 15) std::abort();
  return 0;
}
