// Assembles arbitrary bytes as source for one of the assemblers, in memory: the object module
// and the listing are thrown away, reports are not printed. An inserted file of any name ending
// in "self" is the input itself, so nesting and its limit are reached too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "asmcore/asmcore.h"

inline FILE* fuzzNullListing() {
  // Set-up once per process: a sink for what the runs print, nothing read back.
  static FILE* f = std::fopen("/dev/null", "wb");
  return f;
}

// SETUP is called with the fresh state before assembly (options of the machine).
template <typename Setup>
void fuzzAssemble(const AsmMachine& machine, MachineState& state, const uint8_t* data, size_t size,
                  Setup setup) {
  FILE* source = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!source) return;
  AsmState as;
  as.state = &state;
  initAssembler(as, machine);
  as.console = nullptr;
  as.errorConsole = fuzzNullListing();
  as.objectFile = nullptr;
  as.listingFile = fuzzNullListing();
  as.openFile = [data, size](const std::string& name) -> FILE* {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, "self") != 0) return nullptr;
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
  };
  setup(as);
  // Read-only: the zeros standing for the module header.
  static const uint8_t placeholder[objfmt::MODULE_HEADER_SIZE] = {};
  bool writing = as.writeOutput;
  as.writeOutput = true;
  putObjectBytes(as, placeholder, sizeof placeholder);
  as.writeOutput = writing;
  pushSourceFile(as, source, true, "fuzz");
  try {
    assembleSource(as);
  } catch (const AsmFatalStop&) {
  }
  closeInsertedFiles(as);
  std::fclose(as.files[0].file);
  as.files.clear();
  freeAssembler(as);
}
