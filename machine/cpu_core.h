// The instruction decoder behind machine/cpu.h (included from there only).
#pragma once

#include <concepts>
#include <cstdint>

namespace machine {
namespace core {

// Base cycles by opcode. NMOS: 0 marks an opcode the 6502 does not document.
inline constexpr uint8_t NMOS_CYCLES[256] = {
    // 0 1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    7, 6, 0, 0, 0, 3, 5, 0, 3, 2, 2, 0, 0, 4, 6, 0,  // 0x
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 1x
    6, 6, 0, 0, 3, 3, 5, 0, 4, 2, 2, 0, 4, 4, 6, 0,  // 2x
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 3x
    6, 6, 0, 0, 0, 3, 5, 0, 3, 2, 2, 0, 3, 4, 6, 0,  // 4x
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 5x
    6, 6, 0, 0, 0, 3, 5, 0, 4, 2, 2, 0, 5, 4, 6, 0,  // 6x
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 7x
    0, 6, 0, 0, 3, 3, 3, 0, 2, 0, 2, 0, 4, 4, 4, 0,  // 8x
    2, 6, 0, 0, 4, 4, 4, 0, 2, 5, 2, 0, 0, 5, 0, 0,  // 9x
    2, 6, 2, 0, 3, 3, 3, 0, 2, 2, 2, 0, 4, 4, 4, 0,  // Ax
    2, 5, 0, 0, 4, 4, 4, 0, 2, 4, 2, 0, 4, 4, 4, 0,  // Bx
    2, 6, 0, 0, 3, 3, 5, 0, 2, 2, 2, 0, 4, 4, 6, 0,  // Cx
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // Dx
    2, 6, 0, 0, 3, 3, 5, 0, 2, 2, 2, 0, 4, 4, 6, 0,  // Ex
    2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // Fx
};

// The WDC 65C02: every opcode defined; the unused ones are NOPs (1 byte 1 cycle in columns 3
// and B, 2 bytes in column 2, and the few wider ones).
inline constexpr uint8_t CMOS_CYCLES[256] = {
    // 0 1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    7, 6, 2, 1, 5, 3, 5, 5, 3, 2, 2, 1, 6, 4, 6, 5,  // 0x
    2, 5, 5, 1, 5, 4, 6, 5, 2, 4, 2, 1, 6, 4, 6, 5,  // 1x
    6, 6, 2, 1, 3, 3, 5, 5, 4, 2, 2, 1, 4, 4, 6, 5,  // 2x
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 2, 1, 4, 4, 6, 5,  // 3x
    6, 6, 2, 1, 3, 3, 5, 5, 3, 2, 2, 1, 3, 4, 6, 5,  // 4x
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 3, 1, 8, 4, 6, 5,  // 5x
    6, 6, 2, 1, 3, 3, 5, 5, 4, 2, 2, 1, 6, 4, 6, 5,  // 6x
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 4, 1, 6, 4, 6, 5,  // 7x
    2, 6, 2, 1, 3, 3, 3, 5, 2, 2, 2, 1, 4, 4, 4, 5,  // 8x
    2, 6, 5, 1, 4, 4, 4, 5, 2, 5, 2, 1, 4, 5, 5, 5,  // 9x
    2, 6, 2, 1, 3, 3, 3, 5, 2, 2, 2, 1, 4, 4, 4, 5,  // Ax
    2, 5, 5, 1, 4, 4, 4, 5, 2, 4, 2, 1, 4, 4, 4, 5,  // Bx
    2, 6, 2, 1, 3, 3, 5, 5, 2, 2, 2, 3, 4, 4, 6, 5,  // Cx
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 3, 3, 4, 4, 7, 5,  // Dx
    2, 6, 2, 1, 3, 3, 5, 5, 2, 2, 2, 1, 4, 4, 6, 5,  // Ex
    2, 5, 5, 1, 4, 4, 6, 5, 2, 4, 4, 1, 4, 4, 7, 5,  // Fx
};

// A watch map with no page marked. runKind uses it when Cpu::watchPages is null, so LANDED can
// index a map without a null test.
inline constexpr uint8_t NO_WATCH[256] = {};

// The check is made on a const object, so a stopRequested that is not const, or that returns
// another type, fails the concept quietly: the memory still compiles but is not polled.
template <class Mem>
concept CanStop = requires(const Mem& m) {
  { m.stopRequested() } -> std::same_as<bool>;
};

// The member must be exactly a uint64_t. A clock of another width compiles too, but runKind then
// leaves it alone.
template <class Mem>
concept HasClock = requires(Mem& m) {
  { m.clock } -> std::same_as<uint64_t&>;
};

// The registers while running, with N and Z kept as the last result they came from.
struct Live {
  uint16_t pc;
  uint8_t a, x, y, s;
  // These must be exactly 0 or 1, not just non-zero: adc and sbc add c as a number, and ROR_OP
  // shifts it into bit 7.
  uint8_t c, v, d, i;  // 0 or 1
  uint8_t zval;        // Z is set when this is 0
  uint8_t nval;        // N is its bit 7
  uint64_t cycles;
};

// Builds p from the split flags. U is set in the result and B is left clear, because B exists only
// in the copy on the stack: PHP and BRK add it when they push.
inline uint8_t packP(const Live& L) {
  return static_cast<uint8_t>(L.c | (L.zval == 0 ? flag::Z : 0) | (L.i ? flag::I : 0) |
                              (L.d ? flag::D : 0) | flag::U | (L.v ? flag::V : 0) |
                              (L.nval & flag::N));
}

// Drops B and U from p, as Live has no place for them. Z and N go to separate bytes because a
// pulled p may have both set, which one result byte can't express: 0x82 gives zval 0 and nval
// 0x80.
inline void unpackP(Live& L, uint8_t p) {
  L.c = p & 1;
  L.zval = (p & flag::Z) ? 0 : 1;
  L.i = (p >> 2) & 1;
  L.d = (p >> 3) & 1;
  L.v = (p >> 6) & 1;
  L.nval = p & flag::N;
}

// load and store bracket a run. A p that passes through both comes back with U set and B clear,
// whatever it held before.
inline Live load(const Cpu& cpu) {
  Live L{};
  L.pc = cpu.r.pc;
  L.a = cpu.r.a;
  L.x = cpu.r.x;
  L.y = cpu.r.y;
  L.s = cpu.r.s;
  unpackP(L, cpu.r.p);
  L.cycles = cpu.cycles;
  return L;
}

inline void store(Cpu& cpu, const Live& L) {
  cpu.r.pc = L.pc;
  cpu.r.a = L.a;
  cpu.r.x = L.x;
  cpu.r.y = L.y;
  cpu.r.s = L.s;
  cpu.r.p = packP(L);
  cpu.cycles = L.cycles;
}

// ADC and SBC, binary and decimal. Decimal results follow the chips as measured: the NMOS
// takes Z from the binary sum and N and V from the sum after the low digit's adjustment; the
// 65C02 sets N and Z from the final result (V as the NMOS) and adjusts the subtraction as a
// whole, which differs from the NMOS only for digits above 9.
template <bool CMOS>
inline void adc(Live& L, uint8_t m) {
  // Overflow means that the operands share a sign and the sum has the other one: 0x50 + 0x50 gives
  // 0xA0, so V is 1 and C is 0. V is worked out before A is overwritten, as it needs the old
  // value.
  if (!L.d) {
    unsigned sum = unsigned{L.a} + m + L.c;
    L.v = ((~(L.a ^ m) & (L.a ^ sum)) >> 7) & 1;
    L.c = sum > 0xFF;
    L.a = static_cast<uint8_t>(sum);
    L.zval = L.nval = L.a;
    return;
  }
  // Decimal example: 0x58 + 0x46 with C set. The low digits make 15, which becomes 0x15: digit 5
  // and a carry of 0x10 into the high digit. The sum is then 0xA5, the 0x60 correction makes it
  // 0x105, and A ends as 0x05 with C set.
  int lo = (L.a & 0x0F) + (m & 0x0F) + L.c;
  if (lo >= 0x0A) lo = ((lo + 0x06) & 0x0F) + 0x10;
  int sum = (L.a & 0xF0) + (m & 0xF0) + lo;  // up to 0x1F0 + ...
  // The signed view of the same sum gives N and V.
  int ssum = static_cast<int8_t>(L.a & 0xF0) + static_cast<int8_t>(m & 0xF0) + lo;
  // In the same example the signed view is 80 + 64 + 21 = 165, above 127, so V is set. It is taken
  // before the 0x60 correction.
  L.v = (ssum < -128 || ssum > 127) ? 1 : 0;
  // Must be computed before C and A are replaced below, since it needs both old values.
  uint8_t binary = static_cast<uint8_t>(L.a + m + L.c);
  if (sum >= 0xA0) sum += 0x60;
  L.c = sum >= 0x100;
  L.a = static_cast<uint8_t>(sum);
  if constexpr (CMOS) {
    L.zval = L.nval = L.a;
    ++L.cycles;
  } else {
    // Z can disagree with A here: 0x99 + 0x01 leaves A at 0x00, but the binary sum is 0x9A, so Z
    // stays clear. The 65C02 branch sets Z for the same input.
    L.zval = binary;
    L.nval = static_cast<uint8_t>(ssum);
  }
}

template <bool CMOS>
inline void sbc(Live& L, uint8_t m) {
  // A clear C is a pending borrow. When the subtraction goes below zero the unsigned value wraps
  // far above 0xFF, so diff < 0x100 means that no borrow happened: 0x10 - 0x20 with C set gives
  // binary 0xF0 and carry 0.
  unsigned diff = unsigned{L.a} - m - (1u - L.c);
  uint8_t binary = static_cast<uint8_t>(diff);
  uint8_t v = ((L.a ^ m) & (L.a ^ binary) & 0x80) ? 1 : 0;
  uint8_t carry = diff < 0x100 ? 1 : 0;
  // Binary and decimal mode share V and carry, both taken from the binary difference. Only A, and
  // on the 65C02 N and Z, depend on the decimal correction.
  if (!L.d) {
    L.a = binary;
    L.v = v;
    L.c = carry;
    L.zval = L.nval = binary;
    return;
  }
  // The low digit with its borrow; a negative value means that it borrowed from the high digit.
  // For 0x12 - 0x05 with C set it is -3.
  int lo = (L.a & 0x0F) - (m & 0x0F) + L.c - 1;
  int result;
  if constexpr (CMOS) {
    // The whole bytes are subtracted first and corrected after: 0x12 - 0x05 is 0x0D, and the low
    // borrow takes off 6 more, leaving 0x07. A borrow out of the byte takes off 0x60: 0x10 - 0x20
    // is -0x10, then -0x70, which is 0x90 as a byte.
    result = L.a - m + L.c - 1;
    if (result < 0) result -= 0x60;
    if (lo < 0) result -= 0x06;
  } else {
    // The digit is corrected by itself, then carries its borrow as -0x10: -3 becomes 7 - 0x10 =
    // -9, and 0x10 - 9 leaves 0x07.
    if (lo < 0) lo = ((lo - 0x06) & 0x0F) - 0x10;
    result = (L.a & 0xF0) - (m & 0xF0) + lo;
    if (result < 0) result -= 0x60;
  }
  L.a = static_cast<uint8_t>(result);
  L.v = v;
  L.c = carry;
  if constexpr (CMOS) {
    L.zval = L.nval = L.a;
    ++L.cycles;
  } else {
    L.zval = L.nval = binary;
  }
}

// Fetches, decodes and executes until the limit or a stop result. It works on a local copy of the
// registers, and cpu is written back only at done, so a memory handler that looks at cpu during a
// run sees the state from before it. New exits must go through done, or the registers and cycles
// of the run are lost.
template <bool CMOS, class Mem>
StepResult runKind(Cpu& cpu, Mem& mem, uint64_t limit) {
  Live L = load(cpu);
  const uint8_t* const watch = cpu.watchPages ? cpu.watchPages : NO_WATCH;
  const uint8_t* const cycleTable = CMOS ? CMOS_CYCLES : NMOS_CYCLES;
  StepResult result = StepResult::CycleLimit;
  // Where the current instruction began. The self-loop tests compare against it, and BRK and
  // undocumented opcodes put pc back to it.
  uint16_t opPc = L.pc;
  uint8_t op = 0;

// These macros use the locals L, mem, ea, opPc, watch and result and the label done by name, so
// they work only inside this function and are undefined at its end. RD and WR cut addresses to 16
// bits: a word read at 0xFFFF takes its high byte from 0x0000.
#define RD(addr) mem.read(static_cast<uint16_t>(addr))
#define WR(addr, value) mem.write(static_cast<uint16_t>(addr), static_cast<uint8_t>(value))
#define NZ(value) (L.zval = L.nval = static_cast<uint8_t>(value))
// s points at the next free byte, so a push writes first and then decrements, and PULL increments
// first. s is 8 bits wide and wraps inside page 1: a push at s = 0x00 writes 0x0100 and leaves s
// at 0xFF.
#define PUSH(value) (WR(0x100 | L.s, (value)), --L.s)
#define PULL() (++L.s, RD(0x100 | L.s))
#define FETCH() RD(L.pc++)
// Expands addr twice, so the argument must have no side effects.
#define WORD_AT(addr) static_cast<uint16_t>(RD(addr) | (RD((addr) + 1) << 8))
// pc moves past the operand first and the word is read from behind it. Passing L.pc++ to WORD_AT
// would advance pc twice and read wrong addresses.
#define FETCH_WORD() (L.pc += 2, WORD_AT(static_cast<uint16_t>(L.pc - 2)))
// The pointer stays in page zero: at 0xFF its high byte comes from 0x00, not from 0x0100.
#define ZP_WORD(zp) static_cast<uint16_t>(RD((zp)&0xFF) | (RD(((zp) + 1) & 0xFF) << 8))
// Addressing modes: each sets ea.
#define A_ZP() ea = FETCH()
// The cast keeps the indexed address in page zero: operand 0xF0 with X = 0x20 reaches 0x10, not
// 0x110.
#define A_ZPX() ea = static_cast<uint8_t>(FETCH() + L.x)
#define A_ZPY() ea = static_cast<uint8_t>(FETCH() + L.y)
#define A_ABS() ea = FETCH_WORD()
// The index is below 256, so the address moves by one page at most and a crossing shows as a flip
// of bit 8: 0x10F0 + 0x20 = 0x1110 costs the extra cycle, 0x1000 + 0x20 does not.
#define A_ABSI_R(index)                          \
  do {                                           \
    uint16_t base_ = FETCH_WORD();               \
    ea = static_cast<uint16_t>(base_ + (index)); \
    L.cycles += ((base_ ^ ea) >> 8) & 1;         \
  } while (0)
// No page test: the opcodes that use this form take the same time either way, and their table
// entry already has the full count (5 for STA abs,X against 4 for LDA abs,X).
#define A_ABSI_W(index) ea = static_cast<uint16_t>(FETCH_WORD() + (index))
// X is added to the pointer's address, before the pointer is read. In the (zp),Y modes below, Y is
// added to the word the pointer holds.
#define A_INDX()                                       \
  do {                                                 \
    uint8_t zp_ = static_cast<uint8_t>(FETCH() + L.x); \
    ea = ZP_WORD(zp_);                                 \
  } while (0)
#define A_INDY_R()                           \
  do {                                       \
    uint8_t zp_ = FETCH();                   \
    uint16_t base_ = ZP_WORD(zp_);           \
    ea = static_cast<uint16_t>(base_ + L.y); \
    L.cycles += ((base_ ^ ea) >> 8) & 1;     \
  } while (0)
// The store form of (zp),Y: its base count of 6 already covers a page crossing, where the read
// form starts from 5.
#define A_INDY_W()                                  \
  do {                                              \
    uint8_t zp_ = FETCH();                          \
    ea = static_cast<uint16_t>(ZP_WORD(zp_) + L.y); \
  } while (0)
#define A_INDZ()           \
  do {                     \
    uint8_t zp_ = FETCH(); \
    ea = ZP_WORD(zp_);     \
  } while (0)
// Stops after a control transfer when the target page is watched.
#define LANDED()                  \
  do {                            \
    if (watch[L.pc >> 8]) {       \
      result = StepResult::Watch; \
      goto done;                  \
    }                             \
  } while (0)
// The offset byte is fetched even when the branch is not taken, so pc ends past the instruction.
// The target counts from that pc: a two-byte branch at 0x0300 with offset 0xFE (-2) lands on
// 0x0300 and is a self loop. That test comes before LANDED, so a self loop in a watched page
// reports SelfLoop.
#define BRANCH(cond)                                     \
  do {                                                   \
    int8_t off_ = static_cast<int8_t>(FETCH());          \
    if (cond) {                                          \
      uint16_t to_ = static_cast<uint16_t>(L.pc + off_); \
      L.cycles += 1 + (((to_ ^ L.pc) >> 8) & 1);         \
      L.pc = to_;                                        \
      if (to_ == opPc) {                                 \
        result = StepResult::SelfLoop;                   \
        goto done;                                       \
      }                                                  \
      LANDED();                                          \
    }                                                    \
  } while (0)
// Read, modify, write on memory.
#define RMW(mode, body) \
  do {                  \
    mode;               \
    uint8_t m = RD(ea); \
    body;               \
    WR(ea, m);          \
  } while (0)
// The carry is taken from the operand before the shift changes it. These macros modify their
// argument in place, which lets them serve both A and the m of RMW.
#define ASL_OP(m) (L.c = (m) >> 7, (m) = static_cast<uint8_t>((m) << 1), NZ(m))
#define LSR_OP(m) (L.c = (m)&1, (m) = static_cast<uint8_t>((m) >> 1), NZ(m))
// The old carry is saved first, because L.c is replaced before the old value is shifted in: 0x80
// with C set becomes 0x01, with C set again.
#define ROL_OP(m)                                \
  do {                                           \
    uint8_t c_ = L.c;                            \
    L.c = (m) >> 7;                              \
    (m) = static_cast<uint8_t>(((m) << 1) | c_); \
    NZ(m);                                       \
  } while (0)
#define ROR_OP(m)                                       \
  do {                                                  \
    uint8_t c_ = L.c;                                   \
    L.c = (m)&1;                                        \
    (m) = static_cast<uint8_t>(((m) >> 1) | (c_ << 7)); \
    NZ(m);                                              \
  } while (0)
// A comparison is a subtraction that keeps only flags, and V is not touched. C means no borrow:
// 0x30 against 0x40 clears C, and the difference 0xF0 sets N. The operand is copied to m_ because
// the argument may be a FETCH or a read, which must happen once.
#define CMP_OP(reg, m) \
  do {                 \
    uint8_t m_ = (m);  \
    L.c = (reg) >= m_; \
    NZ((reg)-m_);      \
  } while (0)
// Z and N come from different bytes here, the AND with A and the operand itself, which is why Live
// keeps zval and nval apart.
#define BIT_OP(m)        \
  do {                   \
    uint8_t m_ = (m);    \
    L.zval = L.a & m_;   \
    L.nval = m_;         \
    L.v = (m_ >> 6) & 1; \
  } while (0)
// The eight ALU operations on a column of the opcode map.
#define ALU_CASES(base, opname)             \
  case base + 0x01:                         \
    A_INDX();                               \
    opname(RD(ea));                         \
    break;                                  \
  case base + 0x05:                         \
    A_ZP();                                 \
    opname(RD(ea));                         \
    break;                                  \
  case base + 0x09: opname(FETCH()); break; \
  case base + 0x0D:                         \
    A_ABS();                                \
    opname(RD(ea));                         \
    break;                                  \
  case base + 0x11:                         \
    A_INDY_R();                             \
    opname(RD(ea));                         \
    break;                                  \
  case base + 0x15:                         \
    A_ZPX();                                \
    opname(RD(ea));                         \
    break;                                  \
  case base + 0x19:                         \
    A_ABSI_R(L.y);                          \
    opname(RD(ea));                         \
    break;                                  \
  case base + 0x1D:                         \
    A_ABSI_R(L.x);                          \
    opname(RD(ea));                         \
    break;
// Each of these must expand m once: ALU_CASES passes in a FETCH or a memory read, and a second
// expansion would move pc again or repeat an access that a machine with I/O may react to.
#define ORA_OP(m) NZ(L.a |= (m))
#define AND_OP(m) NZ(L.a &= (m))
#define EOR_OP(m) NZ(L.a ^= (m))
#define ADC_OP(m) adc<CMOS>(L, (m))
#define SBC_OP(m) sbc<CMOS>(L, (m))
#define LDA_OP(m) NZ(L.a = (m))
#define CMPA_OP(m) CMP_OP(L.a, m)
// The shifts on a column: zp, A, abs, zp,X, abs,X. The 65C02 saves a cycle on abs,X when no
// page is crossed.
#define SHIFT_CASES(base, opmacro)                   \
  case base + 0x06: RMW(A_ZP(), opmacro(m)); break;  \
  case base + 0x0A: opmacro(L.a); break;             \
  case base + 0x0E: RMW(A_ABS(), opmacro(m)); break; \
  case base + 0x16: RMW(A_ZPX(), opmacro(m)); break; \
  case base + 0x1E:                                  \
    if constexpr (CMOS) {                            \
      RMW(A_ABSI_R(L.x), opmacro(m));                \
    } else {                                         \
      RMW(A_ABSI_W(L.x), opmacro(m));                \
    }                                                \
    break;

  // The limit is tested only between instructions: with 98 cycles done and a limit of 100, a
  // 7-cycle instruction still runs and ends at 105. When cycles is already at the limit nothing
  // runs, and lastPc is simply the current pc.
  while (L.cycles < limit) {
    opPc = L.pc;
    // Set before the opcode fetch and not moved during the instruction, so all its memory accesses
    // see the cycle at which it began.
    if constexpr (HasClock<Mem>) mem.clock = L.cycles;
    op = FETCH();
    // The base count goes in before the instruction runs; addressing modes, branches and decimal
    // mode add to it. An opcode that is refused must take it off again, as BRK does.
    L.cycles += cycleTable[op];
    uint16_t ea;
    switch (op) {
      // Base 0x80 is left out on purpose: those are the STA opcodes, which write, use the forms
      // without a page test and have no immediate version. Code 0x89 therefore falls to the
      // default branch.
      ALU_CASES(0x00, ORA_OP)
      ALU_CASES(0x20, AND_OP)
      ALU_CASES(0x40, EOR_OP)
      ALU_CASES(0x60, ADC_OP)
      ALU_CASES(0xA0, LDA_OP)
      ALU_CASES(0xC0, CMPA_OP)
      ALU_CASES(0xE0, SBC_OP)
      case 0x81:
        A_INDX();
        WR(ea, L.a);
        break;
      case 0x85:
        A_ZP();
        WR(ea, L.a);
        break;
      case 0x8D:
        A_ABS();
        WR(ea, L.a);
        break;
      case 0x91:
        A_INDY_W();
        WR(ea, L.a);
        break;
      case 0x95:
        A_ZPX();
        WR(ea, L.a);
        break;
      case 0x99:
        A_ABSI_W(L.y);
        WR(ea, L.a);
        break;
      case 0x9D:
        A_ABSI_W(L.x);
        WR(ea, L.a);
        break;

        SHIFT_CASES(0x00, ASL_OP)
        SHIFT_CASES(0x20, ROL_OP)
        SHIFT_CASES(0x40, LSR_OP)
        SHIFT_CASES(0x60, ROR_OP)

      case 0xC6: RMW(A_ZP(), NZ(--m)); break;
      case 0xCE: RMW(A_ABS(), NZ(--m)); break;
      case 0xD6: RMW(A_ZPX(), NZ(--m)); break;
      // INC and DEC abs,X keep the fixed 7 cycles on both chips, so they use the write form and
      // not the 65C02 shortcut in SHIFT_CASES.
      case 0xDE: RMW(A_ABSI_W(L.x), NZ(--m)); break;
      case 0xE6: RMW(A_ZP(), NZ(++m)); break;
      case 0xEE: RMW(A_ABS(), NZ(++m)); break;
      case 0xF6: RMW(A_ZPX(), NZ(++m)); break;
      case 0xFE: RMW(A_ABSI_W(L.x), NZ(++m)); break;

      case 0x24:
        A_ZP();
        BIT_OP(RD(ea));
        break;
      case 0x2C:
        A_ABS();
        BIT_OP(RD(ea));
        break;

      case 0xA2: NZ(L.x = FETCH()); break;
      case 0xA6:
        A_ZP();
        NZ(L.x = RD(ea));
        break;
      case 0xAE:
        A_ABS();
        NZ(L.x = RD(ea));
        break;
      case 0xB6:
        // LDX and STX index by Y, since X is the register being loaded or stored.
        A_ZPY();
        NZ(L.x = RD(ea));
        break;
      case 0xBE:
        A_ABSI_R(L.y);
        NZ(L.x = RD(ea));
        break;
      case 0xA0: NZ(L.y = FETCH()); break;
      case 0xA4:
        A_ZP();
        NZ(L.y = RD(ea));
        break;
      case 0xAC:
        A_ABS();
        NZ(L.y = RD(ea));
        break;
      case 0xB4:
        A_ZPX();
        NZ(L.y = RD(ea));
        break;
      case 0xBC:
        A_ABSI_R(L.x);
        NZ(L.y = RD(ea));
        break;
      case 0x86:
        A_ZP();
        WR(ea, L.x);
        break;
      case 0x8E:
        A_ABS();
        WR(ea, L.x);
        break;
      case 0x96:
        A_ZPY();
        WR(ea, L.x);
        break;
      case 0x84:
        A_ZP();
        WR(ea, L.y);
        break;
      case 0x8C:
        A_ABS();
        WR(ea, L.y);
        break;
      case 0x94:
        A_ZPX();
        WR(ea, L.y);
        break;

      case 0xE0: CMP_OP(L.x, FETCH()); break;
      case 0xE4:
        A_ZP();
        CMP_OP(L.x, RD(ea));
        break;
      case 0xEC:
        A_ABS();
        CMP_OP(L.x, RD(ea));
        break;
      case 0xC0: CMP_OP(L.y, FETCH()); break;
      case 0xC4:
        A_ZP();
        CMP_OP(L.y, RD(ea));
        break;
      case 0xCC:
        A_ABS();
        CMP_OP(L.y, RD(ea));
        break;

      // N and Z are tested straight from nval and zval; p is not assembled until something needs
      // it.
      case 0x10: BRANCH(!(L.nval & 0x80)); break;
      case 0x30: BRANCH(L.nval & 0x80); break;
      case 0x50: BRANCH(!L.v); break;
      case 0x70: BRANCH(L.v); break;
      case 0x90: BRANCH(!L.c); break;
      case 0xB0: BRANCH(L.c); break;
      case 0xD0: BRANCH(L.zval != 0); break;
      case 0xF0: BRANCH(L.zval == 0); break;

      case 0x4C: {
        uint16_t to = FETCH_WORD();
        L.pc = to;
        // Tested before LANDED, so a jump to itself in a watched page reports SelfLoop rather than
        // Watch.
        if (to == opPc) {
          result = StepResult::SelfLoop;
          goto done;
        }
        LANDED();
        break;
      }
      case 0x6C: {
        // With the pointer at 0x10FF, the NMOS reads the low byte from 0x10FF and the high byte
        // from 0x1000; the 65C02 reads the high byte from 0x1100.
        uint16_t ptr = FETCH_WORD();
        if constexpr (CMOS) {
          L.pc = WORD_AT(ptr);
        } else {
          // The NMOS takes the high byte from the start of the same page.
          L.pc = static_cast<uint16_t>(RD(ptr) | (RD((ptr & 0xFF00) | ((ptr + 1) & 0xFF)) << 8));
        }
        if (L.pc == opPc) {
          result = StepResult::SelfLoop;
          goto done;
        }
        LANDED();
        break;
      }
      case 0x20: {
        uint16_t to = FETCH_WORD();
        // The pushed address is the last byte of the JSR, and RTS adds the missing 1: a JSR at
        // 0x0300 pushes 0x0302 and the return goes to 0x0303. There is no self-loop test, because
        // a JSR to itself still changes s and the stack.
        uint16_t back = static_cast<uint16_t>(L.pc - 1);
        PUSH(back >> 8);
        PUSH(back & 0xFF);
        L.pc = to;
        LANDED();
        break;
      }
      case 0x60: {
        uint8_t lo = PULL();
        uint8_t hi = PULL();
        L.pc = static_cast<uint16_t>(((hi << 8) | lo) + 1);
        LANDED();
        break;
      }
      case 0x40: {
        // The flags were pushed last, so they come off first. Unlike RTS, RTI uses the pulled
        // address as it is, with no 1 added.
        unpackP(L, PULL());
        uint8_t lo = PULL();
        uint8_t hi = PULL();
        L.pc = static_cast<uint16_t>((hi << 8) | lo);
        LANDED();
        break;
      }
      case 0x00: {
        if (cpu.breakStops) {
          // Takes back the base count and the fetch, so a BRK that stops the run costs no cycles.
          // Calling run() again with breakStops still set stops at the same place.
          L.cycles -= cycleTable[op];
          L.pc = opPc;
          result = StepResult::Brk;
          goto done;
        }
        uint16_t back = static_cast<uint16_t>(L.pc + 1);  // past the signature byte
        PUSH(back >> 8);
        PUSH(back & 0xFF);
        PUSH(packP(L) | flag::B);
        L.i = 1;
        if constexpr (CMOS) L.d = 0;
        L.pc = WORD_AT(0xFFFE);
        LANDED();
        break;
      }

      case 0x08: PUSH(packP(L) | flag::B); break;
      case 0x28: unpackP(L, PULL()); break;
      case 0x48: PUSH(L.a); break;
      case 0x68: NZ(L.a = PULL()); break;

      case 0x18: L.c = 0; break;
      case 0x38: L.c = 1; break;
      case 0x58: L.i = 0; break;
      case 0x78: L.i = 1; break;
      case 0xB8: L.v = 0; break;
      case 0xD8: L.d = 0; break;
      case 0xF8: L.d = 1; break;

      case 0xAA: NZ(L.x = L.a); break;
      case 0xA8: NZ(L.y = L.a); break;
      case 0x8A: NZ(L.a = L.x); break;
      case 0x98: NZ(L.a = L.y); break;
      case 0xBA: NZ(L.x = L.s); break;
      // TXS leaves the flags alone, although TSX above sets N and Z.
      case 0x9A: L.s = L.x; break;
      case 0xE8: NZ(++L.x); break;
      case 0xC8: NZ(++L.y); break;
      case 0xCA: NZ(--L.x); break;
      case 0x88: NZ(--L.y); break;
      case 0xEA: break;

      default:
        if constexpr (CMOS) {
          switch (op) {
            // (zp)
            case 0x12:
              A_INDZ();
              ORA_OP(RD(ea));
              break;
            case 0x32:
              A_INDZ();
              AND_OP(RD(ea));
              break;
            case 0x52:
              A_INDZ();
              EOR_OP(RD(ea));
              break;
            case 0x72:
              A_INDZ();
              ADC_OP(RD(ea));
              break;
            case 0x92:
              A_INDZ();
              WR(ea, L.a);
              break;
            case 0xB2:
              A_INDZ();
              LDA_OP(RD(ea));
              break;
            case 0xD2:
              A_INDZ();
              CMPA_OP(RD(ea));
              break;
            case 0xF2:
              A_INDZ();
              SBC_OP(RD(ea));
              break;
            // BIT #, zp,X, abs,X: BIT # sets Z only.
            case 0x89: L.zval = L.a & FETCH(); break;
            case 0x34:
              A_ZPX();
              BIT_OP(RD(ea));
              break;
            case 0x3C:
              A_ABSI_R(L.x);
              BIT_OP(RD(ea));
              break;
            // TSB and TRB set Z from A AND memory.
            case 0x04: RMW(A_ZP(), (L.zval = L.a & m, m |= L.a)); break;
            case 0x0C: RMW(A_ABS(), (L.zval = L.a & m, m |= L.a)); break;
            case 0x14: RMW(A_ZP(), (L.zval = L.a & m, m &= static_cast<uint8_t>(~L.a))); break;
            case 0x1C: RMW(A_ABS(), (L.zval = L.a & m, m &= static_cast<uint8_t>(~L.a))); break;
            case 0x1A: NZ(++L.a); break;
            case 0x3A: NZ(--L.a); break;
            case 0x64:
              A_ZP();
              WR(ea, 0);
              break;
            case 0x74:
              A_ZPX();
              WR(ea, 0);
              break;
            case 0x9C:
              A_ABS();
              WR(ea, 0);
              break;
            case 0x9E:
              A_ABSI_W(L.x);
              WR(ea, 0);
              break;
            case 0x5A: PUSH(L.y); break;
            case 0x7A: NZ(L.y = PULL()); break;
            case 0xDA: PUSH(L.x); break;
            case 0xFA: NZ(L.x = PULL()); break;
            // The table holds 2 for BRA, and BRANCH adds the taken cycle, which makes the usual 3.
            case 0x80: BRANCH(true); break;
            case 0x7C: {
              // The index is added to the pointer's address, not to the target, and the sum wraps
              // at 16 bits.
              uint16_t ptr = static_cast<uint16_t>(FETCH_WORD() + L.x);
              L.pc = WORD_AT(ptr);
              if (L.pc == opPc) {
                result = StepResult::SelfLoop;
                goto done;
              }
              LANDED();
              break;
            }
            // pc is already past this one-byte opcode, so an interrupt() taken next pushes the
            // address of the following instruction. Cpu keeps no waiting or halted state: the
            // caller must act on the result, as another run() simply goes on at pc.
            case 0xCB: result = StepResult::Waiting; goto done;
            case 0xDB: result = StepResult::Stopped; goto done;
            // The NOPs of the unused opcodes: 2 and 3 bytes wide.
            case 0x02:
            case 0x22:
            case 0x42:
            case 0x62:
            case 0x82:
            case 0xC2:
            case 0xE2:
            case 0x44:
            case 0x54:
            case 0xD4:
            // The operand is skipped without being read, so the memory sees no access for it.
            case 0xF4: L.pc++; break;
            case 0x5C:
            case 0xDC:
            case 0xFC: L.pc += 2; break;
            default:
              if ((op & 0x07) == 0x07) {
                // RMB/SMB (x7) and BBR/BBS (xF): the bit number in bits 4-6.
                uint8_t bit = static_cast<uint8_t>(1u << ((op >> 4) & 7));
                // For BBR and BBS the zero-page byte is read before BRANCH fetches the offset, the
                // third byte of the instruction.
                A_ZP();
                uint8_t m = RD(ea);
                if ((op & 0x0F) == 0x07) {
                  // Bit 7 of the opcode selects set or clear: 0x97 has bit number 1 and bit 7 set,
                  // so it ORs 0x02 into memory. No flags change.
                  WR(ea, (op & 0x80) ? (m | bit) : (m & ~bit));
                } else {
                  // Taken when the tested bit equals bit 7 of the opcode: 0x0F branches if bit 0
                  // is clear, 0x8F if it is set.
                  BRANCH(((m & bit) != 0) == ((op & 0x80) != 0));
                }
              }
              // Columns 3 and B: one-byte NOPs.
              break;
          }
        } else {
          // Only pc needs undoing, because the table entry added for such an opcode is 0.
          L.pc = opPc;
          result = StepResult::Undocumented;
          goto done;
        }
        break;
    }
    // Resolved at compile time: for FlatRam, which has no stopRequested, this test isn't in the
    // loop at all.
    if constexpr (CanStop<Mem>) {
      if (mem.stopRequested()) {
        result = StepResult::Io;
        goto done;
      }
    }
  }
  result = StepResult::CycleLimit;
done:
  // Every exit arrives here. lastPc names the instruction that ended the run even when pc has
  // moved on to a jump target.
  cpu.lastPc = opPc;
  cpu.lastOpcode = op;
  store(cpu, L);
  return result;

#undef RD
#undef WR
#undef NZ
#undef PUSH
#undef PULL
#undef FETCH
#undef WORD_AT
#undef FETCH_WORD
#undef ZP_WORD
#undef A_ZP
#undef A_ZPX
#undef A_ZPY
#undef A_ABS
#undef A_ABSI_R
#undef A_ABSI_W
#undef A_INDX
#undef A_INDY_R
#undef A_INDY_W
#undef A_INDZ
#undef LANDED
#undef BRANCH
#undef RMW
#undef ASL_OP
#undef LSR_OP
#undef ROL_OP
#undef ROR_OP
#undef CMP_OP
#undef BIT_OP
#undef ALU_CASES
#undef ORA_OP
#undef AND_OP
#undef EOR_OP
#undef ADC_OP
#undef SBC_OP
#undef LDA_OP
#undef CMPA_OP
#undef SHIFT_CASES
}

}  // namespace core

template <class Mem>
StepResult run(Cpu& cpu, Mem& mem, uint64_t cycleLimit) {
  // The chip is chosen once per run, so changing cpu.kind from a memory handler has no effect
  // until the next call.
  return cpu.kind == CpuKind::Cmos65C02 ? core::runKind<true>(cpu, mem, cycleLimit)
                                        : core::runKind<false>(cpu, mem, cycleLimit);
}

template <class Mem>
void reset(Cpu& cpu, Mem& mem) {
  // A, X, Y and the running cycle count are kept; the reset's 7 cycles are added to the count.
  // Memory must already hold the vector at 0xFFFC, low byte first.
  cpu.r.pc = static_cast<uint16_t>(mem.read(0xFFFC) | (mem.read(0xFFFD) << 8));
  cpu.r.s = 0xFF;
  cpu.r.p = static_cast<uint8_t>((cpu.r.p | flag::I | flag::U) & ~flag::B);
  if (cpu.kind == CpuKind::Cmos65C02) cpu.r.p &= static_cast<uint8_t>(~flag::D);
  cpu.cycles += 7;
}

template <class Mem>
bool interrupt(Cpu& cpu, Mem& mem, bool nmi) {
  // Tested before anything is touched, so a masked IRQ leaves registers, stack and cycles as they
  // were. An NMI skips the test.
  if (!nmi && (cpu.r.p & flag::I)) return false;
  uint16_t pc = cpu.r.pc;
  // The high byte goes first, so RTI pulls p, low and high in that order. This works on cpu.r
  // directly, so it belongs between runs: inside one, store would overwrite its changes.
  mem.write(static_cast<uint16_t>(0x100 | cpu.r.s--), static_cast<uint8_t>(pc >> 8));
  mem.write(static_cast<uint16_t>(0x100 | cpu.r.s--), static_cast<uint8_t>(pc));
  mem.write(static_cast<uint16_t>(0x100 | cpu.r.s--),
            static_cast<uint8_t>((cpu.r.p | flag::U) & ~flag::B));
  cpu.r.p |= flag::I;
  if (cpu.kind == CpuKind::Cmos65C02) cpu.r.p &= static_cast<uint8_t>(~flag::D);
  uint16_t vector = nmi ? 0xFFFA : 0xFFFE;
  cpu.r.pc = static_cast<uint16_t>(mem.read(vector) | (mem.read(vector + 1) << 8));
  cpu.cycles += 7;
  return true;
}

}  // namespace machine
