// sixasm: the 6502/65C02 cross assembler.
#include "sixasm/opcodes.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  MachineState state;
  return runAssembler(sixasmMachine, args, &state);
}
