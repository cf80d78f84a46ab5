// sixrun PROGRAM [options]: runs an Apple II program on the built-in machine.
#pragma once

#include "platform/cli.h"

namespace sixrun {

extern const platform::ProgramInfo SIXRUN_INFO;

// Runs one command line and returns the exit code (see SIXRUN_USAGE).
int runSixrun(int argc, char** argv);

}  // namespace sixrun
