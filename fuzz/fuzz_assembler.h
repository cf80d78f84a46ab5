// Assembles arbitrary bytes as source for one of the assemblers, in memory: the object module
// and the listing are thrown away, reports are not printed. An inserted file of any name ending
// in "self" is the input itself, so nesting and its limit are reached too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "asmcore/asmcore.h"

// SETUP is called with the fresh state before assembly (options of the machine).
template <typename Setup>
void fuzzAssemble(const asmcore::AsmMachine& machine, asmcore::MachineState& state,
                  const uint8_t* data, size_t size, Setup setup) {
  using namespace asmcore;
  FILE* source = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!source) return;
  FILE* sink = std::fopen("/dev/null", "wb");  // the error stream, and the listing
  AsmState as(machine);
  as.state = &state;
  as.reports.console = nullptr;
  as.reports.errorConsole = sink;
  as.listing.file.reset(std::fopen("/dev/null", "wb"));
  as.sources.openFile = [data, size](const std::string& name) -> FILE* {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, "self") != 0) return nullptr;
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
  };
  setup(as);
  putHeaderPlace(as);
  as.sources.push(OwnedFile(source), "fuzz");
  (void)assembleSource(as);
  if (sink) std::fclose(sink);
}
