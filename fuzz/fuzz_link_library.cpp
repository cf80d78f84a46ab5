// Links a module that asks for the names a, b, c and _start against a library of arbitrary
// bytes, so that its dictionary is walked and its members are read in both passes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_link_workdir.h"
#include "objfmt/module.h"
#include "sixlink/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* sink = enterFuzzWorkDir();
  // Set-up once per process: the module needing the library's symbols, never written again.
  static bool ready = false;
  if (!ready) {
    const std::vector<uint8_t> m = fuzzModule(0, {0x00},
                                              {{objfmt::SYM_UNDEFINED, "a"},
                                               {objfmt::SYM_UNDEFINED, "b"},
                                               {objfmt::SYM_UNDEFINED, "c"},
                                               {objfmt::SYM_UNDEFINED, "_start"}});
    writeFuzzInput("need.r", m.data(), m.size());
    ready = true;
  }
  writeFuzzInput("x.lib", data, size);
  sixlink::runLink({"-n", "-t", "-o", "out", "need.r", "x.lib"}, sink);
  return 0;
}
