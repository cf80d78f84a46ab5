// Runs the linker on a command file of arbitrary bytes, beside a small module and library that
// its words may name.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_link_workdir.h"
#include "objfmt/library.h"
#include "objfmt/module.h"
#include "sixlink/link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* sink = enterFuzzWorkDir();
  // Written every time: the words may name these files as the output and overwrite them.
  {
    std::vector<uint8_t> m(MODULE_HEADER_SIZE, 0);
    m.insert(m.end(), {0x12, 0xA9, 0x01, 0x60, 0x00});
    const size_t tables = m.size();
    appendSymbolEntry(m, SYM_CODE, SYMF_GLOBAL, 0, "start");
    appendSymbolEntry(m, SYM_UNDEFINED, SYMF_GLOBAL, 0, "lib");
    ModuleHeader h;
    h.magic = OBJ_MAGIC;
    h.codeSize = 3;
    h.symbolOffset = static_cast<uint16_t>(tables);
    h.namedCount = 2;
    h.moduleSize = 256;
    m.resize(256, 0);
    encodeModuleHeader(h, m.data());
    writeFuzzInput("a.r", m.data(), m.size());
    std::vector<uint8_t> member(MODULE_HEADER_SIZE, 0);
    member.insert(member.end(), {0x10, 0x60, 0x00});
    const size_t memberTables = member.size();
    appendSymbolEntry(member, SYM_CODE, SYMF_GLOBAL, 0, "lib");
    h.codeSize = 1;
    h.symbolOffset = static_cast<uint16_t>(memberTables);
    h.namedCount = 1;
    member.resize(256, 0);
    encodeModuleHeader(h, member.data());
    const std::vector<uint8_t> lib = buildLibrary({{member, {"lib"}}});
    writeFuzzInput("c.lib", lib.data(), lib.size());
  }
  // Words become file names that are read and written: keep them inside the working directory.
  for (size_t i = 0; i < size; ++i)
    if ((data[i] & 0x7F) == '/' || (data[i] & 0x7F) == '\\') return 0;
  writeFuzzInput("cmd", data, size);
  runLink({"-f", "cmd"}, sink);
  return 0;
}
