// sixpca: the pseudo-code assembler.
#include "platform/cli.h"
#include "sixpca/pcode.h"

// Hands the command line to the shared assembler front end with the pseudo-code machine and a
// fresh run state, and returns its result as the exit status. Information options are answered
// first and end the run with 0.
int main(int argc, char** argv) {
  static const platform::ProgramInfo info = {
      "sixpca", "assemble pseudo-code into a relocatable object module for sixlink",
      "usage: sixpca [-L] [-S] [-O OBJECT] [-IDIR] [-ZAP] [-DNAME[=VALUE]] [-MD]\n"
      "       [--diagnostics=gnu] [SOURCE]\n"
      "  -L  write a listing (the object name with .l)\n"
      "  -S  squeeze branches into their short forms (two passes)\n"
      "  -O  name the object file (default SOURCE with .r)\n"
      "  -I  add a directory searched by include (also INCL65, separated by ';')\n"
      "  -ZAP  delete the source after a successful run\n"
      "  -D  define NAME as an equate of VALUE (default 1) before the first line\n"
      "  -MD  also write OBJECT.d, the module's dependencies for make\n"
      "  --diagnostics=gnu  report FILE:LINE:COLUMN: error: ... for editors (also\n"
      "      SIXKIT_DIAGNOSTICS=gnu)\n"
      "  SOURCE is tried as typed, then with .asm; without it standard input is read\n"};
  if (platform::answerInfoOption(argc, argv, info)) return 0;
  // Leaves out argv[0]: "sixpca -S a.asm" gives two entries, -S first.
  std::vector<std::string> args(argv + 1, argv + argc);
  // Starts with squeezing off and no labels; declared here, it outlives the call, so what the
  // first pass records is there for the second.
  asmcore::MachineState state;
  return asmcore::runAssembler(sixpca::sixpcaMachine, args, &state);
}
