/*
 * Answers timing and documentation queries straight from the decoder's tables, so both agree with
 * execution.
 */
#include "machine/cpu.h"

namespace machine {

uint8_t baseCycles(CpuKind kind, uint8_t opcode) {
  return kind == CpuKind::Cmos65C02 ? core::CMOS_CYCLES[opcode] : core::NMOS_CYCLES[opcode];
}

bool documented(CpuKind kind, uint8_t opcode) {
  return kind == CpuKind::Cmos65C02 || core::NMOS_CYCLES[opcode] != 0;
}

}  // namespace machine
