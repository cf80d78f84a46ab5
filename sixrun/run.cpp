/*
 * Runs a program on plain RAM until something ends it, and turns endings into exit codes, messages
 * and trace lines. runBare plants a return address on the stack, then executes instructions until
 * the processor reports a stop or the program returns to that address. The outcome it fills in is
 * what exitCodeOf and describeEnding work from, so its ending, address and opcode have to agree.
 */
#include "sixrun/run.h"

#include <cinttypes>
#include <memory>

#include "sixrun/disasm.h"

namespace sixrun {

using namespace machine;

namespace {

// On bare RAM the runner's return address is $0000: an RTS from the program's first level
// lands there with the stack empty again.
constexpr uint16_t BARE_RETURN = 0x0000;

// Upper case is a set flag and lower case a clear one: P = $24 gives "nv-bdIzc". Bit 5 is no flag
// and stays a dash whatever its value.
std::string flagsOf(uint8_t p) {
  const char* letters = "czidbuvn";
  std::string s = "NV-BDIZC";
  // Bit 7 is the leftmost letter, so the bit counts down while the position counts up.
  for (int bit = 7, i = 0; bit >= 0; --bit, ++i)
    if (bit != 5) s[i] = (p >> bit & 1) ? static_cast<char>(letters[bit] - 32) : letters[bit];
  return s;
}

std::string registersOf(const Registers& r) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "A=%02X X=%02X Y=%02X S=%02X P=%s", r.a, r.x, r.y, r.s,
                flagsOf(r.p).c_str());
  return buffer;
}

std::string hex4(unsigned v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "$%04X", v & 0xFFFF);
  return buffer;
}

}  // namespace

int exitCodeOf(Ending ending) {
  switch (ending) {
    case Ending::Returned:
    case Ending::Exited:
    case Ending::KeysUsedUp: return 0;
    case Ending::Brk: return 3;
    case Ending::SelfLoop: return 4;
    case Ending::CycleLimit: return 5;
    case Ending::Undocumented:
    case Ending::MissingRom: return 6;
  }
  return 1;
}

// An empty string means there is nothing to report. Running out of keys has a message even though
// its exit code is 0.
std::string describeEnding(const RunOutcome& o, const Symbols& symbols, uint64_t cycleLimit) {
  const std::string where = addressWithLabel(symbols, o.at);
  char buffer[96];
  switch (o.ending) {
    case Ending::Returned:
    case Ending::Exited: return "";
    case Ending::KeysUsedUp: return "waiting for a key, no keys left";
    case Ending::Brk: return "BRK at " + where + ": " + registersOf(o.registers);
    case Ending::SelfLoop:
      // STP and WAI share the SelfLoop ending, so the opcode tells them from a real jump to
      // itself.
      if (o.opcode == 0xDB) return "the processor stopped (STP) at " + where;
      if (o.opcode == 0xCB)
        return "waiting at " + where + " (WAI) for an interrupt that never comes";
      return "stopped at " + where + ": the instruction jumps to itself";
    case Ending::CycleLimit:
      std::snprintf(buffer, sizeof buffer, "the limit of %" PRIu64 " cycles was reached at ",
                    cycleLimit);
      return buffer + where;
    case Ending::Undocumented:
      std::snprintf(buffer, sizeof buffer, "undocumented opcode $%02X at ", o.opcode);
      return buffer + where;
    case Ending::MissingRom: {
      const std::string label = labelFor(symbols, o.from);
      return "the BASIC ROM is not provided (call to " + hex4(o.at) + " from " + hex4(o.from) +
             (label.empty() ? "" : " " + label) + ")";
    }
  }
  return "";
}

// Has to be called before the instruction runs, since the registers, the cycle count and the bytes
// at pc are shown as they are on entry. `symbols` may be null, which leaves the label column
// blank.
void writeTraceLine(FILE* f, uint64_t cycles, const Registers& r, const uint8_t bytes[3], bool cmos,
                    const Symbols* symbols) {
  // The length set by disassemble decides how many bytes are printed, so an unknown opcode shows
  // one byte and its neighbours appear on lines of their own if they are reached.
  int length = 1;
  const std::string text = disassemble(bytes, r.pc, cmos, length);
  char code[12];
  if (length == 1)
    std::snprintf(code, sizeof code, "%02X", bytes[0]);
  else if (length == 2)
    std::snprintf(code, sizeof code, "%02X %02X", bytes[0], bytes[1]);
  else
    std::snprintf(code, sizeof code, "%02X %02X %02X", bytes[0], bytes[1], bytes[2]);
  const std::string label = symbols ? labelFor(*symbols, r.pc) : "";
  std::fprintf(f, "%10" PRIu64 "  %04X %-14s %-8s  %-18s %s\n", cycles, r.pc, label.c_str(), code,
               text.c_str(), registersOf(r).c_str());
}

