// One run of a program on the machine, and how it ended.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "machine/cpu.h"
#include "sixrun/keys.h"
#include "sixrun/program.h"
#include "sixrun/symbols.h"

namespace sixrun {

enum class Ending : uint8_t {
  Returned,      // RTS from the program's first level
  Exited,        // a jump to $3D0, $FF69, $E000 or $E003
  KeysUsedUp,    // waiting for a key, no keys left
  Brk,           // exit 3
  SelfLoop,      // a jump or branch to itself, STP, or WAI with nothing to wake it: exit 4
  CycleLimit,    // exit 5
  Undocumented,  // exit 6
  MissingRom,    // a call into the BASIC ROM area: exit 6
};

struct RunSetup {
  bool iie = true;
  bool cmos = false;
  uint16_t start = 0;
  uint64_t cycleLimit = 0;  // 0: none
  std::vector<KeyEvent> keys;
  std::vector<uint64_t> screenAt;  // ascending
  FILE* trace = nullptr;           // one line an instruction, or nothing
  FILE* output = nullptr;          // the characters the program writes through COUT
  const Symbols* symbols = nullptr;
  bool mono = false;  // double hi-res drawn as a monochrome monitor shows it
  bool window = false;
};

struct RunOutcome {
  Ending ending = Ending::Returned;
  machine::Registers registers;  // at the end (pc where the run stopped)
  uint16_t at = 0;               // the instruction the run stopped at
  uint16_t from = 0;             // MissingRom: the caller; Exited: where the jump was
  uint8_t opcode = 0;
  uint64_t cycles = 0;
  std::vector<uint64_t> clicks;               // the speaker's flips, by cycle
  std::vector<std::vector<uint8_t>> screens;  // each 560 x 384 R G B, in the order taken
  std::vector<uint8_t> finalScreen;           // the screen at the end
  std::string finalText;                      // the text page at the end, one line a row
  bool openLine = false;                      // COUT's output did not end with a line end
};

// The exit code of an ending.
int exitCodeOf(Ending ending);

// The one line on standard error for a non-zero exit (and for the keys running out), without
// its line end.
std::string describeEnding(const RunOutcome& outcome, const Symbols& symbols, uint64_t cycleLimit);

// Puts the runner's return address - 1 on the stack page (256 bytes at $0100) for an RTS from
// the program's first level, unless the program's own bytes lie there; returns the stack
// pointer the program starts with ($FD, or $FF when nothing was pushed).
uint8_t pushRunnerReturn(const Program& program, std::span<uint8_t, 0x100> stackPage,
                         uint16_t returnAddress);

// Runs the program on 64 KB of plain RAM.
RunOutcome runBare(const Program& program, const RunSetup& setup);

// Runs the program on the enhanced IIe with our firmware.
RunOutcome runIie(const Program& program, const RunSetup& setup);

// One trace line: cycle count, address and label, bytes, the instruction, registers and flags.
void writeTraceLine(FILE* f, uint64_t cycles, const machine::Registers& r, const uint8_t bytes[3],
                    bool cmos, const Symbols* symbols);

}  // namespace sixrun
