// The pseudo-code instruction table, its classes, and the pseudo-code machine of the shared
// assembler front end, with the branch squeezing of -S.
#pragma once

#include <cstdint>
#include <vector>

#include "asmcore/asmcore.h"

namespace sixpca {

constexpr uint8_t PREFIX_REAL = 0xB2;  // the double and float forms
constexpr uint8_t PREFIX_LONG = 0xB7;  // the long forms

// The instruction classes.
constexpr int PC_PLAIN = asmcore::CLASS_MACHINE;  // no operand
constexpr int PC_WORD = PC_PLAIN + 1;             // a 16-bit operand
constexpr int PC_BRANCH = PC_PLAIN + 2;     // bt, bf, brn: word operand, short forms when squeezing
constexpr int PC_CALL = PC_PLAIN + 3;       // the call-opcode item, then a word
constexpr int PC_BYTE = PC_PLAIN + 4;       // an 8-bit operand
constexpr int PC_LOCAL = PC_PLAIN + 5;      // frame offsets
constexpr int PC_IMMEDIATE = PC_PLAIN + 6;  // small constants
constexpr int PC_FIELD = PC_PLAIN + 7;      // two 4-bit arguments
constexpr int PC_IGNORED = PC_PLAIN + 8;    // nothing at all

struct PcodeEntry {
  const char* mnemonic;
  int cls;
  uint8_t opcode;
  uint8_t prefix;  // 0 for none: the row's one byte is then opcode + 0x80
};

constexpr int PCODE_ROWS = 217;
extern const PcodeEntry pcodeTable[PCODE_ROWS];

// Binary search of the lower-case name: the row's class with *row set, or CLASS_NONE.
int lookupPcode(const char* name, int length, const void** row);

constexpr int SQUEEZE_TABLE_SIZE = 1000;
constexpr int32_t FAR_DISTANCE = 30000;  // a branch whose target is no label of the code

struct SqueezeEntry {
  uint8_t grown;     // 1: the branch keeps its long form
  uint8_t growth;    // bytes the long form adds
  int32_t distance;  // address after the branch, then target minus that, then the growth
                     // of the entries before this one
  asmcore::AsmSymbol* target;
};

// A label's definition in the first pass and the value the second pass must give it.
struct LabelCheck {
  asmcore::AsmSymbol* symbol;
  uint16_t expected;
};

}  // namespace sixpca

// The pseudo-code assembler's own run state.
struct asmcore::MachineState {
  bool squeeze = false;
  std::vector<sixpca::SqueezeEntry> table;  // SQUEEZE_TABLE_SIZE entries while squeezing
  int used = 0;
  int overflow = 0;                        // branches that found the table full
  int32_t totalGrowth = 0;                 // bytes all grown entries add
  int branches = 0;                        // squeezable branches that took an entry in this pass
  std::vector<sixpca::LabelCheck> labels;  // every label definition of the first pass, in order
  size_t labelsSeen = 0;                   // label definitions of the second pass so far
};

namespace sixpca {

bool assemblePcode(asmcore::AsmState& as, int cls, const void* row);
extern const asmcore::AsmMachine sixpcaMachine;

}  // namespace sixpca
