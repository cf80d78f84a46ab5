// The row palette file (.MAP) on arbitrary text: no line may crash the reader or set a row
// outside the 192 of the raster, and every row keeps a palette bit of 0 or 0x80.
#include <cstdlib>

#include "fragments/rasterfiles.h"
#include "fuzz/fuzz_input.h"

using namespace fragments;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read-only set-up: the scratch path is made once per process.
  static const std::string path = fuzzScratchPath("F.MAP");
  writeFuzzInput(path, data, size);
  // Guard bytes on both sides of the 192 rows catch a store outside them.
  uint8_t rows[194];
  for (uint8_t& r : rows) r = 0x80;
  rows[0] = rows[193] = 0x11;
  readRowPaletteMap(path, RowPalette(rows + 1, RASTER_MAX_ROWS), size % 2 ? 0x80 : 0);
  if (rows[0] != 0x11 || rows[193] != 0x11) std::abort();
  for (int k = 1; k <= 192; ++k)
    if (rows[k] != 0 && rows[k] != 0x80) std::abort();
  return 0;
}
