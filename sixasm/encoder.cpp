// The instruction half of a 6502 statement: addressing modes from the operand tokens, zero page
// for values known on the spot, relative and long branches, the signed-comparison branches.
#include <cstdio>

#include "sixasm/opcodes.h"

namespace sixasm {
using namespace asmcore;
using namespace isa;

namespace {

inline bool isRegister(int t, int reg, const AsmState& as) {
  return t == TOK_REGISTER && as.token.reg == reg;
}

// An opcode, unless -C refuses it.
void emitChecked(AsmState& as, uint8_t op) {
  if (as.state->cpuCheck && isa::is65C02Opcode(op)) {
    reportError(as, "65C02 opcode or addressing mode");
    return;
  }
  emitByte(as, op);
}

// The opcode of a slot, unless the row lacks it or -C refuses it; the operand goes out anyway.
void emitOpcode(AsmState& as, const InstructionRow& row, int slot) {
  uint8_t op = row.slot[slot];
  if (op == isa::NO_OPCODE) {
    reportError(as, "BAD OPCODE");
    return;
  }
  emitChecked(as, op);
}

// A value that is not absolute yet yields false, so the zero page pointer forms turn down only
// operands already known to exceed 255.
inline bool highByteSet(const AsmState& as) {
  return exprIsAbsolute(as) && (exprValue(as) >> 8) != 0;
}

// A known operand that one byte cannot hold keeps its low byte, with a warning. An immediate
// value from -128 to -1 fits: it is a byte from $80 to $FF written as a negative number.
void warnUnlessByte(AsmState& as, const char* what, bool signedFits) {
  if (!exprIsAbsolute(as)) return;
  uint16_t v = exprValue(as);
  if (v <= 0xFF || (signedFits && v >= 0xFF80)) return;
  char message[96];
  std::snprintf(message, sizeof message, "%s $%04X does not fit in a byte; $%02X is used", what, v,
                v & 0xFF);
  reportWarning(as, message);
}

// Displacement from the address after a byte at `from` to the target, as the 6502 wraps it.
inline int displacement(uint16_t target, uint16_t next) {
  // Target 0x1000 with next 0x1010 gives 0xFFF0, read as -16; target 0x0005 with next 0xFFF0 wraps
  // forward to 21.
  return static_cast<int16_t>(static_cast<uint16_t>(target - next));
}

bool indirect(AsmState& as, const InstructionRow& row, int cls) {
  bool exprSeen = false, commaSeen = false, parenSeen = false;
  int reg = -1;
  for (;;) {
    int t = nextToken(as);
    if (endsStatement(t)) return false;
    if (t == ')') {
      if (!exprSeen || parenSeen) return false;
      int next = nextToken(as);
      if (endsStatement(next)) {
        if (reg < 0) {
          if (cls == CLASS_SHIFT) {
            // The shifts keep their implied opcode in this slot; (expr) is no form of theirs.
            reportError(as, "BAD OPCODE");
            emitValueWord(as);
          } else {
            emitOpcode(as, row, isa::SLOT_IND);
            if (cls == CLASS_ALU || cls == CLASS_STORE) {
              warnUnlessByte(as, "zero-page address", false);
              emitValueByte(as, false);
            } else {
              emitValueWord(as);
            }
          }
          return true;
        }
        emitOpcode(as, row, isa::SLOT_INDX);
        if (cls == CLASS_JUMP) {
          emitValueWord(as);
          return true;
        }
        if (highByteSet(as)) return false;
        emitValueByte(as, false);
        return true;
      }
      ungetToken(as, next);
      parenSeen = true;
    } else if (t == ',') {
      if (!exprSeen || commaSeen) return false;
      commaSeen = true;
    } else if (t == TOK_NUMBER || t == TOK_SYMBOL) {
      if (commaSeen) return false;
      ungetToken(as, t);
      int end = parseExpression(as);
      if (end == TOK_ERROR) return false;
      exprSeen = true;
      ungetToken(as, end);
    } else if (t == TOK_REGISTER) {
      if (!commaSeen || reg >= 0) return false;
      if (as.token.reg == 1) {
        if (parenSeen) return false;
        reg = 1;
      } else if (as.token.reg == 2) {
        if (!parenSeen) return false;
        if (!endsStatement(nextToken(as))) return false;
        emitOpcode(as, row, isa::SLOT_INDY);
        if (highByteSet(as)) return false;
        emitValueByte(as, false);
        return true;
      } else {
        return false;
      }
    }
    // Any other token is skipped.
  }
}

bool operandForms(AsmState& as, const InstructionRow& row, int cls) {
  int t = nextToken(as);
  if (t == '#' || t == '=') {
    if (cls != CLASS_ALU && cls != CLASS_COMPAREXY && cls != CLASS_LOADXY) return false;
    int sel = nextToken(as);
    bool high = false;
    if (sel == '>')
      high = true;
    else if (sel != '<')
      ungetToken(as, sel);
    emitOpcode(as, row, isa::SLOT_IMM);
    if (parseExpression(as) != TOK_EOL) return false;
    if (sel != '<' && sel != '>')
      warnUnlessByte(as, "immediate value", true);  // '<' asks for the low byte
    emitValueByte(as, high);
    return true;
  }
  if (t == '(') return indirect(as, row, cls);
  if (isRegister(t, 0, as) || (endsStatement(t) && row.slot[isa::SLOT_IND] != 0xFF)) {
    emitOpcode(as, row, isa::SLOT_ACC);
    return true;
  }
  ungetToken(as, t);
  int end = parseExpression(as);
  if (end == ',') {
    int r = nextToken(as);
    if (r != TOK_REGISTER || as.token.reg == 0) return false;
    int zpSlot = as.token.reg == 1 ? isa::SLOT_ZPX : isa::SLOT_ZPY;
    if (exprIsZeroPage(as) && row.slot[zpSlot] != 0xFF) {
      emitOpcode(as, row, zpSlot);
      emitValueByte(as, false);
    } else {
      emitOpcode(as, row, as.token.reg == 1 ? isa::SLOT_ABSX : isa::SLOT_ABSY);
      emitValueWord(as);
    }
    return true;
  }
  if (end == TOK_EOL) {
    if (exprIsZeroPage(as) && cls != CLASS_JUMP) {
      emitOpcode(as, row, isa::SLOT_ZP);
      emitValueByte(as, false);
    } else {
      emitOpcode(as, row, isa::SLOT_ABS);
      emitValueWord(as);
    }
    return true;
  }
  return false;
}

// A branch target whose distance is known on the spot: a constant, or '*' plus a constant (an
// offset in this segment, wherever the linker puts it).
bool knownTarget(const AsmState& as, uint16_t* target) {
  if (!exprIsAbsolute(as)) return exprLineLocation(as, target);
  *target = exprValue(as);
  return true;
}

// The displacement byte to a target known on the spot.
bool knownBranch(AsmState& as, uint16_t target) {
  int d = displacement(target, static_cast<uint16_t>(as.pass.location + 1));
  if (d > 127 || d < -128) reportError(as, "Branch out of range");
  emitByte(as, static_cast<uint8_t>(d));
  return true;
}

// The commonest operand of a short loop, "*", "*+N" or "*-N" with N of up to four decimal
// digits, then nothing but blanks and a comment, read straight from the line after the
// mnemonic: the target the expression would give, with the scan and the symbol table left as
// parsing and then forgetting it leaves them. False, with nothing read or changed, for any other
// operand, which the general path then takes (so do its errors).
bool lineRelativeTarget(AsmState& as, uint16_t* target) {
  ScanState& scan = as.scan;
  if (scan.pushedToken != TOK_NONE || scan.stringMode || !scan.mnemonicSeen || scan.operandStarted)
    return false;
  const char* p = scan.line + scan.pos;
  if (*p != ' ' && *p != '\t') return false;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p++ != '*') return false;
  unsigned offset = 0;
  if (*p == '+' || *p == '-') {
    bool minus = *p++ == '-';
    const char* digits = p;
    while (*p >= '0' && *p <= '9') offset = offset * 10 + static_cast<unsigned>(*p++ - '0');
    // Five digits or more may not fit: the general path warns.
    if (p == digits || p - digits > 4) return false;
    if (minus) offset = 0x10000 - offset;
  }
  if (*p != ' ' && *p != '\t' && *p != '\n') return false;
  // The expression numbers the segment start for the moment (unless it has its number) and
  // fails where that number would be past what a module can hold.
  AsmSymbol* start = as.symbols.segmentStart(as.pass.inData);
  if (!start) return false;
  int64_t index = start->index != -1 ? start->index : as.symbols.localCount();
  if (index >= static_cast<int64_t>(objfmt::SYMBOL_INDEX_LIMIT)) return false;
  as.symbols.clearStartNumbered();
  as.expr.poolUsed = 0;
  as.expr.tree = nullptr;
  as.expr.length = 0;
  as.expr.overflow = false;
  scan.operandStarted = true;
  scan.pos = scan.lineLength;
  *target = static_cast<uint16_t>(as.pass.lineStart + offset);
  return true;
}

// The displacement byte of a relative branch, after its opcode (and zero-page byte).
bool branchTarget(AsmState& as) {
  uint16_t target = 0;
  if (lineRelativeTarget(as, &target)) return knownBranch(as, target);
  if (parseExpression(as) != TOK_EOL) return false;
  if (!knownTarget(as, &target)) {
    // A label of this module and segment: its distance is known here, or at the end of the
    // pass for a label further on, so the link need not be the first to refuse it.
    AsmSymbol* label = nullptr;
    uint16_t offset = 0;
    if (exprSymbolPlusConstant(as, &label, &offset)) {
      uint16_t next = static_cast<uint16_t>(as.pass.location + 1);
      if (label->kind == (as.pass.inData ? objfmt::SYM_DATA : objfmt::SYM_CODE)) {
        int d = displacement(static_cast<uint16_t>(label->value + offset), next);
        if (d > 127 || d < -128) reportError(as, "Branch out of range");
      } else if (label->kind == objfmt::SYM_UNDEFINED && !(label->flags & objfmt::SYMF_GLOBAL)) {
        as.checks.pendingBranches.push_back(
            {label, offset, next, as.pass.inData, currentPlace(as)});
      }
    }
    emitBranchItem(as);
    return true;
  }
  forgetLineLocation(as);
  return knownBranch(as, target);
}

bool branch(AsmState& as, const InstructionRow& row) {
  emitOpcode(as, row, isa::SLOT_ZP);
  return branchTarget(as);
}

// rmb0-7 and smb0-7 take a zero-page address; bbr0-7 and bbs0-7 a zero-page address and a
// branch target. A known address above the zero page fails the statement, as (zp),y does.
bool bitInstruction(AsmState& as, const InstructionRow& row, bool branches) {
  emitChecked(as, row.slot[isa::SLOT_ZP]);  // every row of the bit kinds has its opcode
  int end = parseExpression(as);
  if (end != (branches ? ',' : TOK_EOL) || highByteSet(as)) return false;
  emitValueByte(as, false);
  return !branches || branchTarget(as);
}

bool longBranch(AsmState& as, const InstructionRow& row) {
  uint16_t start = as.pass.location;
  if (parseExpression(as) != TOK_EOL) return false;
  uint16_t target = 0;
  if (knownTarget(as, &target)) {
    int d = displacement(target, static_cast<uint16_t>(start + 2));
    if (d >= -128 && d <= 127) {
      forgetLineLocation(as);
      emitOpcode(as, row, isa::SLOT_ZP);
      emitByte(as, static_cast<uint8_t>(d));
      return true;
    }
  }
  // The opposite condition skips an absolute jump to the target.
  emitByte(as, static_cast<uint8_t>(row.slot[isa::SLOT_ZP] ^ 0x20));
  emitByte(as, 0x03);
  emitByte(as, 0x4C);
  emitValueWord(as);
  return true;
}

// One template byte: its opcode, then its displacement (0: the one to the target).
void emitTemplateBranch(AsmState& as, uint8_t opcode, uint8_t disp, uint16_t target) {
  emitByte(as, opcode);
  if (disp)
    emitByte(as, disp);
  else
    emitByte(as, static_cast<uint8_t>(
                     displacement(target, static_cast<uint16_t>(as.pass.location + 1))));
}

bool signedBranch(AsmState& as, const InstructionRow& row) {
  uint16_t start = as.pass.location;
  if (parseExpression(as) != TOK_EOL) return false;
  // A relocatable target stands 200 bytes on, which always takes the long form.
  uint16_t target = 0;
  if (!knownTarget(as, &target)) target = static_cast<uint16_t>(start + 200);
  int a = row.slot[0] >> 4, b = row.slot[0] & 15;
  int d1 = displacement(target, static_cast<uint16_t>(start + 2 + a));
  int d2 = displacement(target, static_cast<uint16_t>(start + 2 + b));
  bool shortForm = d1 <= 127 && d2 >= -128;
  const uint8_t* tmpl = row.slot + (shortForm ? 1 : 5);
  if (tmpl[0] >> 4) emitTemplateBranch(as, 0xF0, tmpl[0] & 15, target);
  emitByte(as, 0x70);
  emitByte(as, 0x04);
  for (int i = 1; i < 4; ++i)
    emitTemplateBranch(as, static_cast<uint8_t>(tmpl[i] & 0xF0), tmpl[i] & 15, target);
  if (!shortForm) {
    emitByte(as, 0x4C);
    emitValueWord(as);
  } else {
    forgetLineLocation(as);
  }
  return true;
}

}  // namespace

