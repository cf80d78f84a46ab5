// The 6502 and 65C02 cores: every documented instruction against sim65 on random operands,
// decimal mode on every operand pair, cycle counts against the published timings, and the ways
// a run stops.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "machine/cpu.h"
#include "tests/machine_opcodes.h"
#include "tests/machine_programs.h"
#include "tests/support/cli.h"

namespace {

using namespace machine;
using namespace machinetest;

constexpr uint16_t CODE = 0x0800;
constexpr uint16_t LOG = 0x5000;         // 8 bytes of registers after each case
constexpr uint16_t PARAMS = 0x07F8;      // the write hook's parameter block
constexpr uint16_t SUBROUTINE = 0x07E0;  // an RTS for JSR cases
constexpr size_t IMAGE = 0x8000;

std::string hex(const std::string& bytes, size_t at, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = at; i < at + n && i < bytes.size(); ++i) {
    std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(bytes[i]));
    s += b;
  }
  return s;
}

// One case: registers and flags set, the instruction with random operands, then the registers
// stored to the log. Operands are kept to $0000-$06FF so no case writes over the code.
struct CaseMaker {
  Code& c;
  std::mt19937& rng;
  uint16_t nextPointer = 0x0700;  // jump pointers, one per case, between $0700 and $07DF
  uint8_t r8() { return static_cast<uint8_t>(rng()); }
  uint16_t rdata(uint16_t limit) { return static_cast<uint16_t>(rng() % limit); }
  uint8_t pick(uint8_t a, uint8_t x, uint8_t y) {
    constexpr uint8_t EDGES[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    switch (rng() % 8) {
      case 0: return a;
      case 1: return x;
      case 2: return y;
      case 3: return EDGES[rng() % 5];
      default: return r8();
    }
  }
  uint8_t reg() { return rng() % 4 == 0 ? pick(0, 0x80, 0xFF) : r8(); }

  std::string make(const Op& op, int index) {
    char what[96];
    // Decimal mode stays off here: sim65's decimal SBC and 65C02 flags are not the chips'
    // (checked on their own below).
    uint8_t s = r8(), p = static_cast<uint8_t>(r8() & ~flag::D), a = reg(), x = reg(), y = reg();
    std::snprintf(what, sizeof what, "%s $%02X a=%02X x=%02X y=%02X p=%02X s=%02X", op.name,
                  op.opcode, a, x, y, p, s);
    c.op(0xA2, s);
    c.op(0x9A);  // txs
    // The operand: often a register's value or an edge value, so equal compares, zero results
    // and sign changes come up for every instruction.
    uint8_t value = pick(a, x, y);
    uint8_t zp = r8();
    // sim65 takes the high byte of a (zp) pointer at $FF from $0100; the 65C02 wraps to $00
    // (checked by hand below).
    if (op.mode == Mode::Izp && zp == 0xFF) zp = 0xFE;
    uint16_t abs = op.mode == Mode::Abs ? rdata(0x0700) : rdata(0x0600);
    uint16_t target = rdata(0x0600);
    int ea = -1;
    switch (op.mode) {
      case Mode::Zp: ea = zp; break;
      case Mode::Zpx: ea = static_cast<uint8_t>(zp + x); break;
      case Mode::Zpy: ea = static_cast<uint8_t>(zp + y); break;
      case Mode::Abs: ea = abs; break;
      case Mode::Abx: ea = abs + x; break;
      case Mode::Aby: ea = abs + y; break;
      case Mode::Izx:
      case Mode::Izp: ea = target; break;
      case Mode::Izy: ea = target + y; break;
      default: break;
    }
    if (ea >= 0) c.poke(static_cast<uint16_t>(ea), value);
    if (op.mode == Mode::Izx || op.mode == Mode::Izy || op.mode == Mode::Izp) {
      uint8_t at = op.mode == Mode::Izx ? static_cast<uint8_t>(zp + x) : zp;
      c.poke(at, static_cast<uint8_t>(target));
      c.poke(static_cast<uint8_t>(at + 1), static_cast<uint8_t>(target >> 8));
    }
    uint16_t patchReturn = 0;
    if (op.mode == Mode::Rts || op.mode == Mode::Rti) {
      c.op(0xA9, 0);
      patchReturn = static_cast<uint16_t>(c.at - 1);
      c.op(0x48);
      c.op(0xA9, 0);
      c.op(0x48);
      if (op.mode == Mode::Rti) {
        c.op(0xA9, r8());
        c.op(0x48);
      }
    }
    c.op(0xA9, p);
    c.op(0x48);
    c.op(0xA9, a);
    c.op(0xA2, x);
    c.op(0xA0, y);
    c.op(0x28);  // plp
    uint16_t start = c.at;
    c.b(op.opcode);
    switch (op.mode) {
      case Mode::Imm:
      case Mode::Zp:
      case Mode::Zpx:
      case Mode::Zpy:
      case Mode::Izx:
      case Mode::Izy:
      case Mode::Izp: c.b(op.mode == Mode::Imm ? value : zp); break;
      case Mode::Abs:
      case Mode::Abx:
      case Mode::Aby: c.w(abs); break;
      case Mode::Rel:
        c.b(2);
        c.op(0xA0, 0x11);  // skipped when the branch is taken
        break;
      case Mode::JmpAbs: c.w(static_cast<uint16_t>(start + 3)); break;
      case Mode::JmpInd:
      case Mode::JmpAbx: {
        uint16_t ptr = nextPointer;
        nextPointer = static_cast<uint16_t>(nextPointer + 2);
        uint16_t at = op.mode == Mode::JmpAbx ? static_cast<uint16_t>(ptr - x) : ptr;
        c.w(at);
        uint16_t after = c.at;
        // The pointer is set up before the case runs: code placed ahead of it.
        c.image[ptr] = static_cast<uint8_t>(after);
        c.image[ptr + 1] = static_cast<uint8_t>(after >> 8);
        break;
      }
      case Mode::Jsr: c.w(SUBROUTINE); break;
      default: break;
    }
    if (patchReturn) {
      // RTS returns to the pushed address + 1, RTI to the address itself.
      uint16_t back = op.mode == Mode::Rts ? static_cast<uint16_t>(c.at - 1) : c.at;
      c.image[patchReturn] = static_cast<uint8_t>(back >> 8);
      c.image[patchReturn + 3] = static_cast<uint8_t>(back);
    }
    uint16_t log = static_cast<uint16_t>(LOG + 8 * index);
    c.op(0x08);  // php
    c.opw(0x8D, log);
    c.opw(0x8E, log + 1);
    c.opw(0x8C, log + 2);
    c.op(0x68);
    c.opw(0x8D, log + 3);
    c.op(0xBA);
    c.opw(0x8E, log + 4);
    return what;
  }
};

// Ops sim65 runs as the chips do. Left out, and checked by hand below: BRK (sim65 has no
// vectors in this image), ROL abs,X (Debian's sim65 takes it as a two-byte instruction), and the
// 65C02's bit instructions, WAI, STP and unused-opcode NOPs, which sim65 does not know, and
// the 65C02's BIT #, where sim65 sets N and V from the operand (the chip changes only Z).
bool sim65Runs(const Op& op) {
  if (op.mode == Mode::Brk || op.mode == Mode::ZpRel || op.mode == Mode::Nop2 ||
      op.mode == Mode::Nop3 || op.opcode == 0x3E || (op.opcode & 0x07) == 0x07)
    return false;
  if (op.opcode == 0xCB || op.opcode == 0xDB || op.opcode == 0x89) return false;
  return !(op.mode == Mode::Imp && op.cycles == 1);  // 65C02 one-byte NOPs
}

void compareWithSim65(CpuKind kind, const std::vector<Op>& ops, uint32_t seed) {
  if (!toolAvailable("sim65")) GTEST_SKIP() << "sim65 (cc65) is not installed";
  std::mt19937 rng(seed);
  std::vector<const Op*> runnable;
  for (const Op& op : ops)
    if (sim65Runs(op)) runnable.push_back(&op);
  constexpr int CASES_PER_PROGRAM = 400, PROGRAMS = 12;
  std::set<uint8_t> covered;
  for (int program = 0; program < PROGRAMS; ++program) {
    Code c(IMAGE, CODE);
    for (size_t i = 0; i < 0x0700; ++i) c.image[i] = static_cast<uint8_t>(rng());
    c.image[SUBROUTINE] = 0x60;
    CaseMaker maker{c, rng};
    std::vector<std::string> cases;
    for (int i = 0; i < CASES_PER_PROGRAM; ++i) {
      const Op& op = *runnable[(program * CASES_PER_PROGRAM + i) % runnable.size()];
      covered.insert(op.opcode);
      cases.push_back(maker.make(op, i));
    }
    c.op(0xA2, 0xFF);
    c.op(0x9A);
    c.write(0, static_cast<uint16_t>(IMAGE), PARAMS);
    c.exit(0);
    ASSERT_LT(c.at, LOG);
    RunOutput ours = runOnCore(c.image, CODE, kind);
    RunOutput theirs = runInSim65(c.image, CODE, kind);
    ASSERT_EQ(theirs.problem, "") << "sim65 did not run the program";
    ASSERT_EQ(ours.problem, "");
    ASSERT_EQ(ours.status, 0);
    ASSERT_EQ(ours.out.size(), IMAGE);
    ASSERT_EQ(theirs.out.size(), IMAGE);
    // The first case whose logged registers differ names the instruction.
    for (int i = 0; i < CASES_PER_PROGRAM; ++i) {
      size_t at = LOG + 8 * i;
      ASSERT_EQ(hex(ours.out, at, 5), hex(theirs.out, at, 5))
          << "case " << i << ": " << cases[i] << " (a x y p s after it)";
    }
    for (size_t i = 0; i < IMAGE; ++i)
      ASSERT_EQ(ours.out[i], theirs.out[i]) << "memory at " << i << " differs";
  }
  EXPECT_EQ(covered.size(), runnable.size());
}

TEST(CpuAgainstSim65, EveryNmosInstructionOnRandomOperands) {
  compareWithSim65(CpuKind::Nmos6502, nmosOps(), 6502);
}

TEST(CpuAgainstSim65, EveryCmosInstructionSim65KnowsOnRandomOperands) {
  compareWithSim65(CpuKind::Cmos65C02, cmosOps(), 65022);
}

// ADC and SBC in decimal mode for every pair of operands (BCD or not) with the carry clear and
// set: the result and the flags pushed by PHP after each, written out a page at a time.
std::vector<uint8_t> decimalProgram() {
  Code c(IMAGE, CODE);
  constexpr uint16_t A = 0x00E0, M = 0x00E1, OUT = 0x1000;
  c.op(0xA2, 0xFF);
  c.op(0x9A);
  c.op(0x58);  // cli: the flags pushed include I
  c.poke(A, 0);
  uint16_t outer = c.at;
  c.op(0xA0, 0);  // ldy #0: m
  uint16_t inner = c.at;
  c.opw(0x8C, M);  // sty m (absolute form of a zero-page address is fine)
  c.op(0xF8);      // sed
  int slot = 0;
  for (uint8_t opcode : {0x65, 0xE5})     // adc zp, sbc zp
    for (uint8_t carry : {0x18, 0x38}) {  // clc, sec
      c.op(carry);
      c.op(0xA5, A);
      c.op(opcode, M);
      c.op(0x08);
      c.opw(0x99, static_cast<uint16_t>(OUT + 0x100 * slot++));  // sta out,y
      c.op(0x68);
      c.opw(0x99, static_cast<uint16_t>(OUT + 0x100 * slot++));
    }
  c.op(0xD8);  // cld
  c.op(0xC8);  // iny
  c.op(0xD0, static_cast<uint8_t>(inner - (c.at + 2)));
  c.write(OUT, static_cast<uint16_t>(0x100 * slot), PARAMS);
  c.op(0xE6, A);
  c.b(0xF0);  // beq done
  c.b(3);
  c.opw(0x4C, outer);
  c.exit(0);
  return c.image;
}

bool bcd(unsigned v) { return (v & 0x0F) < 10 && (v >> 4) < 10; }
unsigned fromBcd(unsigned v) { return (v >> 4) * 10 + (v & 0x0F); }
unsigned toBcd(unsigned v) { return (v / 10) << 4 | (v % 10); }

// Slot order of decimalProgram: adc with the carry clear and set, then sbc; result then flags.
struct DecimalRun {
  std::string out;
  uint8_t result(unsigned a, unsigned m, int slot) const {
    return static_cast<uint8_t>(out[a * 2048 + 512 * slot + m]);
  }
  uint8_t flags(unsigned a, unsigned m, int slot) const {
    return static_cast<uint8_t>(out[a * 2048 + 512 * slot + 256 + m]);
  }
};

// NMOS ADC against sim65 on every pair. sim65's decimal SBC is not the chip's (0 - $80 with
// the carry clear gives $79 there, where the 6502 gives $19, and its carry is wrong), so SBC is
// checked against decimal arithmetic for BCD operands and, for every pair, against the flags of
// the binary subtraction, which is what the NMOS sets in decimal mode.
TEST(CpuAgainstSim65, NmosDecimalModeOnEveryOperandPairAndCarry) {
  if (!toolAvailable("sim65")) GTEST_SKIP() << "sim65 (cc65) is not installed";
  std::vector<uint8_t> image = decimalProgram();
  RunOutput ours = runOnCore(image, CODE, CpuKind::Nmos6502);
  RunOutput theirs = runInSim65(image, CODE, CpuKind::Nmos6502);
  ASSERT_EQ(theirs.problem, "");
  ASSERT_EQ(ours.problem, "");
  ASSERT_EQ(ours.out.size(), 256u * 2048u);
  ASSERT_EQ(theirs.out.size(), ours.out.size());
  DecimalRun o{ours.out}, t{theirs.out};
  int failures = 0;
  for (unsigned a = 0; a < 256 && failures < 10; ++a)
    for (unsigned m = 0; m < 256 && failures < 10; ++m)
      for (unsigned carry = 0; carry < 2; ++carry) {
        int adc = static_cast<int>(carry), sbc = 2 + static_cast<int>(carry);
        if (o.result(a, m, adc) != t.result(a, m, adc) ||
            o.flags(a, m, adc) != t.flags(a, m, adc)) {
          ADD_FAILURE() << "adc a=" << a << " m=" << m << " c=" << carry << ": "
                        << int(o.result(a, m, adc)) << "/" << int(o.flags(a, m, adc)) << " sim65 "
                        << int(t.result(a, m, adc)) << "/" << int(t.flags(a, m, adc));
          ++failures;
        }
        unsigned diff = a - m - (1 - carry);
        uint8_t binary = static_cast<uint8_t>(diff);
        uint8_t want = static_cast<uint8_t>(
            flag::B | flag::U | flag::D | (binary & 0x80) | (binary == 0 ? flag::Z : 0) |
            (((a ^ m) & (a ^ binary) & 0x80) ? flag::V : 0) | (diff < 0x100 ? flag::C : 0));
        EXPECT_EQ(o.flags(a, m, sbc), want) << "sbc flags a=" << a << " m=" << m << " c=" << carry;
        if (bcd(a) && bcd(m)) {
          unsigned dec = (fromBcd(a) + 100 - fromBcd(m) - (1 - carry)) % 100;
          EXPECT_EQ(o.result(a, m, sbc), toBcd(dec))
              << "sbc a=" << a << " m=" << m << " c=" << carry;
        }
        if (o.flags(a, m, sbc) != want) ++failures;
      }
}

// The 65C02 keeps the NMOS sums, carries and V (the same program on the NMOS core, whose ADC
// agrees with sim65 above), and sets N and Z from the decimal result; BCD subtractions are
// decimal arithmetic.
TEST(CpuDecimal, CmosFlagsFollowTheDecimalResult) {
  std::vector<uint8_t> image = decimalProgram();
  RunOutput nmos = runOnCore(image, CODE, CpuKind::Nmos6502);
  RunOutput cmos = runOnCore(image, CODE, CpuKind::Cmos65C02);
  ASSERT_EQ(cmos.problem, "");
  ASSERT_EQ(cmos.out.size(), 256u * 2048u);
  DecimalRun n{nmos.out}, c{cmos.out};
  int failures = 0;
  for (unsigned a = 0; a < 256 && failures < 10; ++a)
    for (unsigned m = 0; m < 256 && failures < 10; ++m)
      for (int slot = 0; slot < 4; ++slot) {
        unsigned carry = slot & 1;
        uint8_t r = c.result(a, m, slot), f = c.flags(a, m, slot);
        bool bad = false;
        if (slot < 2)
          bad |= r != n.result(a, m, slot);
        else if (bcd(a) && bcd(m))
          bad |= r != toBcd((fromBcd(a) + 100 - fromBcd(m) - (1 - carry)) % 100);
        bad |= (f & (flag::C | flag::V)) != (n.flags(a, m, slot) & (flag::C | flag::V));
        bad |= (f & flag::N) != (r & 0x80);
        bad |= ((f & flag::Z) != 0) != (r == 0);
        if (bad) {
          ADD_FAILURE() << (slot < 2 ? "adc" : "sbc") << " a=" << a << " m=" << m << " c=" << carry
                        << ": " << int(r) << "/" << int(f);
          ++failures;
        }
      }
  // Two worked cases: $99 + $01 is $00 with Z and C set on the 65C02 (the NMOS leaves Z clear
  // and sets N from the intermediate $9A).
  EXPECT_EQ(c.result(0x99, 0x01, 0), 0x00);
  EXPECT_EQ(c.flags(0x99, 0x01, 0) & (flag::Z | flag::C | flag::N), flag::Z | flag::C);
  EXPECT_EQ(n.result(0x99, 0x01, 0), 0x00);
  EXPECT_EQ(n.flags(0x99, 0x01, 0) & (flag::Z | flag::C | flag::N), flag::C | flag::N);
}

}  // namespace

