// The bare machine: 64 KB of plain RAM and nothing else, for routines and CPU tests. Every
// address reads and writes memory; there is no firmware, no I/O and no vector set up unless
// the program loads one.
#pragma once

#include "machine/cpu.h"

namespace machine {

using Bare = FlatRam;

}  // namespace machine
