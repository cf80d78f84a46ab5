// sixasm source text; the first byte chooses -C; the rest is the source.
#include "fuzz/fuzz_assembler.h"
#include "sixasm/opcodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  MachineState state;
  state.cpuCheck = data[0] & 1;
  fuzzAssemble(sixasmMachine, state, data + 1, size - 1, [](AsmState&) {});
  return 0;
}