namespace {

using namespace machine;
using namespace machinetest;

struct Bench {
  std::unique_ptr<FlatRam> mem = std::make_unique<FlatRam>();
  Cpu cpu;
  explicit Bench(CpuKind kind) {
    cpu.kind = kind;
    cpu.r.pc = 0x1000;
    cpu.breakStops = false;
  }
  void put(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) mem->bytes[at++] = b;
  }
  uint64_t stepCycles() {
    uint64_t before = cpu.cycles;
    StepResult r = step(cpu, *mem);
    EXPECT_TRUE(r == StepResult::Ok || r == StepResult::Waiting || r == StepResult::Stopped)
        << int(r);
    return cpu.cycles - before;
  }
};

// The flag a branch tests, and the state of it that takes the branch.
void setBranch(Cpu& cpu, uint8_t opcode, bool taken) {
  static constexpr uint8_t FLAG[] = {flag::N, flag::V, flag::C, flag::Z};
  uint8_t f = FLAG[opcode >> 6];
  bool setTakes = opcode & 0x20;
  cpu.r.p = static_cast<uint8_t>(setTakes == taken ? (cpu.r.p | f) : (cpu.r.p & ~f));
}

// One instruction at $1000 (or where a page crossing needs it) with its operands laid out:
// zero page $40, absolute $2000, the pointer at $40 naming $2000; `cross` moves the indexed
// address over a page ($20F0 + $20).
uint64_t cyclesOf(CpuKind kind, const Op& op, bool cross, bool taken = false) {
  Bench b(kind);
  uint16_t abs = cross ? 0x20F0 : 0x2000;
  b.cpu.r.x = b.cpu.r.y = cross ? 0x20 : 0x00;
  b.cpu.r.p = 0x20;
  b.put(0x40, {static_cast<uint8_t>(abs), static_cast<uint8_t>(abs >> 8)});
  switch (op.mode) {
    case Mode::Rel: {
      // Taken across a page: from $10F0, +$20 lands on $1112.
      uint16_t at = cross ? 0x10F0 : 0x1000;
      b.cpu.r.pc = at;
      b.put(at, {op.opcode, 0x20});
      if (op.opcode != 0x80) setBranch(b.cpu, op.opcode, taken);
      break;
    }
    case Mode::ZpRel: {
      uint16_t at = cross ? 0x10F0 : 0x1000;
      b.cpu.r.pc = at;
      uint8_t bit = static_cast<uint8_t>(1u << ((op.opcode >> 4) & 7));
      bool branchOnSet = op.opcode & 0x80;
      b.mem->bytes[0x40] = (taken == branchOnSet) ? bit : static_cast<uint8_t>(~bit);
      b.put(at, {op.opcode, 0x40, 0x20});
      break;
    }
    default:
      b.put(0x1000,
            {op.opcode,
             static_cast<uint8_t>(
                 op.mode == Mode::Abs || op.mode == Mode::Abx || op.mode == Mode::Aby ? abs : 0x40),
             static_cast<uint8_t>(abs >> 8)});
      break;
  }
  return b.stepCycles();
}

