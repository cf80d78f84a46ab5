// sixasm: the 6502/65C02 cross assembler.
#include "platform/cli.h"
#include "sixasm/opcodes.h"

// Hands the command line to the shared asmcore front end together with the 6502 machine
// description. An information option is answered first and ends the run with 0; otherwise the
// front end's result is the exit code.
int main(int argc, char** argv) {
  static const platform::ProgramInfo info = {
      "sixasm", "assemble 6502 and 65C02 source into a relocatable object module for sixlink",
      "usage: sixasm [-L] [-C] [-O OBJECT] [-IDIR] [-ZAP] [-DNAME[=VALUE]] [-MD]\n"
      "       [--diagnostics=gnu] [SOURCE]\n"
      "  -L  write a listing (the source name with .lst)\n"
      "  -C  refuse the opcodes and addressing modes only the 65C02 has\n"
      "  -O  name the object file (default SOURCE with .r)\n"
      "  -I  add a directory searched by instxt (also INCL65, separated by ';')\n"
      "  -ZAP  delete the source after a successful run\n"
      "  -D  define NAME as an equate of VALUE (default 1) before the first line\n"
      "  -MD  also write OBJECT.d, the module's dependencies for make\n"
      "  --diagnostics=gnu  report FILE:LINE:COLUMN: error: ... for editors (also\n"
      "      SIXKIT_DIAGNOSTICS=gnu)\n"
      "  SOURCE is tried as typed, then with .a; without it standard input is read\n"};
  if (platform::answerInfoOption(argc, argv, info)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  // Starts with cpuCheck false, so 65C02 opcodes are accepted unless -C is given. The front end
  // gets a pointer to it, so it has to outlive the call.
  asmcore::MachineState state;
  return asmcore::runAssembler(sixasm::sixasmMachine, args, &state);
}
