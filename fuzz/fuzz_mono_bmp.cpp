// The monochrome BMP reader of dhgrgray on arbitrary file contents: it must never crash, hang or
// read past its buffers, and a screen it accepts has bit 7 clear everywhere and zero block ends.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dhgrgray/monobmp.h"

static const std::string& workBase() {
  static const std::string base = [] {
    char dir[] = "/tmp/sixkit-fuzz-mono-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    return std::string(dir) + "/PIC";
  }();
  return base;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& base = workBase();
  FILE* f = std::fopen((base + ".BMP").c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  static DhgrImage image;
  clearDhgrImage(image);
  if (parseMonoBmp(image, base) == 0)
    for (size_t i = 0; i < DHGR_IMAGE_SIZE; ++i)
      if ((image.bytes[i] & 0x80) || ((i % 128) >= 120 && image.bytes[i])) std::abort();
  return 0;
}