void checkTimings(CpuKind kind, const std::vector<Op>& ops) {
  std::set<int> listed;
  for (const Op& op : ops) {
    SCOPED_TRACE(std::string(op.name) + " $" + hex(std::string(1, char(op.opcode)), 0, 1));
    listed.insert(op.opcode);
    if (op.mode == Mode::Rel || op.mode == Mode::ZpRel) {
      bool always = op.opcode == 0x80;  // BRA: its listed count is the taken one
      int base = always ? op.cycles - 1 : op.cycles;
      if (!always) {
        EXPECT_EQ(cyclesOf(kind, op, false, false), uint64_t(base)) << "not taken";
      }
      EXPECT_EQ(cyclesOf(kind, op, false, true), uint64_t(base + 1)) << "taken";
      EXPECT_EQ(cyclesOf(kind, op, true, true), uint64_t(base + 2)) << "taken to another page";
      continue;
    }
    EXPECT_EQ(cyclesOf(kind, op, false), op.cycles);
    if (op.mode == Mode::Abx || op.mode == Mode::Aby || op.mode == Mode::Izy) {
      EXPECT_EQ(cyclesOf(kind, op, true), op.cycles + (op.pagePenalty ? 1u : 0u))
          << "across a page";
    }
  }
  for (int opcode = 0; opcode < 256; ++opcode) {
    bool isListed = listed.count(opcode) != 0;
    EXPECT_EQ(documented(kind, static_cast<uint8_t>(opcode)), isListed) << "opcode " << opcode;
    if (isListed) continue;
    Bench b(kind);
    b.put(0x1000, {static_cast<uint8_t>(opcode), 0x40, 0x20});
    EXPECT_EQ(step(b.cpu, *b.mem), StepResult::Undocumented) << "opcode " << opcode;
    EXPECT_EQ(b.cpu.r.pc, 0x1000);
    EXPECT_EQ(b.cpu.lastOpcode, opcode);
    EXPECT_EQ(b.cpu.cycles, 0u);
  }
}

