/*
 * Runs a 6502 image either on the project's own core or in sim65 and reports both the same way, so
 * that tests can compare them. On the core, runOnCore answers the write and exit hooks itself each
 * time run stops. For sim65, runInSim65 wraps the image in a program file and takes the tool's
 * output and status. Only the core path fills in cycles.
 */
#include "tests/machine_programs.h"

#include "tests/support/cli.h"

namespace machinetest {

using namespace machine;

RunOutput runOnCore(const std::vector<uint8_t>& image, uint16_t start, CpuKind kind) {
  RunOutput result;
  auto mem = std::make_unique<FlatRam>();
  for (size_t i = 0; i < image.size() && i < 65536; ++i) mem->bytes[i] = image[i];
  uint8_t watch[256] = {};
  watch[0xFF] = 1;
  Cpu cpu;
  cpu.kind = kind;
  cpu.r.pc = start;
  cpu.watchPages = watch;
  for (;;) {
    // The limit counts from the current cycles, so each return from a hook grants a fresh billion.
    StepResult r = run(cpu, *mem, cpu.cycles + 1'000'000'000);
    if (r != StepResult::Watch || (cpu.r.pc != HOOK_WRITE && cpu.r.pc != HOOK_EXIT)) {
      char text[80];
      std::snprintf(text, sizeof text, "stopped with %d at $%04X (opcode $%02X at $%04X)",
                    static_cast<int>(r), cpu.r.pc, cpu.lastOpcode, cpu.lastPc);
      result.problem = text;
      break;
    }
    if (cpu.r.pc == HOOK_EXIT) {
      result.status = cpu.r.a;
      break;
    }
    // write(fd, buf, count): count in A/X, buf then fd on the C stack.
    uint16_t sp = static_cast<uint16_t>(mem->bytes[C_STACK] | (mem->bytes[C_STACK + 1] << 8));
    auto word = [&](uint16_t a) {
      return static_cast<uint16_t>(mem->bytes[a] | (mem->bytes[static_cast<uint16_t>(a + 1)] << 8));
    };
    uint16_t buf = word(sp), count = static_cast<uint16_t>(cpu.r.a | (cpu.r.x << 8));
    // Pops both arguments, two bytes each. fd is never read, so writes to any descriptor land in
    // out.
    sp = static_cast<uint16_t>(sp + 4);
    mem->bytes[C_STACK] = static_cast<uint8_t>(sp);
    mem->bytes[C_STACK + 1] = static_cast<uint8_t>(sp >> 8);
    for (unsigned i = 0; i < count; ++i)
      result.out += static_cast<char>(mem->bytes[(buf + i) & 0xFFFF]);
    // Return as the hook does: rts.
    uint8_t lo = mem->bytes[0x100 | ++cpu.r.s];
    uint8_t hi = mem->bytes[0x100 | ++cpu.r.s];
    // jsr pushes the address of its own last byte: called from $0200 it leaves $0202, and
    // execution goes on at $0203.
    cpu.r.pc = static_cast<uint16_t>(((hi << 8) | lo) + 1);
  }
  result.cycles = cpu.cycles;
  return result;
}

RunOutput runInSim65(const std::vector<uint8_t>& image, uint16_t start, CpuKind kind) {
  RunOutput result;
  // sim65's header: "sim65", version 2, cpu (0 6502, 1 65C02), C stack pointer location,
  // load address, reset address.
  std::string file = "sim65";
  file += static_cast<char>(2);
  file += static_cast<char>(kind == CpuKind::Cmos65C02 ? 1 : 0);
  file += static_cast<char>(C_STACK);
  // Load address 0, matching where runOnCore puts the image.
  file += std::string(2, '\0');
  file += static_cast<char>(start & 0xFF);
  file += static_cast<char>(start >> 8);
  file.append(image.begin(), image.end());
  CliOptions o;
  o.files = {{"p.sim", file}};
  CliResult r = runTool("sim65", {"p.sim"}, o);
  result.out = r.out;
  result.status = r.status;
  if (r.status == 127 || !r.err.empty()) result.problem = r.err;
  return result;
}

}  // namespace machinetest
