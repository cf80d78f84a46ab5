// The 24-bit BMP reader of pc2dhgr on arbitrary file contents: it must never crash, hang or store
// outside the canvas, and what it stores are colour numbers 0..15.
#include "fuzz/fuzz_canvas_input.h"
#include "pc2dhgr/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzCanvasReader(".BMP", data, size, pc2dhgr::readScreenTrueColourBmp);
  return 0;
}
