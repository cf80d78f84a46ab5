/*
 * Builds the lists of 6502 opcodes with their timings that tests can walk, one for the NMOS chip
 * and one for the 65C02. Both public functions start an empty vector and pass it to a shared
 * filler, whose flag switches the few points where the chips differ; the 65C02 list then gets its
 * own additions. Each row gives a label, addressing mode, opcode byte, base cycle count, whether
 * crossing a page costs one more cycle, and whether the instruction writes to its operand address.
 * The NMOS list ends up with the 151 documented opcodes, the 65C02 list with all 256, each once.
 */
#include "tests/machine_opcodes.h"

namespace machinetest {

namespace {

// The eight ALU rows share their layout: imm, zp, zp,x, abs, abs,x, abs,y, (zp,x), (zp),y.
struct Alu {
  const char* name;
  // izp is the (zp) form without an index, which only the 65C02 list takes up.
  uint8_t imm, zp, zpx, abs, abx, aby, izx, izy, izp;
};
// STA is not a row here: it has no immediate form, it writes, and its indexed forms take a fixed
// count instead of a page-crossing extra.
constexpr Alu ALU[] = {
    {"ORA", 0x09, 0x05, 0x15, 0x0D, 0x1D, 0x19, 0x01, 0x11, 0x12},
    {"AND", 0x29, 0x25, 0x35, 0x2D, 0x3D, 0x39, 0x21, 0x31, 0x32},
    {"EOR", 0x49, 0x45, 0x55, 0x4D, 0x5D, 0x59, 0x41, 0x51, 0x52},
    {"ADC", 0x69, 0x65, 0x75, 0x6D, 0x7D, 0x79, 0x61, 0x71, 0x72},
    {"LDA", 0xA9, 0xA5, 0xB5, 0xAD, 0xBD, 0xB9, 0xA1, 0xB1, 0xB2},
    {"CMP", 0xC9, 0xC5, 0xD5, 0xCD, 0xDD, 0xD9, 0xC1, 0xD1, 0xD2},
    {"SBC", 0xE9, 0xE5, 0xF5, 0xED, 0xFD, 0xF9, 0xE1, 0xF1, 0xF2},
};

// Shifts and increments: acc (0 for none), zp, zp,x, abs, abs,x.
struct Rmw {
  const char* name;
  // 0 can mean "none" in acc because opcode 0x00 is BRK, never an accumulator form.
  uint8_t acc, zp, zpx, abs, abx;
  bool shift;  // the 65C02 takes 6 (+1 across a page) for abs,x on shifts, 7 on INC/DEC
};
// clang-format off
constexpr Rmw RMW[] = {
    {"ASL", 0x0A, 0x06, 0x16, 0x0E, 0x1E, true}, {"ROL", 0x2A, 0x26, 0x36, 0x2E, 0x3E, true},
    {"LSR", 0x4A, 0x46, 0x56, 0x4E, 0x5E, true}, {"ROR", 0x6A, 0x66, 0x76, 0x6E, 0x7E, true},
    {"DEC", 0x00, 0xC6, 0xD6, 0xCE, 0xDE, false}, {"INC", 0x00, 0xE6, 0xF6, 0xEE, 0xFE, false},
};
// clang-format on

void common(std::vector<Op>& v, bool cmos) {
  for (const Alu& a : ALU) {
    if (a.imm != 0) v.push_back({a.name, Mode::Imm, a.imm, 2, false, false});
    v.push_back({a.name, Mode::Zp, a.zp, 3, false, false});
    v.push_back({a.name, Mode::Zpx, a.zpx, 4, false, false});
    v.push_back({a.name, Mode::Abs, a.abs, 4, false, false});
    // Indexed reads take the extra cycle only when the index carries into the next page: LDA abs,x
    // is 4 cycles, or 5 from $10FF with X = 1.
    v.push_back({a.name, Mode::Abx, a.abx, 4, true, false});
    v.push_back({a.name, Mode::Aby, a.aby, 4, true, false});
    v.push_back({a.name, Mode::Izx, a.izx, 6, false, false});
    v.push_back({a.name, Mode::Izy, a.izy, 5, true, false});
    if (cmos) v.push_back({a.name, Mode::Izp, a.izp, 5, false, false});
  }
  v.push_back({"STA", Mode::Zp, 0x85, 3, false, true});
  v.push_back({"STA", Mode::Zpx, 0x95, 4, false, true});
  v.push_back({"STA", Mode::Abs, 0x8D, 4, false, true});
  // An indexed store spends its extra cycle whether or not a page is crossed, so it is 5 flat with
  // the page flag off, where the loads have 4 and the flag on.
  v.push_back({"STA", Mode::Abx, 0x9D, 5, false, true});
  v.push_back({"STA", Mode::Aby, 0x99, 5, false, true});
  v.push_back({"STA", Mode::Izx, 0x81, 6, false, true});
  v.push_back({"STA", Mode::Izy, 0x91, 6, false, true});
  if (cmos) v.push_back({"STA", Mode::Izp, 0x92, 5, false, true});
  for (const Rmw& r : RMW) {
    // The accumulator form touches no memory, so its write flag is off, unlike the other forms of
    // the same instruction.
    if (r.acc) v.push_back({r.name, Mode::Acc, r.acc, 2, false, false});
    v.push_back({r.name, Mode::Zp, r.zp, 5, false, true});
    v.push_back({r.name, Mode::Zpx, r.zpx, 6, false, true});
    v.push_back({r.name, Mode::Abs, r.abs, 6, false, true});
    // Only shifts on the 65C02 get the shorter count: ASL abs,x is 6 or 7 there and a flat 7 on
    // NMOS, while INC and DEC abs,x stay at 7 on both.
    if (cmos && r.shift)
      v.push_back({r.name, Mode::Abx, r.abx, 6, true, true});
    else
      v.push_back({r.name, Mode::Abx, r.abx, 7, false, true});
  }
  // 2 is the count for a branch not taken. A taken branch costs one more, and another if it lands
  // on a different page; the row's flags do not carry this, so whoever uses the row must add it
  // according to the condition.
  for (uint8_t b : {0x10, 0x30, 0x50, 0x70, 0x90, 0xB0, 0xD0, 0xF0})
    v.push_back({"Bxx", Mode::Rel, b, 2, false, false});
  v.push_back({"BIT", Mode::Zp, 0x24, 3, false, false});
  v.push_back({"BIT", Mode::Abs, 0x2C, 4, false, false});
  v.push_back({"BRK", Mode::Brk, 0x00, 7, false, false});
  for (uint8_t f : {0x18, 0x38, 0x58, 0x78, 0xB8, 0xD8, 0xF8})
    v.push_back({"flag", Mode::Imp, f, 2, false, false});
  v.push_back({"CPX", Mode::Imm, 0xE0, 2, false, false});
  v.push_back({"CPX", Mode::Zp, 0xE4, 3, false, false});
  v.push_back({"CPX", Mode::Abs, 0xEC, 4, false, false});
  v.push_back({"CPY", Mode::Imm, 0xC0, 2, false, false});
  v.push_back({"CPY", Mode::Zp, 0xC4, 3, false, false});
  v.push_back({"CPY", Mode::Abs, 0xCC, 4, false, false});
  for (uint8_t t : {0xCA, 0x88, 0xE8, 0xC8, 0xAA, 0xA8, 0xBA, 0x8A, 0x9A, 0x98, 0xEA})
    v.push_back({"implied", Mode::Imp, t, 2, false, false});
  v.push_back({"JMP", Mode::JmpAbs, 0x4C, 3, false, false});
  // The cast is needed because the count is chosen at run time, and a braced initializer rejects
  // an int narrowed to a byte.
  v.push_back({"JMP", Mode::JmpInd, 0x6C, static_cast<uint8_t>(cmos ? 6 : 5), false, false});
  v.push_back({"JSR", Mode::Jsr, 0x20, 6, false, false});
  v.push_back({"RTS", Mode::Rts, 0x60, 6, false, false});
  v.push_back({"RTI", Mode::Rti, 0x40, 6, false, false});
  v.push_back({"LDX", Mode::Imm, 0xA2, 2, false, false});
  v.push_back({"LDX", Mode::Zp, 0xA6, 3, false, false});
  // X is the register being loaded, so LDX indexes by Y, as does STX below; LDY and STY index by
  // X.
  v.push_back({"LDX", Mode::Zpy, 0xB6, 4, false, false});
  v.push_back({"LDX", Mode::Abs, 0xAE, 4, false, false});
  v.push_back({"LDX", Mode::Aby, 0xBE, 4, true, false});
  v.push_back({"LDY", Mode::Imm, 0xA0, 2, false, false});
  v.push_back({"LDY", Mode::Zp, 0xA4, 3, false, false});
  v.push_back({"LDY", Mode::Zpx, 0xB4, 4, false, false});
  v.push_back({"LDY", Mode::Abs, 0xAC, 4, false, false});
  v.push_back({"LDY", Mode::Abx, 0xBC, 4, true, false});
  v.push_back({"STX", Mode::Zp, 0x86, 3, false, true});
  v.push_back({"STX", Mode::Zpy, 0x96, 4, false, true});
  v.push_back({"STX", Mode::Abs, 0x8E, 4, false, true});
  v.push_back({"STY", Mode::Zp, 0x84, 3, false, true});
  v.push_back({"STY", Mode::Zpx, 0x94, 4, false, true});
  v.push_back({"STY", Mode::Abs, 0x8C, 4, false, true});
  // Pushes do write to the stack, but the write flag stays off because they have no operand
  // address.
  v.push_back({"PHA", Mode::Stack, 0x48, 3, false, false});
  v.push_back({"PHP", Mode::Stack, 0x08, 3, false, false});
  v.push_back({"PLA", Mode::Stack, 0x68, 4, false, false});
  v.push_back({"PLP", Mode::Stack, 0x28, 4, false, false});
}

}  // namespace

std::vector<Op> nmosOps() {
  std::vector<Op> v;
  common(v, false);
  return v;
}

std::vector<Op> cmosOps() {
  std::vector<Op> v;
  common(v, true);
  v.push_back({"BIT", Mode::Imm, 0x89, 2, false, false});
  v.push_back({"BIT", Mode::Zpx, 0x34, 4, false, false});
  v.push_back({"BIT", Mode::Abx, 0x3C, 4, true, false});
  // The accumulator forms of INC and DEC are added here because the shared table has to leave them
  // out for NMOS.
  v.push_back({"INC", Mode::Acc, 0x1A, 2, false, false});
  v.push_back({"DEC", Mode::Acc, 0x3A, 2, false, false});
  v.push_back({"JMP", Mode::JmpAbx, 0x7C, 6, false, false});
  v.push_back({"BRA", Mode::Rel, 0x80, 3, false, false});  // always taken: 3, +1 onto another page
  v.push_back({"PHX", Mode::Stack, 0xDA, 3, false, false});
  v.push_back({"PHY", Mode::Stack, 0x5A, 3, false, false});
  v.push_back({"PLX", Mode::Stack, 0xFA, 4, false, false});
  v.push_back({"PLY", Mode::Stack, 0x7A, 4, false, false});
  v.push_back({"STZ", Mode::Zp, 0x64, 3, false, true});
  v.push_back({"STZ", Mode::Zpx, 0x74, 4, false, true});
  v.push_back({"STZ", Mode::Abs, 0x9C, 4, false, true});
  v.push_back({"STZ", Mode::Abx, 0x9E, 5, false, true});
  v.push_back({"TSB", Mode::Zp, 0x04, 5, false, true});
  v.push_back({"TSB", Mode::Abs, 0x0C, 6, false, true});
  v.push_back({"TRB", Mode::Zp, 0x14, 5, false, true});
  v.push_back({"TRB", Mode::Abs, 0x1C, 6, false, true});
  // The bit number is the high nibble of the opcode, with SMB and BBS 0x80 above RMB and BBR. Bit
  // 3 gives 0x37, 0xB7, 0x3F and 0xBF.
  for (int bit = 0; bit < 8; ++bit) {
    uint8_t n = static_cast<uint8_t>(bit << 4);
    v.push_back({"RMB", Mode::Zp, static_cast<uint8_t>(0x07 | n), 5, false, true});
    v.push_back({"SMB", Mode::Zp, static_cast<uint8_t>(0x87 | n), 5, false, true});
    // 5 is the count with the branch not taken; the instruction only reads its zero-page byte, so
    // the write flag is off.
    v.push_back({"BBR", Mode::ZpRel, static_cast<uint8_t>(0x0F | n), 5, false, false});
    v.push_back({"BBS", Mode::ZpRel, static_cast<uint8_t>(0x8F | n), 5, false, false});
  }
  v.push_back({"WAI", Mode::Imp, 0xCB, 3, false, false});
  v.push_back({"STP", Mode::Imp, 0xDB, 3, false, false});
  // From here on come the opcodes the 65C02 leaves undefined. They do nothing, but still differ in
  // length and time, so they are grouped by both.
  for (uint8_t o : {0x02, 0x22, 0x42, 0x62, 0x82, 0xC2, 0xE2})
    v.push_back({"NOP", Mode::Nop2, o, 2, false, false});
  v.push_back({"NOP", Mode::Nop2, 0x44, 3, false, false});
  for (uint8_t o : {0x54, 0xD4, 0xF4}) v.push_back({"NOP", Mode::Nop2, o, 4, false, false});
  v.push_back({"NOP", Mode::Nop3, 0x5C, 8, false, false});
  for (uint8_t o : {0xDC, 0xFC}) v.push_back({"NOP", Mode::Nop3, o, 4, false, false});
  for (int hi = 0; hi < 16; ++hi)
    for (uint8_t lo : {0x03, 0x0B}) {
      uint8_t o = static_cast<uint8_t>(hi << 4 | lo);
      // Columns 3 and B are one-byte, one-cycle NOPs except for WAI and STP, already listed above;
      // without this test those two would appear twice. That leaves 30 of the 32.
      if (o != 0xCB && o != 0xDB) v.push_back({"NOP", Mode::Imp, o, 1, false, false});
    }
  return v;
}

}  // namespace machinetest
