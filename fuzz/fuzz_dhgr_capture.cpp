// The emulator capture reader on arbitrary file contents: it must never crash, hang or read
// past its buffers, and a screen it accepts has bit 7 clear everywhere and zero block ends.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pcimage/capture.h"
#include "platform/files.h"

static const std::string& workName() {
  static const std::string name = [] {
    char dir[] = "/tmp/sixkit-fuzz-capture-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    return std::string(dir) + "/CAP.BMP";
  }();
  return name;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& name = workName();
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  static DhgrImage image;
  f = openRead(name);
  if (!f) std::abort();
  int result = readAppleWinCapture(f, image);
  std::fclose(f);
  if (result == 0)
    for (size_t i = 0; i < DHGR_IMAGE_SIZE; ++i)
      if ((image.bytes[i] & 0x80) || ((i % 128) >= 120 && image.bytes[i])) std::abort();
  return 0;
}
