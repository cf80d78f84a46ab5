// The driver: command line, files, the loop over source lines and the end of the run.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "asmcore/state.h"

namespace asmcore {

// Runs the whole assembler on a command line (arguments without the program name): prints
// the banner, assembles, writes the module and the listing. Returns the exit status. `state` is
// the machine's own run state (may be null); reports go to `console`, fatal messages to
// `errors`.
int runAssembler(const AsmMachine& machine, const std::vector<std::string>& args,
                 MachineState* state, FILE* console = stdout, FILE* errors = stderr);
// Assembles an already opened source into an already opened object file (null: nothing
// written): every pass, the end, the tables and header. Returns the exit status (0 or 1);
// does not delete files. A fatal stop during a line returns 1 with as.pass.fatalStop set.
int assembleSource(AsmState& as);

}  // namespace asmcore
