// The 6502/65C02 mnemonic table: instructions with their opcode slots, and the directive rows.
#pragma once

#include <cstdint>

#include "asmcore/asmcore.h"

// Opcode slots of a row; 0xFF marks a form the mnemonic lacks.
enum : int {
  SLOT_IND,   // (zp) for alu and store, (abs) for jmp, the opcode itself for implied and shifts
  SLOT_ACC,
  SLOT_IMM,
  SLOT_ZP,    // also the branch opcode of the branch classes
  SLOT_INDX,  // (zp,x); (abs,x) for jmp
  SLOT_INDY,
  SLOT_ZPX,
  SLOT_ZPY,
  SLOT_ABS,
  SLOT_ABSX,
  SLOT_ABSY,
  SLOT_COUNT
};

enum : int {
  CLASS_IMPLIED = CLASS_MACHINE,
  CLASS_JUMP,
  CLASS_STORE,
  CLASS_ALU,
  CLASS_SHIFT,
  CLASS_COMPAREXY,
  CLASS_LOADXY,
  CLASS_STOREXY,
  CLASS_BRANCH,
  CLASS_LONGBRANCH,
  // Slots: the offsets byte (A, B), four short-form and four long-form template bytes.
  CLASS_SIGNEDBRANCH,
};

struct OpcodeEntry {
  const char* mnemonic;
  int cls;
  uint8_t slot[SLOT_COUNT];
};

constexpr int OPCODE_ROWS = 94;
extern const OpcodeEntry opcodeTable[OPCODE_ROWS];

// Looks up the lower-case name (in LOWER_NAME_SIZE bytes of storage): the row's class with
// *row set, or -1.
int lookupOpcode(const char* name, int length, const void** row);

// True for the 27 opcodes only the 65C02 has.
bool is65C02Opcode(uint8_t opcode);

// The 6502 assembler's own run state.
struct MachineState {
  bool cpuCheck = false;  // -C: refuse 65C02 opcodes
};

// Assembles an instruction of one of the classes above.
bool assembleInstruction6502(AsmState& as, int cls, const void* row);
extern const AsmMachine sixasmMachine;
