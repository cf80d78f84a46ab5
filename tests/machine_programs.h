// Test programs for the CPU cores, run both on our core and in sim65 (cc65's simulator) through
// its paravirtual hooks: write(fd, buf, count) at $FFF7 and exit(code) at $FFF9, with the C
// stack pointer in zero page at $F0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/cpu.h"

namespace machinetest {

using machine::CpuKind;

constexpr uint16_t HOOK_WRITE = 0xFFF7;
constexpr uint16_t HOOK_EXIT = 0xFFF9;
constexpr uint8_t C_STACK = 0xF0;  // zero-page word: the C stack pointer sim65's hooks pop from

// Bytes of 6502 code, emitted at increasing addresses.
struct Code {
  std::vector<uint8_t> image;  // loaded at $0000
  uint16_t at;
  explicit Code(size_t size, uint16_t start) : image(size, 0), at(start) {}
  void b(uint8_t v) { image.at(at++) = v; }
  void w(uint16_t v) {
    b(static_cast<uint8_t>(v));
    b(static_cast<uint8_t>(v >> 8));
  }
  void op(uint8_t o) { b(o); }
  void op(uint8_t o, uint8_t v) {
    b(o);
    b(v);
  }
  void opw(uint8_t o, uint16_t v) {
    b(o);
    w(v);
  }
  void poke(uint16_t address, uint8_t v) {
    op(0xA9, v);
    opw(0x8D, address);
  }  // lda #v, sta
  // write(1, buf, count) through the hook; the parameter block lives at `params`.
  void write(uint16_t buf, uint16_t count, uint16_t params) {
    poke(C_STACK, static_cast<uint8_t>(params));
    poke(C_STACK + 1, static_cast<uint8_t>(params >> 8));
    poke(params, static_cast<uint8_t>(buf));
    poke(params + 1, static_cast<uint8_t>(buf >> 8));
    poke(params + 2, 1);
    poke(params + 3, 0);
    op(0xA9, static_cast<uint8_t>(count));
    op(0xA2, static_cast<uint8_t>(count >> 8));
    opw(0x20, HOOK_WRITE);
  }
  void exit(uint8_t code) {
    op(0xA9, code);
    opw(0x4C, HOOK_EXIT);
  }
};

struct RunOutput {
  std::string out;      // what the program wrote
  int status = -1;      // its exit code
  std::string problem;  // not empty when the run did not end through the exit hook
  uint64_t cycles = 0;
};

// Runs the image (loaded at 0, started at `start`) on our core, serving the two hooks.
RunOutput runOnCore(const std::vector<uint8_t>& image, uint16_t start, CpuKind kind);

// Runs it in sim65; status -1 and a problem when sim65 cannot be run.
RunOutput runInSim65(const std::vector<uint8_t>& image, uint16_t start, CpuKind kind);

}  // namespace machinetest
