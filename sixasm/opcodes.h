// The 6502 assembler's mnemonic look-up: the instruction rows of the shared table (isa/) and the
// directive rows, and the 6502 machine for the front end.
#pragma once

#include <cstdint>

#include "asmcore/asmcore.h"
#include "isa/opcodes.h"

using isa::InstructionRow;
using isa::Kind;

// An instruction row's class is CLASS_MACHINE plus its kind.
constexpr int instructionClass(Kind kind) { return CLASS_MACHINE + static_cast<int>(kind); }
enum : int {
  CLASS_IMPLIED = instructionClass(Kind::Implied),
  CLASS_JUMP = instructionClass(Kind::Jump),
  CLASS_STORE = instructionClass(Kind::Store),
  CLASS_ALU = instructionClass(Kind::Alu),
  CLASS_SHIFT = instructionClass(Kind::Shift),
  CLASS_COMPAREXY = instructionClass(Kind::CompareXY),
  CLASS_LOADXY = instructionClass(Kind::LoadXY),
  CLASS_STOREXY = instructionClass(Kind::StoreXY),
  CLASS_BRANCH = instructionClass(Kind::Branch),
  CLASS_LONGBRANCH = instructionClass(Kind::LongBranch),
  CLASS_SIGNEDBRANCH = instructionClass(Kind::SignedBranch),
  CLASS_BITZP = instructionClass(Kind::BitZeroPage),
  CLASS_BITBRANCH = instructionClass(Kind::BitBranch),
};

// Looks up the lower-case name (in LOWER_NAME_SIZE bytes of storage): the row's class with
// *row set (an InstructionRow for the instruction classes), or -1.
int lookupOpcode(const char* name, int length, const void** row);

// The 6502 assembler's own run state.
struct MachineState {
  bool cpuCheck = false;  // -C: refuse 65C02 opcodes
};

// Assembles an instruction of one of the classes above.
bool assembleInstruction6502(AsmState& as, int cls, const void* row);
extern const AsmMachine sixasmMachine;
