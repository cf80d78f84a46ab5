// Links one object file of arbitrary bytes through both passes and the symbol files.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_link_workdir.h"
#include "sixlink/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* sink = enterFuzzWorkDir();
  writeFuzzInput("x.r", data, size);
  sixlink::runLink({"-n", "-t", "-r", "-o", "out", "x.r"}, sink);
  return 0;
}