TEST(CpuCycles, EveryNmosOpcodeTakesItsPublishedTime) {
  checkTimings(CpuKind::Nmos6502, nmosOps());
}
TEST(CpuCycles, EveryCmosOpcodeTakesItsPublishedTime) {
  checkTimings(CpuKind::Cmos65C02, cmosOps());
}

TEST(CpuCycles, CmosDecimalAddAndSubtractTakeOneMore) {
  for (CpuKind kind : {CpuKind::Nmos6502, CpuKind::Cmos65C02})
    for (uint8_t opcode : {0x69, 0xE9, 0x6D, 0xF1}) {
      Bench b(kind);
      b.cpu.r.p = flag::D | flag::U;
      b.put(0x1000, {opcode, 0x40, 0x20});
      uint64_t expected = opcode == 0xF1 ? 5 : opcode == 0x6D ? 4 : 2;
      if (kind == CpuKind::Cmos65C02) ++expected;
      EXPECT_EQ(b.stepCycles(), expected) << int(opcode);
    }
}

// Instructions sim65 cannot check, worked out by hand from the data sheets.
TEST(CpuByHand, BrkPushesAndVectorsAndRtiReturnsPastItsSignatureByte) {
  for (CpuKind kind : {CpuKind::Nmos6502, CpuKind::Cmos65C02}) {
    Bench b(kind);
    b.cpu.r.p = flag::U | flag::D | flag::C;
    b.cpu.r.s = 0xF0;
    b.put(0x1000, {0x00, 0xEE, 0xEA});
    b.put(0xFFFE, {0x00, 0x30});
    b.put(0x3000, {0x40});  // rti
    EXPECT_EQ(b.stepCycles(), 7u);
    EXPECT_EQ(b.cpu.r.pc, 0x3000);
    EXPECT_EQ(b.cpu.r.s, 0xED);
    EXPECT_EQ(b.mem->bytes[0x1F0], 0x10);
    EXPECT_EQ(b.mem->bytes[0x1EF], 0x02);
    EXPECT_EQ(b.mem->bytes[0x1EE], flag::U | flag::B | flag::D | flag::C);
    uint8_t d = kind == CpuKind::Cmos65C02 ? 0 : flag::D;  // the 65C02 clears D
    EXPECT_EQ(b.cpu.r.p, flag::U | flag::I | flag::C | d);
    EXPECT_EQ(b.stepCycles(), 6u);
    EXPECT_EQ(b.cpu.r.pc, 0x1002);
    EXPECT_EQ(b.cpu.r.p, flag::U | flag::D | flag::C);
    b.cpu.breakStops = true;
    b.cpu.r.pc = 0x1000;
    EXPECT_EQ(step(b.cpu, *b.mem), StepResult::Brk);
    EXPECT_EQ(b.cpu.r.pc, 0x1000);
    EXPECT_EQ(b.cpu.r.s, 0xF0);
  }
}

