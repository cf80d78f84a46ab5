// Title pictures through mkdos33p's reader: the first byte picks the form (raw, 160 or 192
// rows), the rest is the file.
#include <cstdint>
#include <cstdio>

#include "packagers/package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;  // fmemopen refuses an empty buffer
  // Read-only: the picture forms, by the first input byte.
  static const int forms[3] = {0, 160, 192};
  int rows = forms[data[0] % 3];
  FILE* f = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (!f) return 0;
  uint8_t buffer[packagers::PICTURE_SIZE];
  (void)packagers::loadPicture(f, rows, buffer);
  std::fclose(f);
  return 0;
}
