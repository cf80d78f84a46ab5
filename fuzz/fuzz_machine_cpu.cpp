// The CPU cores on random memory from a random start: on the bare machine and on the IIe (its
// RAM from the input, its firmware booted), every run must end within its cycle limit, and a
// stop must say what it says (an undocumented opcode is one, a loop is at its own address).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "machine/cpu.h"
#include "machine/iie.h"

using namespace machine;

namespace {

constexpr uint64_t LIMIT = 200000;

template <class Mem>
void exercise(Cpu& cpu, Mem& mem, Iie* iie) {
  const uint64_t limit = cpu.cycles + LIMIT;
  for (int stops = 0; stops < 10000; ++stops) {
    StepResult r = run(cpu, mem, limit);
    // An instruction that starts below the limit completes: at most 8 cycles past it.
    if (cpu.cycles > limit + 8) std::abort();
    switch (r) {
      case StepResult::CycleLimit:
        if (cpu.cycles < limit) std::abort();
        return;
      case StepResult::Undocumented:
        if (documented(cpu.kind, cpu.lastOpcode) || cpu.r.pc != cpu.lastPc) std::abort();
        return;
      case StepResult::SelfLoop:
        if (cpu.r.pc != cpu.lastPc) std::abort();
        return;
      case StepResult::Io:
        if (!iie) std::abort();
        iie->stop = false;
        break;
      case StepResult::Watch:
        if (!cpu.watchPages || !cpu.watchPages[cpu.r.pc >> 8]) std::abort();
        break;
      case StepResult::Brk:
        cpu.r.pc = static_cast<uint16_t>(cpu.r.pc + 2);  // past it, as a runner might go on
        break;
      default: return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  // Header: flags (bit 0 65C02, bit 1 the IIe, bit 2 BRK goes through its vector), the start
  // address, a watched page, then keys for the IIe (up to 4 from byte 4); the rest is memory.
  const uint8_t flags = data[0];
  Cpu cpu;
  cpu.kind = (flags & 1) ? CpuKind::Cmos65C02 : CpuKind::Nmos6502;
  cpu.breakStops = !(flags & 4);
  uint8_t watch[256] = {};
  watch[data[3]] = 1;
  cpu.watchPages = watch;
  const uint8_t* bytes = data + 8;
  const size_t n = size - 8;
  if (flags & 2) {
    auto m = std::make_unique<Iie>();
    powerOn(*m);
    if (!boot(cpu, *m)) std::abort();
    for (size_t i = 0; i < n && i < 0xC000; ++i) m->ram[0][i] = bytes[i];
    m->emptyPollLimit = 50;
    queueKeys(*m, std::string_view(reinterpret_cast<const char*>(data + 4), 4));
    cpu.r.pc = static_cast<uint16_t>(data[1] | (data[2] << 8));
    exercise(cpu, *m, m.get());
  } else {
    auto mem = std::make_unique<FlatRam>();
    for (size_t i = 0; i < 65536; ++i) mem->bytes[i] = n ? bytes[i % n] : 0;
    cpu.r.pc = static_cast<uint16_t>(data[1] | (data[2] << 8));
    exercise(cpu, *mem, nullptr);
  }
  return 0;
}