TEST(CpuByHand, IndirectPointersAtThePageEnd) {
  for (CpuKind kind : {CpuKind::Nmos6502, CpuKind::Cmos65C02}) {
    bool cmos = kind == CpuKind::Cmos65C02;
    // JMP ($10FF): the NMOS takes the high byte from $1000, the 65C02 from $1100.
    Bench j(kind);
    j.put(0x2000, {0x6C, 0xFF, 0x10});
    j.put(0x10FF, {0x34});
    j.put(0x1000, {0x12});
    j.put(0x1100, {0x56});
    j.cpu.r.pc = 0x2000;
    EXPECT_EQ(j.stepCycles(), cmos ? 6u : 5u);
    EXPECT_EQ(j.cpu.r.pc, cmos ? 0x5634 : 0x1234);
    // Zero-page pointers at $FF take their high byte from $00: (zp),y, (zp,x), and (zp).
    Bench z(kind);
    z.put(0xFF, {0x00});
    z.put(0x00, {0x30});
    z.put(0x0100, {0x40});
    z.put(0x3000, {0x11, 0x22});
    z.put(0x4000, {0x99, 0x99});
    z.cpu.r.y = 1;
    z.put(0x1000, {0xB1, 0xFF, 0xA1, 0xFF});  // lda ($ff),y ; lda ($ff,x)
    z.stepCycles();
    EXPECT_EQ(z.cpu.r.a, 0x22);
    z.stepCycles();
    EXPECT_EQ(z.cpu.r.a, 0x11);
    if (cmos) {
      z.put(0x1004, {0xB2, 0xFF});  // lda ($ff)
      z.cpu.r.a = 0;
      z.stepCycles();
      EXPECT_EQ(z.cpu.r.a, 0x11);
    }
  }
}

