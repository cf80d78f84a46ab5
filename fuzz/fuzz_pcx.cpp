// The CGA PCX reader on arbitrary file contents: it must never crash, hang or store
// outside the canvas, and what it stores are colour numbers 0..15.
#include "fuzz/fuzz_canvas_input.h"
#include "pcimage/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzCanvasReader(".PCX", data, size, pcimage::readCgaPcxCanvas);
  return 0;
}
