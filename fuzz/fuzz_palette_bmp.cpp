// The 16-colour BMP reader of the lo-res converter on arbitrary file contents: it must never crash,
// hang or store outside the canvas, and what it stores are colour numbers 0..15.
#include "fuzz/fuzz_canvas_input.h"
#include "pcimage/palettebmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzCanvasReader(".BMP", data, size, pcimage::readPaletteBmp);
  return 0;
}