TEST(CpuByHand, RolAbsoluteXAndBitImmediate) {
  struct Case {
    uint8_t value, carryIn, result, carryOut;
  };
  for (CpuKind kind : {CpuKind::Nmos6502, CpuKind::Cmos65C02})
    for (Case c : {Case{0x81, 0, 0x02, 1}, Case{0x81, 1, 0x03, 1}, Case{0x40, 1, 0x81, 0},
                   Case{0x80, 0, 0x00, 1}}) {
      Bench b(kind);
      b.cpu.r.x = 0x10;
      b.cpu.r.p = static_cast<uint8_t>(flag::U | c.carryIn);
      b.put(0x2010, {c.value});
      b.put(0x1000, {0x3E, 0x00, 0x20, 0xEA});
      EXPECT_EQ(b.stepCycles(), kind == CpuKind::Cmos65C02 ? 6u : 7u);
      EXPECT_EQ(b.mem->bytes[0x2010], c.result);
      EXPECT_EQ(b.cpu.r.p & flag::C, c.carryOut);
      EXPECT_EQ((b.cpu.r.p & flag::Z) != 0, c.result == 0);
      EXPECT_EQ(b.cpu.r.p & flag::N, c.result & 0x80);
      EXPECT_EQ(b.cpu.r.pc, 0x1003);
    }
  // BIT # changes Z only: N and V keep their values.
  Bench b(CpuKind::Cmos65C02);
  b.cpu.r.a = 0x01;
  b.cpu.r.p = flag::U | flag::N;
  b.put(0x1000, {0x89, 0xC0, 0x89, 0x41});
  b.stepCycles();
  EXPECT_EQ(b.cpu.r.p, flag::U | flag::N | flag::Z);
  b.stepCycles();
  EXPECT_EQ(b.cpu.r.p, flag::U | flag::N);
}

