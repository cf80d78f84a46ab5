// The .PUT reader on arbitrary bytes, then what sniprast does with what it accepts: the array
// drawn on the four-colour screen and read back as raster rows. Nothing may read past the file's
// bytes or store outside the screen memory; an accepted fragment must fit its own array.
#include <cstdlib>
#include <vector>

#include "cga/cga.h"
#include "cga/getarray.h"
#include "fragments/put.h"
#include "fragments/raster.h"
#include "fuzz/fuzz_input.h"

using namespace cga;
using namespace fragments;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read-only set-up: the scratch path is made once per process.
  static const std::string path = fuzzScratchPath("F.PUT");
  writeFuzzInput(path, data, size);
  PutFragment fragment;
  if (readPutFragment(path, fragment) != PutResult::Ok) return 0;
  const std::optional<GetArrayShape> shape = getArrayShape(fragment.array);
  if (!shape) std::abort();
  if (shape->width != fragment.width || shape->height != fragment.height) std::abort();
  cgaFillMemory(0);
  if (cgaPut(fragment.array, 0, 0) != ArrayResult::Done) std::abort();
  int W = rasterWidth(fragment.width > RASTER_MAX_WIDTH ? RASTER_MAX_WIDTH : fragment.width);
  std::vector<uint8_t> pixels(W), out(W / 7 + 1);
  RasterColours colours;
  for (int j = 0; j < fragment.height; ++j) {
    for (int k = 0; k < W; ++k) pixels[k] = static_cast<uint8_t>(cgaPixel(k, j));
    buildRasterRow(pixels, colours, colours.paletteBit, out);
  }
  return 0;
}
