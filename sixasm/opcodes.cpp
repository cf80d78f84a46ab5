#include "sixasm/opcodes.h"

#include <bit>
#include <cstring>

namespace sixasm {
using namespace asmcore;

namespace {

// The directives share the mnemonic position with the instructions.
struct DirectiveRow {
  const char* name;
  int cls;
};
// clang-format off
constexpr DirectiveRow DIRECTIVES[] = {
    {"bss", CLASS_BSS},
    {"cseg", CLASS_CSEG},
    {"dseg", CLASS_DSEG},
    {"end", CLASS_END},
    {"entry", CLASS_ENTRY},
    {"equ", CLASS_EQU},
    {"ext", CLASS_PUBLIC},
    {"fcb", CLASS_FCB},
    {"fcc", CLASS_FCC},
    {"fdb", CLASS_FDB},
    {"func", CLASS_PUBLIC},
    {"global", CLASS_GLOBAL},
    {"instxt", CLASS_INSTXT},
    {"public", CLASS_PUBLIC},
    {"rmb", CLASS_RMB},
    {"weak", CLASS_WEAK},
    {"macro", CLASS_MACRO},
    {"endm", CLASS_ENDM},
    {"if", CLASS_IF},
    {"else", CLASS_ELSE},
    {"endif", CLASS_ENDIF},
    {"ifdef", CLASS_IFDEF},
    {"ifndef", CLASS_IFNDEF},
    {"incbin", CLASS_INCBIN},
};
// clang-format on
constexpr int DIRECTIVE_ROWS = sizeof DIRECTIVES / sizeof DIRECTIVES[0];
constexpr int ROWS = isa::INSTRUCTION_ROWS + DIRECTIVE_ROWS;

constexpr const char* rowName(int i) {
  return i < isa::INSTRUCTION_ROWS ? isa::instructionRows[i].mnemonic
                                   : DIRECTIVES[i - isa::INSTRUCTION_ROWS].name;
}

}  // namespace

namespace {

// A mnemonic of up to 8 characters as one number: the first character in the low byte, as a
// little-endian machine loads it.
constexpr uint64_t mnemonicKey(const char* name, int length) {
  uint64_t key = 0;
  for (int i = 0; i < length && i < 8; ++i)
    key |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  return key;
}

constexpr int constLength(const char* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

struct Keys {
  uint64_t key[ROWS];
  constexpr Keys() : key() {
    for (int i = 0; i < ROWS; ++i) key[i] = mnemonicKey(rowName(i), constLength(rowName(i)));
  }
};
constexpr Keys KEYS;

}  // namespace

namespace {

// Rows by key in an open-addressed table at most a quarter full, so a lookup mostly takes one
// probe.
constexpr int SLOTS = 1024;
constexpr unsigned slotOf(uint64_t key) {
  return static_cast<unsigned>((key * 0x9E3779B97F4A7C15u) >> 54);  // 10 bits
}

struct Slots {
  int16_t row[SLOTS];
  constexpr Slots() : row() {
    for (int s = 0; s < SLOTS; ++s) row[s] = -1;
    for (int i = 0; i < ROWS; ++i) {
      unsigned s = slotOf(KEYS.key[i]);
      while (row[s] >= 0) s = (s + 1) % SLOTS;
      row[s] = static_cast<int16_t>(i);
    }
  }
};
constexpr Slots SLOT_TABLE;
static_assert(ROWS * 4 <= SLOTS);

}  // namespace

int lookupOpcode(const char* name, int length, const void** row) {
  if (length > 7) return CLASS_NONE;  // no mnemonic is longer
  uint64_t key;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&key, name, 8);  // the name's storage holds 8 bytes at least
    key &= (uint64_t{1} << (8 * length)) - 1;
  } else {
    key = mnemonicKey(name, length);
  }
  for (unsigned s = slotOf(key);; s = (s + 1) % SLOTS) {
    int i = SLOT_TABLE.row[s];
    if (i < 0) return CLASS_NONE;
    if (KEYS.key[i] == key) {
      if (i >= isa::INSTRUCTION_ROWS) return DIRECTIVES[i - isa::INSTRUCTION_ROWS].cls;
      *row = &isa::instructionRows[i];
      return instructionClass(isa::instructionRows[i].kind);
    }
  }
}

}  // namespace sixasm
