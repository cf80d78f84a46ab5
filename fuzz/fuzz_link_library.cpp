// Links a module that asks for the names a, b, c and _start against a library of arbitrary
// bytes, so that its dictionary is walked and its members are read in both passes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_link_workdir.h"
#include "objfmt/module.h"
#include "sixlink/link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* sink = enterFuzzWorkDir();
  static bool ready = false;
  if (!ready) {
    std::vector<uint8_t> m(MODULE_HEADER_SIZE, 0);
    m.push_back(0);  // ITEM_END
    const size_t tables = m.size();
    for (const char* name : {"a", "b", "c", "_start"})
      appendSymbolEntry(m, SYM_UNDEFINED, SYMF_GLOBAL, 0, name);
    ModuleHeader h;
    h.magic = OBJ_MAGIC;
    h.symbolOffset = static_cast<uint16_t>(tables);
    h.namedCount = 4;
    h.moduleSize = 256;
    m.resize(256, 0);
    encodeModuleHeader(h, m.data());
    writeFuzzInput("need.r", m.data(), m.size());
    ready = true;
  }
  writeFuzzInput("x.lib", data, size);
  runLink({"-n", "-t", "-o", "out", "need.r", "x.lib"}, sink);
  return 0;
}
