// sixpca source text; the first byte chooses -S (two passes over the same text), the rest is
// the source.
#include "fuzz/fuzz_assembler.h"
#include "sixpca/pcode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  MachineState state;
  bool squeeze = data[0] & 1;
  fuzzAssemble(sixpcaMachine, state, data + 1, size - 1, [squeeze](AsmState& as) {
    if (squeeze) sixpcaMachine.option(as, 'S');
  });
  return 0;
}
