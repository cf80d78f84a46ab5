// sixpca: the pseudo-code assembler.
#include "platform/cli.h"
#include "sixpca/pcode.h"

int main(int argc, char** argv) {
  static const ProgramInfo info = {
      "sixpca", "assemble pseudo-code into a relocatable object module for sixlink",
      "usage: sixpca [-L] [-S] [-O OBJECT] [-IDIR] [-ZAP] [SOURCE]\n"
      "  -L  write a listing (the object name with .l)\n"
      "  -S  squeeze branches into their short forms (two passes)\n"
      "  -O  name the object file (default SOURCE with .r)\n"
      "  -I  add a directory searched by include (also INCL65, separated by ';')\n"
      "  SOURCE is tried as typed, then with .asm; without it standard input is read\n"};
  // An information request ends the run here with status 0, before any assembler state exists.
  if (answerInfoOption(argc, argv, info)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  // Needed even without -S: pcaLabel and branch dereference as.state on every run. Being local to
  // main, it outlives both passes, so the squeeze table filled in the first is still there for the
  // second.
  MachineState state;
  return runAssembler(sixpcaMachine, args, &state);
}
