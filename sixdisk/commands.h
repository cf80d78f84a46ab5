// The sixdisk commands: new, put, catalog, get, delete, lock and unlock on a DOS 3.3 disk image.
#pragma once

#include "platform/cli.h"

namespace sixdisk {

extern const platform::ProgramInfo SIXDISK_INFO;

// Runs one command line (argv[1] the command); returns the exit code: 0 done, 1 an input could
// not be read, an output not written or the disk refused the change, 2 a wrong command line.
int runSixdisk(int argc, char** argv);

}  // namespace sixdisk
