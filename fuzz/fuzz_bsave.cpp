// The BSAVE screen reader on arbitrary file contents: it must never crash, hang or store
// outside the canvas, and what it stores are colour numbers 0..15.
#include "fuzz/fuzz_canvas_input.h"
#include "pcimage/bsave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzCanvasReader(".BAS", data, size, pcimage::readBsaveCanvas);
  return 0;
}
