// The documented instructions of the 6502 and the WDC 65C02 with their published timings,
// written out here for the tests (grouped by mnemonic, as the data sheets list them) so that the
// cores' own tables are checked against an independent copy.
#pragma once

#include <cstdint>
#include <vector>

namespace machinetest {

enum class Mode : uint8_t {
  Imp,
  Acc,
  Imm,
  Zp,
  Zpx,
  Zpy,
  Abs,
  Abx,
  Aby,
  Izx,
  Izy,
  Izp,
  Rel,  // branches: +1 taken, +1 more onto another page
  JmpAbs,
  JmpInd,
  JmpAbx,
  Jsr,
  Rts,
  Rti,
  Brk,
  ZpRel,  // BBR/BBS: zero page, then a branch offset
  Stack,  // pushes and pulls
  Nop2,
  Nop3,  // the 65C02's unused opcodes, two and three bytes wide
};

struct Op {
  const char* name;
  Mode mode;
  uint8_t opcode;
  uint8_t cycles;
  bool pagePenalty;  // +1 when the indexed address crosses a page (reads; 65C02 shifts too)
  bool store;        // writes memory (or modifies it)
};

inline int operandBytes(Mode m) {
  switch (m) {
    case Mode::Imp:
    case Mode::Acc:
    case Mode::Rts:
    case Mode::Rti:
    case Mode::Stack: return 0;
    case Mode::Brk: return 1;
    case Mode::Abs:
    case Mode::Abx:
    case Mode::Aby:
    case Mode::JmpAbs:
    case Mode::JmpInd:
    case Mode::JmpAbx:
    case Mode::Jsr:
    case Mode::ZpRel:
    case Mode::Nop3: return 2;
    default: return 1;
  }
}

std::vector<Op> nmosOps();
std::vector<Op> cmosOps();  // the whole 65C02 set, NMOS instructions with 65C02 timings included

}  // namespace machinetest
