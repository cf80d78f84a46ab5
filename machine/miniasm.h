// A small two-pass 6502 assembler for the firmware's source, which is fixed text inside the
// library: NMOS instructions only, so the firmware runs on both cores.
//
// Syntax, one statement a line, ';' starts a comment:
//   label:                 a label (also before an instruction on the same line)
//   NAME = expr            an equate (defined before use)
//   .org expr              where the next bytes go
//   .byte expr, ...        bytes ("text" strings too, each character with bit 7 set)
//   .word expr, ...        little-endian words
//   lda #expr / expr / expr,x / expr,y / (expr,x) / (expr),y / (expr)
// Expressions: $hex, decimal, 'c' (a character with bit 7 set), labels, + and -, and a leading
// < or > for the low or high byte. A known value below $100 takes the zero-page form; forward
// references are always absolute.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace machine {

struct MiniAsmResult {
  bool ok = false;
  std::string error;                  // "line N: what", when not ok
  std::map<std::string, int> labels;  // labels and equates
};

// Assembles `source` into image, which covers the addresses base .. base + image.size() - 1. A byte
// placed twice or outside the image is an error, so entry points at fixed addresses cannot be
// overwritten by the code before them.
[[nodiscard]] MiniAsmResult miniAssemble(const std::string& source, std::span<uint8_t> image,
                                         uint16_t base);

}  // namespace machine
