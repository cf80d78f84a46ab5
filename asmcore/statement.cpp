// Statements: the label field and the directives both assemblers share.
#include "asmcore/statement.h"

#include <cstring>
#include <string>

#include "asmcore/emit.h"
#include "asmcore/expression.h"
#include "asmcore/lexer.h"
#include "asmcore/macros.h"
#include "asmcore/report.h"
#include "objfmt/module.h"

namespace asmcore {
namespace {

// Both assignments are needed: the position makes the next token the line end, and clearing the
// pushed-back token keeps an ungotten one from coming before it.
inline void skipLine(AsmState& as) {
  as.pos = as.lineLength;  // the line's only newline
  as.pushedToken = TOK_NONE;
}

// Reports a line error and skips the rest of the line: the statement itself succeeds.
inline bool reportAndSkip(AsmState& as, const char* message) {
  reportError(as, message);
  skipLine(as);
  return true;
}

// bss and global: name,size.
bool directiveNameSize(AsmState& as, bool global) {
  if (nextToken(as) != TOK_SYMBOL) return reportAndSkip(as, "Need symbol name.");
  AsmSymbol* s = as.token.symbol;
  if (!global && as.pass == 1 && s->kind != objfmt::SYM_UNDEFINED &&
      as.machine->directives.bssRedefinitionChecked)
    return reportAndSkip(as, "Multiply defined symbol.");
  nextToken(as);  // the comma
  int end = parseExpression(as);
  if (end == TOK_ERROR) return false;
  if (end != TOK_EOL) return reportAndSkip(as, "Too many arguments.");
  if (!exprIsAbsolute(as)) return false;
  uint16_t size = exprValue(as);
  if (global) {
    s->flags |= objfmt::SYMF_GLOBAL;
    if (s->kind == objfmt::SYM_UNDEFINED && s->value < size) s->value = size;  // a common block
    as.symbols.numberNamed(s);
  } else {
    s->value = as.bssCounter;
    s->kind = objfmt::SYM_UDATA;
    as.bssCounter = static_cast<uint16_t>(as.bssCounter + size);
  }
  return true;
}

// public, ext, func where at least one name is required: names separated by commas, each
// getting SYMF_GLOBAL added.
bool directiveNameList(AsmState& as) {
  for (;;) {
    if (nextToken(as) != TOK_SYMBOL) return reportAndSkip(as, "Need symbol name.");
    AsmSymbol* s = as.token.symbol;
    s->flags |= objfmt::SYMF_GLOBAL;
    as.symbols.numberNamed(s);
    int t = nextToken(as);
    if (t == TOK_EOL) return true;
    if (t != ',') return reportAndSkip(as, "Need symbol name.");
  }
}

// public, ext, func: each name (or, with none, the symbol named last) becomes global.
bool directivePublic(AsmState& as) {
  if (as.machine->directives.namesRequired) return directiveNameList(as);
  for (;;) {
    int t = nextToken(as);
    if (t != TOK_SYMBOL && t != ',' && t != TOK_EOL) return false;
    if (AsmSymbol* s = as.token.symbol) {
      s->flags = objfmt::SYMF_GLOBAL;
      as.symbols.numberNamed(s);
    }
    if (t == TOK_EOL) return true;
  }
}

bool directiveFcc(AsmState& as) {
  as.stringMode = true;
  if (nextToken(as) != TOK_STRING) return false;
  for (int i = 0; i < as.token.textLength; ++i)
    emitByte(as, static_cast<uint8_t>(as.token.text[i]));
  return endsStatement(nextToken(as));
}

bool directiveEntry(AsmState& as) {
  if (parseExpression(as) != TOK_EOL) return false;
  emitEntry(as);  // the entry word takes no room in the program
  return true;
}

// An equate of a label plus or minus a constant is a label of the same segment: references to
// it are relocated as references to that label are. Any other value the linker would have to
// supply cannot be an equate's (it used to become a silent 0).
bool relocatableEquate(AsmState& as, AsmSymbol* s, bool equ) {
  AsmSymbol* label = nullptr;
  uint16_t offset = 0;
  if (!equ) {
    reportError(as, "weak needs an absolute value");
    return false;
  }
  if (!exprSymbolPlusConstant(as, &label, &offset) ||
      (label->kind != objfmt::SYM_CODE && label->kind != objfmt::SYM_DATA &&
       label->kind != objfmt::SYM_UDATA)) {
    reportError(as, "equ needs an absolute value or a label plus a constant");
    return false;
  }
  s->value = static_cast<uint16_t>(label->value + offset);
  s->kind = label->kind;
  s->flags |= label->flags & SYMF_LABEL;
  s->branchIndex = label->branchIndex;  // moves with the label when branches are squeezed
  if (as.symbols.isSegmentStart(label)) {
    // NAME equ *: a label of this line, and the equate writes no reference to the start.
    forgetLineLocation(as);
    if (as.machine->onLabel) as.machine->onLabel(as, s);
  }
  return true;
}

}  // namespace

// The location is the running counter of the active segment, whose stored counter lags until a
// switch. With code at 0x20 and data at 5, switching to data stores 0x20 and continues at 5. The
// store must come before inData changes, or it would land in the other segment's counter.
bool directiveSegment(AsmState& as, bool data) {
  if (as.inData)
    as.dataCounter = as.location;
  else
    as.codeCounter = as.location;
  as.inData = data;
  as.location = data ? as.dataCounter : as.codeCounter;
  emitSegmentItem(as, data);
  return endsStatement(nextToken(as));
}

bool directiveEnd(AsmState& as) {
  as.endFlag = true;
  as.sources.closeInserted();
  return endsStatement(nextToken(as));
}

bool directiveRmb(AsmState& as) {
  int end = parseExpression(as);
  const char* extra = as.machine->directives.reserveExtra;
  if (extra && end != TOK_EOL && end != TOK_ERROR) return reportAndSkip(as, extra);
  // The size must be a known number, since the location moves by it at once. A size of 0 writes no
  // item; 5000 becomes one of 4096 and one of 904.
  if (end != TOK_EOL || !exprIsAbsolute(as)) return false;
  uint16_t size = exprValue(as);
  advanceLocation(as, size);
  emitReserve(as, size);
  return true;
}

// Each value is emitted as soon as it is parsed, so those before a bad one have already gone out.
// For 0x1234, a word gives 0x34 then 0x12, and a byte marked '>' gives 0x12.
bool directiveBytes(AsmState& as, bool words, bool allowSelect) {
  for (;;) {
    bool high = false;
    if (allowSelect && !words) {
      int t = nextToken(as);
      if (t == '>')
        high = true;
      else if (t != '<')
        ungetToken(as, t);
    }
    int end = parseExpression(as);
    if (end != ',' && end != TOK_EOL) return false;
    if (words)
      emitValueWord(as);
    else
      emitValueByte(as, high);
    if (end == TOK_EOL) return true;
  }
}

bool directiveInstxt(AsmState& as) {
  const DirectiveRules& rules = as.machine->directives;
  bool tooDeep = as.sources.files.size() > INSERT_DEPTH_MAX;
  if (tooDeep && rules.insertTooDeep) return reportAndSkip(as, rules.insertTooDeep);
  as.stringMode = true;
  if (nextToken(as) != TOK_STRING) return false;
  if (rules.insertBadName && (!as.token.closed || as.token.textLength == 0))
    return reportAndSkip(as, rules.insertBadName);
  if (tooDeep) return false;
  if (!endsStatement(nextToken(as))) return false;
  std::string name(as.token.text, as.token.textLength);
  OwnedFile f = as.sources.openInserted(name, as.token.delimiter != '<');
  if (!f) {
    // The line error stays what it always was; the warning says which file.
    if (!as.token.closed)
      reportWarning(as,
                    "the file name is not closed by its delimiter: write it between quotes, "
                    "instxt \"NAME\"");
    else
      reportWarning(as, ("cannot open inserted file \"" + name + "\"").c_str());
    if (rules.insertNotFound) reportError(as, rules.insertNotFound);
    return false;
  }
  noteDependency(as, name);
  as.sources.push(std::move(f), name);
  return true;
}

bool assembleDirective(AsmState& as, int cls) {
  switch (cls) {
    case CLASS_CSEG: return directiveSegment(as, false);
    case CLASS_DSEG: return directiveSegment(as, true);
    case CLASS_BSS: return directiveNameSize(as, false);
    case CLASS_GLOBAL: return directiveNameSize(as, true);
    case CLASS_PUBLIC: return directivePublic(as);
    case CLASS_FCB: return directiveBytes(as, false, as.machine->directives.byteSelect);
    case CLASS_FDB: return directiveBytes(as, true, false);
    case CLASS_FCC: return directiveFcc(as);
    case CLASS_RMB: return directiveRmb(as);
    case CLASS_ENTRY: return directiveEntry(as);
    case CLASS_INSTXT: return directiveInstxt(as);
    case CLASS_END: return directiveEnd(as);
    case CLASS_MACRO:
    case CLASS_ENDM:
    case CLASS_MACROCALL:
    case CLASS_IF:
    case CLASS_IFDEF:
    case CLASS_IFNDEF:
    case CLASS_ELSE:
    case CLASS_ENDIF:
    case CLASS_INCBIN: return assembleMacroDirective(as, cls);
    default: return false;  // equ or weak without a label
  }
}

bool assembleStatement(AsmState& as) {
  as.listing.count = 0;
  as.lineStart = as.location;
  int t = nextToken(as);
  if (t == TOK_LABEL) {
    AsmSymbol* s = as.token.symbol;
    if (s->kind != objfmt::SYM_UNDEFINED && !as.redefineLabels) {
      reportError(as, "Multiply defined symbol.");
      return false;
    }
    t = nextToken(as);
    if (t == TOK_CLASS + CLASS_EQU || t == TOK_CLASS + CLASS_WEAK) {
      if (parseExpression(as) != TOK_EOL) return false;
      if (!exprIsAbsolute(as)) return relocatableEquate(as, s, t == TOK_CLASS + CLASS_EQU);
      s->value = exprValue(as);
      if (t == TOK_CLASS + CLASS_EQU) {
        s->kind = objfmt::SYM_ABSOLUTE;
      } else {
        s->kind = objfmt::SYM_WEAK;
        s->flags = objfmt::SYMF_GLOBAL;
        as.symbols.numberNamed(s);
      }
      return true;
    }
    s->value = as.location;
    s->kind = as.inData ? objfmt::SYM_DATA : objfmt::SYM_CODE;
    s->flags |= SYMF_LABEL;
    if (as.machine->onLabel) as.machine->onLabel(as, s);
  }
  if (endsStatement(t)) return true;
  if (t < TOK_CLASS) return false;
  int cls = t - TOK_CLASS;
  if (cls >= CLASS_MACHINE) return as.machine->assembleInstruction(as, cls, as.token.row);
  return assembleDirective(as, cls);
}

}  // namespace asmcore
