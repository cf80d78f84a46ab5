/*
 * Turns one machine instruction into a line of assembler text. The first byte picks an entry of
 * the opcode table, and that entry's mode decides which operand bytes are shown and how they are
 * punctuated. Text and length come from the same entry, so a caller can print exactly the bytes
 * the text covers.
 */
#include "sixrun/disasm.h"

#include <cstdio>

#include "isa/opcodes.h"

namespace sixrun {

using isa::Mode;

std::string disassemble(const uint8_t bytes[3], uint16_t pc, bool cmos, int& length) {
  const isa::Decoded& d = isa::decodeOpcode(bytes[0]);
  char text[32];
  // An opcode the chosen processor lacks counts as one byte, so decoding can go on at the very
  // next byte.
  if (!d.mnemonic || (d.cmosOnly && !cmos)) {
    length = 1;
    std::snprintf(text, sizeof text, "fcb $%02X", bytes[0]);
    return text;
  }
  length = d.length;
  // The low byte comes first: $34 $12 gives $1234. Both values are worked out before the mode is
  // looked at, so all three bytes must be readable even for a one-byte instruction.
  const unsigned byte = bytes[1], word = bytes[1] | bytes[2] << 8;
  const char* m = d.mnemonic;
  switch (d.mode) {
    case Mode::Implied: std::snprintf(text, sizeof text, "%s", m); break;
    case Mode::Accumulator: std::snprintf(text, sizeof text, "%s a", m); break;
    case Mode::Immediate: std::snprintf(text, sizeof text, "%s #$%02X", m, byte); break;
    case Mode::ZeroPage: std::snprintf(text, sizeof text, "%s $%02X", m, byte); break;
    case Mode::ZeroPageX: std::snprintf(text, sizeof text, "%s $%02X,x", m, byte); break;
    case Mode::ZeroPageY: std::snprintf(text, sizeof text, "%s $%02X,y", m, byte); break;
    case Mode::Absolute: std::snprintf(text, sizeof text, "%s $%04X", m, word); break;
    case Mode::AbsoluteX: std::snprintf(text, sizeof text, "%s $%04X,x", m, word); break;
    case Mode::AbsoluteY: std::snprintf(text, sizeof text, "%s $%04X,y", m, word); break;
    case Mode::Indirect: std::snprintf(text, sizeof text, "%s ($%04X)", m, word); break;
    case Mode::IndexedIndirect: std::snprintf(text, sizeof text, "%s ($%02X,x)", m, byte); break;
    case Mode::IndirectIndexed: std::snprintf(text, sizeof text, "%s ($%02X),y", m, byte); break;
    case Mode::ZeroPageIndirect: std::snprintf(text, sizeof text, "%s ($%02X)", m, byte); break;
    case Mode::AbsoluteIndexedIndirect:
      std::snprintf(text, sizeof text, "%s ($%04X,x)", m, word);
      break;
    case Mode::Relative:
      // The offset is signed and counts from the next instruction: at $0810 an offset of $FE is
      // -2, giving $0810 again. The cast wraps the target at 64 KB.
      std::snprintf(text, sizeof text, "%s $%04X", m,
                    static_cast<uint16_t>(pc + 2 + static_cast<int8_t>(bytes[1])));
      break;
    case Mode::ZeroPageRelative:
      // Three bytes long with the offset last, so the count starts at pc + 3.
      std::snprintf(text, sizeof text, "%s $%02X,$%04X", m, byte,
                    static_cast<uint16_t>(pc + 3 + static_cast<int8_t>(bytes[2])));
      break;
  }
  return text;
}

}  // namespace sixrun