TEST(CpuByHand, CmosBitInstructions) {
  struct Case {
    uint8_t opcode, before, after;
  };
  for (Case c : {Case{0x07, 0xFF, 0xFE}, Case{0x77, 0xFF, 0x7F}, Case{0x87, 0x00, 0x01},
                 Case{0xF7, 0x00, 0x80}, Case{0xB7, 0x00, 0x08}, Case{0x37, 0x08, 0x00}}) {
    Bench b(CpuKind::Cmos65C02);
    b.cpu.r.p = flag::U;
    b.put(0x40, {c.before});
    b.put(0x1000, {c.opcode, 0x40});
    EXPECT_EQ(b.stepCycles(), 5u);
    EXPECT_EQ(b.mem->bytes[0x40], c.after) << int(c.opcode);
    EXPECT_EQ(b.cpu.r.p, flag::U) << "flags untouched";
    EXPECT_EQ(b.cpu.r.pc, 0x1002);
  }
  // BBR3/BBS3 $40 backwards by 3: branch to $0FFE (another page) or fall through to $1003.
  for (uint8_t value : {0x08, 0xF7})
    for (uint8_t opcode : {0x3F, 0xBF}) {
      Bench b(CpuKind::Cmos65C02);
      b.put(0x40, {value});
      b.put(0x1000, {opcode, 0x40, 0xFB});
      bool taken = ((value & 0x08) != 0) == (opcode == 0xBF);
      EXPECT_EQ(b.stepCycles(), taken ? 7u : 5u);
      EXPECT_EQ(b.cpu.r.pc, taken ? 0x0FFE : 0x1003);
    }
}

