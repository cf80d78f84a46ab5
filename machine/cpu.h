// The 6502 and 65C02 cores. One instruction at a time over a memory type given as a template
// argument, so a flat 64 KB RAM compiles to plain array accesses and a machine with soft
// switches to its own decoder, with no indirect call on either.
//
// The memory type provides:
//   uint8_t read(uint16_t address);
//   void write(uint16_t address, uint8_t value);
// and, optionally,
//   bool stopRequested() const;  // checked after every instruction: true ends run() with Io
//   uint64_t clock;              // set to the cycle count as each instruction begins
//
// Cycles are counted exactly as the chips take them: the base count of each opcode, one more
// for an indexed read that crosses a page, one for a taken branch and one more when it lands on
// another page, one more for ADC/SBC in decimal mode on the 65C02. Bus-level details that only
// matter to hardware (the NMOS dummy reads and double writes) are not reproduced.
#pragma once

#include <cstdint>

namespace machine {

enum class CpuKind : uint8_t { Nmos6502, Cmos65C02 };

struct Registers {
  uint16_t pc = 0;
  uint8_t a = 0, x = 0, y = 0, s = 0xFF, p = 0x24;
};

namespace flag {
constexpr uint8_t C = 0x01, Z = 0x02, I = 0x04, D = 0x08, B = 0x10, U = 0x20, V = 0x40, N = 0x80;
}

enum class StepResult : uint8_t {
  Ok,            // the instruction ran
  Brk,           // BRK met with Cpu::breakStops set: not executed, pc at the BRK
  Undocumented,  // an opcode the NMOS 6502 does not document: not executed, pc at it
  Stopped,       // STP (65C02) ran: pc after it; the chip halts until reset
  Waiting,       // WAI (65C02) ran: pc after it; the chip waits for an interrupt
  SelfLoop,      // a jump or branch to its own address ran once: pc at it, it would loop forever
  Watch,         // a jump, call, return or branch landed in a watched page: pc at the target
  CycleLimit,    // run() only: the cycle limit was reached
  Io,            // the memory asked to stop (stopRequested) after the instruction
};

struct Cpu {
  Registers r;
  CpuKind kind = CpuKind::Nmos6502;
  uint64_t cycles = 0;
  uint16_t lastPc = 0;  // where the last instruction started (the one that stopped a run)
  uint8_t lastOpcode = 0;
  bool breakStops = true;  // BRK stops the run instead of going through $FFFE
  // 256 bytes, one a page: a non-zero entry makes control transfers into that page stop the
  // run with Watch (the runner then looks at the exact address). nullptr watches nothing.
  const uint8_t* watchPages = nullptr;
};

// Loads pc from the reset vector, sets I (and clears D on the 65C02), s to 0xFF.
template <class Mem>
void reset(Cpu& cpu, Mem& mem);

// Takes an IRQ (when I is clear) or an NMI (always): pushes pc and p (B clear) and jumps
// through $FFFE or $FFFA. Returns false for an IRQ that I masked. Ends a WAI.
template <class Mem>
[[nodiscard]] bool interrupt(Cpu& cpu, Mem& mem, bool nmi);

// Runs instructions until one of the results above, or until cpu.cycles reaches cycleLimit
// (an instruction that starts below the limit completes).
template <class Mem>
[[nodiscard]] StepResult run(Cpu& cpu, Mem& mem, uint64_t cycleLimit);

// Runs exactly one instruction (Ok when it ran and nothing above applies).
template <class Mem>
[[nodiscard]] StepResult step(Cpu& cpu, Mem& mem) {
  StepResult r = run(cpu, mem, cpu.cycles + 1);
  return r == StepResult::CycleLimit ? StepResult::Ok : r;
}

// The base cycle count of an opcode (0 for an NMOS opcode that does not exist), before the
// page-crossing, branch and decimal additions.
uint8_t baseCycles(CpuKind kind, uint8_t opcode);

// True for an opcode the kind of CPU documents (on the 65C02 every opcode is defined: the
// unused ones are NOPs of fixed length and timing).
bool documented(CpuKind kind, uint8_t opcode);

// A flat 64 KB of RAM: the fast path.
struct FlatRam {
  uint8_t bytes[65536] = {};
  uint8_t read(uint16_t address) const { return bytes[address]; }
  void write(uint16_t address, uint8_t value) { bytes[address] = value; }
};

}  // namespace machine

#include "machine/cpu_core.h"
