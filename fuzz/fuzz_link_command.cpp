// Runs the linker on a command file of arbitrary bytes, beside a small module and library that
// its words may name.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_link_workdir.h"
#include "objfmt/library.h"
#include "objfmt/module.h"
#include "sixlink/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* sink = enterFuzzWorkDir();
  // Written every time: the words may name these files as the output and overwrite them.
  {
    const std::vector<uint8_t> m =
        fuzzModule(3, {0x12, 0xA9, 0x01, 0x60, 0x00},
                   {{objfmt::SYM_CODE, "start"}, {objfmt::SYM_UNDEFINED, "lib"}});
    writeFuzzInput("a.r", m.data(), m.size());
    const std::vector<uint8_t> lib = objfmt::buildLibrary(
        {{fuzzModule(1, {0x10, 0x60, 0x00}, {{objfmt::SYM_CODE, "lib"}}), {"lib"}}});
    writeFuzzInput("c.lib", lib.data(), lib.size());
  }
  // Words become file names that are read and written: keep them inside the working directory.
  for (size_t i = 0; i < size; ++i)
    if ((data[i] & 0x7F) == '/' || (data[i] & 0x7F) == '\\') return 0;
  writeFuzzInput("cmd", data, size);
  sixlink::runLink({"-f", "cmd"}, sink);
  return 0;
}
