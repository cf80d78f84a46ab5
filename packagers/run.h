// The run of mkdos33 and mkdos33p: arguments, packaging and what they print.
#pragma once

#include "platform/cli.h"

namespace packagers {

extern const platform::ProgramInfo MKDOS33_INFO;
extern const platform::ProgramInfo MKDOS33P_INFO;

// mkdos33 (withPicture false) or mkdos33p. Returns the exit code: 0 when NAME.PRG was written
// (and after a usage line), 1 when the input could not be read or the output not written.
int runPackager(int argc, char** argv, bool withPicture);

}  // namespace packagers
