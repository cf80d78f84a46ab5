// sixpic's JPEG glue on arbitrary bytes.
#include "fuzz/fuzz_sixpic_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzSixpicDecoder(sixpic::decodeJpeg, data, size);
  return 0;
}