uint8_t pushRunnerReturn(const Program& program, std::span<uint8_t, 0x100> stackPage,
                         uint16_t returnAddress) {
  const size_t end = program.load + program.bytes.size();
  // True when the program covers $01FE or $01FF, the two bytes the return address would take. A
  // program loaded at $0200 or ending at $01FD is clear of them.
  if (program.load <= 0x1FF && end > 0x1FE) return 0xFF;  // the program's bytes stay as loaded
  // RTS adds 1 to the address it pulls. For $0000 the pushed word is $FFFF, which wraps round to
  // $0000.
  const uint16_t pushed = static_cast<uint16_t>(returnAddress - 1);
  stackPage[0xFF] = static_cast<uint8_t>(pushed >> 8);
  stackPage[0xFE] = static_cast<uint8_t>(pushed);
  // Two bytes are on the stack, and the RTS that pulls them leaves the pointer at $FF, the value
  // runBare looks for.
  return 0xFD;
}

RunOutcome runBare(const Program& program, const RunSetup& setup) {
  auto ram = std::make_unique<FlatRam>();
  // There is no bounds check here: load plus size must be at most 0x10000, as checkPlacement makes
  // sure.
  std::copy(program.bytes.begin(), program.bytes.end(), ram->bytes + program.load);
  Cpu cpu;
  cpu.kind = setup.cmos ? CpuKind::Cmos65C02 : CpuKind::Nmos6502;
  cpu.r.pc = setup.start;
  cpu.r.s = pushRunnerReturn(program, std::span(ram->bytes).subspan<0x100, 0x100>(), BARE_RETURN);
  // Marks the page that holds the return address, so that the processor hands control back there
  // and the loop below can look for the return.
  uint8_t watch[256] = {};
  watch[BARE_RETURN >> 8] = 1;
  cpu.watchPages = watch;
  // No limit becomes the largest count, which spares the loop a special case.
  const uint64_t limit = setup.cycleLimit ? setup.cycleLimit : UINT64_MAX;
  RunOutcome o;
  StepResult r;
  for (;;) {
    if (setup.trace) {
      // A traced run goes one instruction at a time, and step is given no limit, so it is tested
      // here. Testing before the trace line is written keeps an instruction that will not run out
      // of the trace.
      if (cpu.cycles >= limit) {
        r = StepResult::CycleLimit;
      } else {
        // The casts wrap the address, so an instruction at $FFFF takes its operand from $0000 on
        // instead of reading past the array.
        const uint8_t bytes[3] = {ram->bytes[cpu.r.pc],
                                  ram->bytes[static_cast<uint16_t>(cpu.r.pc + 1)],
                                  ram->bytes[static_cast<uint16_t>(cpu.r.pc + 2)]};
        writeTraceLine(setup.trace, cpu.cycles, cpu.r, bytes, setup.cmos, setup.symbols);
        r = step(cpu, *ram);
      }
    } else {
      r = run(cpu, *ram, limit);
    }
    if (r == StepResult::Ok) continue;
    if (r == StepResult::Watch) {
      // Both conditions are needed: a jump to $0000 with something still on the stack is not a
      // return from the first level. Any other stop in the watched page just resumes the run.
      if (cpu.r.pc == BARE_RETURN && cpu.r.s == 0xFF) {
        o.ending = Ending::Returned;
        break;
      }
      continue;
    }
    o.ending = r == StepResult::Brk            ? Ending::Brk
               : r == StepResult::Undocumented ? Ending::Undocumented
               : r == StepResult::CycleLimit   ? Ending::CycleLimit
                                               : Ending::SelfLoop;  // SelfLoop, Stopped, Waiting
    break;
  }
  o.registers = cpu.r;
  o.cycles = cpu.cycles;
  // Where the run stopped: STP and WAI have run (pc is past them); everything else leaves pc at
  // the instruction that stopped it, or for the cycle limit at the next one.
  o.at = r == StepResult::Stopped || r == StepResult::Waiting ? cpu.lastPc : cpu.r.pc;
  // Read from memory after the run, so `at` has to be settled first. describeEnding relies on this
  // byte to name STP, WAI and undocumented opcodes.
  o.opcode = ram->bytes[o.at];
  return o;
}

}  // namespace sixrun
