// The run of snd2c: its argument, the sound file read, BASE.TXT and BASE.BIN written, and what
// it prints.
#pragma once

#include "platform/cli.h"

namespace snd2c {

extern const platform::ProgramInfo SND2C_INFO;

// Returns the exit code: 0 when both outputs were written (and after the usage line), 1 when the
// sound file could not be read or was refused, or an output could not be written.
int runSnd2c(int argc, char** argv);

}  // namespace snd2c
