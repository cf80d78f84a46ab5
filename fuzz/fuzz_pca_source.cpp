// sixpca source text; the first byte chooses -S (two passes over the same text), the rest is
// the source.
#include "fuzz/fuzz_assembler.h"
#include "sixpca/pcode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  asmcore::MachineState state;
  bool squeeze = data[0] & 1;
  fuzzAssemble(sixpca::sixpcaMachine, state, data + 1, size - 1, [squeeze](asmcore::AsmState& as) {
    if (squeeze) (void)sixpca::sixpcaMachine.option(as, 'S');
  });
  return 0;
}
