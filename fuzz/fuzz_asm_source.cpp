// sixasm source text; the first byte chooses -C (bit 0) and the gnu layout of reports (bit 1);
// the rest is the source.
#include "fuzz/fuzz_assembler.h"
#include "sixasm/opcodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  asmcore::MachineState state;
  state.cpuCheck = data[0] & 1;
  bool gnu = data[0] & 2;
  fuzzAssemble(sixasm::sixasmMachine, state, data + 1, size - 1,
               [gnu](asmcore::AsmState& as) { as.reports.gnu = gnu; });
  return 0;
}
