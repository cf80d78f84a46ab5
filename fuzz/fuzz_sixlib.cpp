// The librarian's readers on arbitrary bytes: the input as a library (listed, taken apart, a
// member deleted, a module added) and as an object file (made into a library).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_link_workdir.h"
#include "sixlib/librarian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* sink = enterFuzzWorkDir();
  const std::vector<uint8_t> good = fuzzModule(1, {0x10, 0x60, 0x00}, {{objfmt::SYM_CODE, "g"}});
  writeFuzzInput("good.r", good.data(), good.size());
  writeFuzzInput("x.lib", data, size);
  sixlib::runLibrarian({"-t", "x.lib"}, sink, sink);
  sixlib::runLibrarian({"--diagnostics=gnu", "-t", "x.lib"}, sink, sink);
  sixlib::runLibrarian({"-x", "x.lib"}, sink, sink);
  sixlib::runLibrarian({"-r", "x.lib", "good.r"}, sink, sink);
  writeFuzzInput("x.lib", data, size);
  sixlib::runLibrarian({"-d", "x.lib", "good"}, sink, sink);
  writeFuzzInput("x.r", data, size);
  sixlib::runLibrarian({"out.lib", "good.r", "x.r"}, sink, sink);
  return 0;
}