TEST(CpuStops, EachWayARunEnds) {
  struct Case {
    const char* what;
    CpuKind kind;
    std::initializer_list<uint8_t> code;  // at $1000
    StepResult result;
    uint16_t pc;
  };
  // clang-format off
  const Case cases[] = {
      {"jmp to itself", CpuKind::Nmos6502, {0xEA, 0x4C, 0x01, 0x10}, StepResult::SelfLoop, 0x1001},
      {"branch to itself", CpuKind::Nmos6502, {0x18, 0x90, 0xFE}, StepResult::SelfLoop, 0x1001},
      {"bra to itself", CpuKind::Cmos65C02, {0x80, 0xFE}, StepResult::SelfLoop, 0x1000},
      {"undocumented", CpuKind::Nmos6502, {0xEA, 0xA7, 0x00}, StepResult::Undocumented, 0x1001},
      {"stp", CpuKind::Cmos65C02, {0xEA, 0xDB}, StepResult::Stopped, 0x1002},
      {"wai", CpuKind::Cmos65C02, {0xCB}, StepResult::Waiting, 0x1001},
      {"brk", CpuKind::Nmos6502, {0xEA, 0x00}, StepResult::Brk, 0x1001},
      {"call into a watched page", CpuKind::Nmos6502, {0x20, 0x34, 0xF8}, StepResult::Watch, 0xF834},
      {"65C02 opcode on the NMOS", CpuKind::Nmos6502, {0xDA}, StepResult::Undocumented, 0x1000},
  };
  // clang-format on
  uint8_t watch[256] = {};
  watch[0xF8] = 1;
  for (const Case& c : cases) {
    Bench b(c.kind);
    b.cpu.breakStops = true;
    b.cpu.watchPages = watch;
    b.put(0x1000, c.code);
    EXPECT_EQ(run(b.cpu, *b.mem, 1000), c.result) << c.what;
    EXPECT_EQ(b.cpu.r.pc, c.pc) << c.what;
  }
  // The cycle limit: 200 rounds of 5 cycles reach 1000, and the inx that starts below the
  // limit of 1001 completes.
  Bench b(CpuKind::Nmos6502);
  b.put(0x1000, {0xE8, 0x4C, 0x00, 0x10});  // inx ; jmp $1000
  EXPECT_EQ(run(b.cpu, *b.mem, 1001), StepResult::CycleLimit);
  EXPECT_EQ(b.cpu.cycles, 1002u);
  EXPECT_EQ(b.cpu.r.x, 201);
}

TEST(CpuStops, InterruptsHonourTheIFlag) {
  Bench b(CpuKind::Cmos65C02);
  b.put(0xFFFA, {0x00, 0x50, 0x00, 0x00, 0x00, 0x40});
  b.cpu.r.pc = 0x1234;
  b.cpu.r.p = flag::U | flag::I | flag::D;
  EXPECT_FALSE(interrupt(b.cpu, *b.mem, false));
  EXPECT_TRUE(interrupt(b.cpu, *b.mem, true));
  EXPECT_EQ(b.cpu.r.pc, 0x5000);
  EXPECT_EQ(b.mem->bytes[0x1FD], flag::U | flag::I | flag::D);  // B clear
  EXPECT_EQ(b.cpu.r.p, flag::U | flag::I);
  b.cpu.r.p = flag::U;
  EXPECT_TRUE(interrupt(b.cpu, *b.mem, false));
  EXPECT_EQ(b.cpu.r.pc, 0x4000);
}

}  // namespace
