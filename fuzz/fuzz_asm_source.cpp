// Assembles arbitrary bytes as sixasm source, in memory: the object module and the listing are
// thrown away, reports are not printed. An instxt of any name ending in "self" inserts the
// input itself, so nesting and its limit are reached too. The first byte chooses -C.
#include <cstdint>
#include <cstdio>
#include <string>

#include "sixasm/opcodes.h"

namespace {

FILE* serveInserted(const uint8_t* data, size_t size, const std::string& name) {
  if (name.size() < 4 || name.compare(name.size() - 4, 4, "self") != 0) return nullptr;
  return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

FILE* nullListing() {
  static FILE* f = std::fopen("/dev/null", "wb");
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* source = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!source) return 0;
  AsmState as;
  initAssembler(as, sixasmMachine);
  as.console = nullptr;
  as.objectFile = nullptr;
  as.listingFile = nullListing();
  MachineState state;
  state.cpuCheck = data[0] & 1;
  as.state = &state;
  as.openFile = [data, size](const std::string& name) { return serveInserted(data, size, name); };
  static const uint8_t placeholder[MODULE_HEADER_SIZE] = {};
  putObjectBytes(as, placeholder, sizeof placeholder);
  pushSourceFile(as, source, true, "fuzz.a");
  assembleSource(as);
  closeInsertedFiles(as);
  std::fclose(as.files[0].file);
  as.files.clear();
  freeAssembler(as);
  return 0;
}