bool assembleInstruction6502(AsmState& as, int cls, const void* rowPointer) {
  const InstructionRow& row = *static_cast<const InstructionRow*>(rowPointer);
  switch (cls) {
    case CLASS_IMPLIED:
      emitOpcode(as, row, isa::SLOT_IND);
      return true;  // the rest of the line is not read
    case CLASS_BRANCH: return branch(as, row);
    case CLASS_LONGBRANCH: return longBranch(as, row);
    case CLASS_SIGNEDBRANCH: return signedBranch(as, row);
    case CLASS_BITZP: return bitInstruction(as, row, false);
    case CLASS_BITBRANCH: return bitInstruction(as, row, true);
    default: return operandForms(as, row, cls);
  }
}

namespace {

OptionUse sixasmOption(AsmState& as, char letter) {
  if (letter != 'C') return OptionUse::Unknown;
  as.state->cpuCheck = true;
  return OptionUse::Taken;
}

}  // namespace

const AsmMachine sixasmMachine = {
    .banner = "Orvek 6502 Assembler v3.2a 6-30-86",
    .stdinBase = "sixasm",
    .sourceExt = ".a",
    .listExt = ".lst",
    .listNameFromObject = false,
    .dosErrorNumbers = true,
    .registers = true,
    .directives = {},
    .option = sixasmOption,
    .lookupOpcode = lookupOpcode,
    .assembleInstruction = assembleInstruction6502,
};

}  // namespace sixasm
