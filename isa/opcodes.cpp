#include "isa/opcodes.h"

namespace isa {

namespace {

constexpr bool lessBytes(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x != y) return x < y;
    if (!x) return false;
  }
}

constexpr bool sorted() {
  for (int i = 1; i < INSTRUCTION_ROWS; ++i)
    if (!lessBytes(instructionRows[i - 1].mnemonic, instructionRows[i].mnemonic)) return false;
  return true;
}
static_assert(sorted(), "the instruction rows must be sorted");

// The 65C02's additions to the 6502: the classic 27, the bit instructions (rmb, smb, bbr, bbs:
// low nibble 7 and F), wai and stp.
struct CmosSet {
  bool is[256];
  constexpr CmosSet() : is() {
    constexpr uint8_t classic[] = {0x04, 0x0C, 0x12, 0x14, 0x1A, 0x1C, 0x32, 0x34, 0x3A,
                                   0x3C, 0x52, 0x5A, 0x64, 0x72, 0x74, 0x7A, 0x7C, 0x80,
                                   0x89, 0x92, 0x9C, 0x9E, 0xB2, 0xD2, 0xDA, 0xF2, 0xFA};
    static_assert(sizeof classic == 27);
    for (uint8_t op : classic) is[op] = true;
    for (int op = 0x07; op < 0x100; op += 8) is[op] = true;  // x7 and xF
    is[0xCB] = is[0xDB] = true;
  }
};
constexpr CmosSet CMOS;

constexpr uint8_t modeLength(Mode m) {
  switch (m) {
    case Mode::Implied:
    case Mode::Accumulator: return 1;
    case Mode::Absolute:
    case Mode::AbsoluteX:
    case Mode::AbsoluteY:
    case Mode::Indirect:
    case Mode::AbsoluteIndexedIndirect:
    case Mode::ZeroPageRelative: return 3;
    default: return 2;
  }
}

// The mode of a slot in a row of a kind; Implied for slots that hold no instruction of their
// own (the shifts' implied slot repeats their accumulator opcode).
constexpr bool slotMode(Kind kind, int slot, Mode& mode) {
  switch (kind) {
    case Kind::Implied: mode = Mode::Implied; return slot == SLOT_IND;
    case Kind::Branch: mode = Mode::Relative; return slot == SLOT_ZP;
    case Kind::BitZeroPage: mode = Mode::ZeroPage; return slot == SLOT_ZP;
    case Kind::BitBranch: mode = Mode::ZeroPageRelative; return slot == SLOT_ZP;
    case Kind::LongBranch:
    case Kind::SignedBranch: return false;  // built of other instructions
    default: break;
  }
  switch (slot) {
    case SLOT_IND:
      if (kind == Kind::Shift) return false;
      mode = kind == Kind::Jump ? Mode::Indirect : Mode::ZeroPageIndirect;
      return true;
    case SLOT_ACC: mode = Mode::Accumulator; return true;
    case SLOT_IMM: mode = Mode::Immediate; return true;
    case SLOT_ZP: mode = Mode::ZeroPage; return true;
    case SLOT_INDX:
      mode = kind == Kind::Jump ? Mode::AbsoluteIndexedIndirect : Mode::IndexedIndirect;
      return true;
    case SLOT_INDY: mode = Mode::IndirectIndexed; return true;
    case SLOT_ZPX: mode = Mode::ZeroPageX; return true;
    case SLOT_ZPY: mode = Mode::ZeroPageY; return true;
    case SLOT_ABS: mode = Mode::Absolute; return true;
    case SLOT_ABSX: mode = Mode::AbsoluteX; return true;
    default: mode = Mode::AbsoluteY; return true;
  }
}

struct DecodeTable {
  Decoded op[256];
  int defined = 0;
  bool clash = false;  // two rows claim one opcode (other than the implied aliases)
  constexpr DecodeTable() : op() {
    for (Decoded& d : op) d = {nullptr, Mode::Implied, 1, false};
    // Rows with operands first, so that dec a wins over its implied alias dea.
    for (int pass = 0; pass < 2; ++pass) {
      for (const InstructionRow& row : instructionRows) {
        if ((row.kind == Kind::Implied) != (pass == 1)) continue;
        for (int s = 0; s < SLOT_COUNT; ++s) {
          Mode mode = Mode::Implied;
          uint8_t code = row.slot[s];
          if (!slotMode(row.kind, s, mode)) continue;
          // bbs7's opcode is the byte that marks a missing form elsewhere.
          if (code == NO_OPCODE && row.kind != Kind::BitBranch) continue;
          if (op[code].mnemonic) {
            if (pass == 0) clash = true;
            continue;
          }
          op[code] = {row.mnemonic, mode, modeLength(mode), CMOS.is[code]};
          ++defined;
        }
      }
    }
  }
};
constexpr DecodeTable DECODE;
// 151 opcodes of the 6502 and 61 of the 65C02's own.
static_assert(!DECODE.clash && DECODE.defined == 212);

constexpr int cmosCount() {
  int n = 0;
  for (bool b : CMOS.is) n += b;
  return n;
}
static_assert(cmosCount() == 61);

}  // namespace

const Decoded& decodeOpcode(uint8_t opcode) { return DECODE.op[opcode]; }

bool is65C02Opcode(uint8_t opcode) { return CMOS.is[opcode]; }

}  // namespace isa
