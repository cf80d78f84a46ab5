// The 6502 assembler's mnemonic look-up: the instruction rows of the shared table (isa/) and the
// directive rows, and the 6502 machine for the front end.
#pragma once

#include <cstdint>

#include "asmcore/asmcore.h"
#include "isa/opcodes.h"

// The 6502 assembler's own run state.
struct asmcore::MachineState {
  bool cpuCheck = false;  // -C: refuse 65C02 opcodes
};

namespace sixasm {

using isa::InstructionRow;
using isa::Kind;

// An instruction row's class is CLASS_MACHINE plus its kind.
constexpr int instructionClass(isa::Kind kind) {
  return asmcore::CLASS_MACHINE + static_cast<int>(kind);
}
constexpr int CLASS_IMPLIED = instructionClass(Kind::Implied);
constexpr int CLASS_JUMP = instructionClass(Kind::Jump);
constexpr int CLASS_STORE = instructionClass(Kind::Store);
constexpr int CLASS_ALU = instructionClass(Kind::Alu);
constexpr int CLASS_SHIFT = instructionClass(Kind::Shift);
constexpr int CLASS_COMPAREXY = instructionClass(Kind::CompareXY);
constexpr int CLASS_LOADXY = instructionClass(Kind::LoadXY);
constexpr int CLASS_STOREXY = instructionClass(Kind::StoreXY);
constexpr int CLASS_BRANCH = instructionClass(Kind::Branch);
constexpr int CLASS_LONGBRANCH = instructionClass(Kind::LongBranch);
constexpr int CLASS_SIGNEDBRANCH = instructionClass(Kind::SignedBranch);
constexpr int CLASS_BITZP = instructionClass(Kind::BitZeroPage);
constexpr int CLASS_BITBRANCH = instructionClass(Kind::BitBranch);

// Looks up the lower-case name (in LOWER_NAME_SIZE bytes of storage): the row's class with
// *row set (an InstructionRow for the instruction classes), or CLASS_NONE.
int lookupOpcode(const char* name, int length, const void** row);

// Assembles an instruction of one of the classes above.
bool assembleInstruction6502(asmcore::AsmState& as, int cls, const void* row);
extern const asmcore::AsmMachine sixasmMachine;

}  // namespace sixasm
