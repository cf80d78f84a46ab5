// sixasm source text; the first byte chooses -C.
#include "fuzz/fuzz_assembler.h"
#include "sixasm/opcodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  MachineState state;
  state.cpuCheck = data[0] & 1;
  fuzzAssemble(sixasmMachine, state, data, size, [](AsmState&) {});
  return 0;
}
