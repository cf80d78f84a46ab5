// One instruction as sixasm writes it ("lda $1234,x", "bne $0810", "bbr0 $12,$0830"), decoded
// through the shared opcode table; an opcode the processor lacks is written as the byte it is
// ("fcb $02").
#pragma once

#include <cstdint>
#include <string>

namespace sixrun {

// `bytes` holds the opcode and the two bytes after it; `pc` is the opcode's address. `cmos`
// decodes for the 65C02, else for the NMOS 6502 (whose lack of the 65C02's opcodes shows as
// fcb). Sets `length` to the bytes the instruction takes.
std::string disassemble(const uint8_t bytes[3], uint16_t pc, bool cmos, int& length);

}  // namespace sixrun
