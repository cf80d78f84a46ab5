// The pseudo-code classes, branch squeezing and the pseudo-code machine.
//
// Squeezing (-S) makes two passes. The first writes nothing and gives every squeezable branch
// (bt, bf, brn to a single name) a table entry and its two-byte short form. Between the passes
// the entries whose displacement does not fit one byte grow to the three-byte long form, each
// growth pushing the branches that jump across it further, and the labels move by the growth
// before them. The second pass writes the module with the short forms that were kept.
#include <cstring>

#include "objfmt/items.h"
#include "sixpca/pcode.h"

namespace sixpca {
using namespace asmcore;

namespace {

void emitCode(AsmState& as, const PcodeEntry& row) {
  if (row.prefix) {
    emitByte(as, row.prefix);
    emitByte(as, row.opcode);
  } else {
    emitByte(as, static_cast<uint8_t>(row.opcode + 0x80));
  }
}

// An operand that must end the statement.
inline bool operand(AsmState& as) { return parseExpression(as) == TOK_EOL; }

bool wordOperand(AsmState& as, const PcodeEntry& row) {
  if (!operand(as)) return false;
  emitCode(as, row);
  emitValueWord(as);
  return true;
}

// The base of a local or immediate row's sixteen one-byte forms.
inline uint8_t oneByteBase(const PcodeEntry& row) {
  return static_cast<uint8_t>((row.opcode * 8) & 0xF0);
}

// Local and immediate rows: a one-byte form where the value has one, else the byte form, else
// the word form.
bool smallOperand(AsmState& as, const PcodeEntry& row, bool local) {
  if (!operand(as)) return false;
  if (!exprIsAbsolute(as)) {
    emitByte(as, static_cast<uint8_t>(row.opcode + 0x81));
    emitValueWord(as);
    return true;
  }
  int v = static_cast<int16_t>(exprValue(as));
  uint8_t base = oneByteBase(row);
  if (local && (v & 1) && v >= 11 && v <= 17) {
    emitByte(as, static_cast<uint8_t>(base + v / 2 + 7));
  } else if (local && !(v & 1) && v >= -24 && v <= -2) {
    emitByte(as, static_cast<uint8_t>(base + v / 2 + 12));
  } else if (!local && v >= 0 && v <= 15) {
    emitByte(as, static_cast<uint8_t>(base + v));
  } else if (v >= -128 && v <= 127) {
    emitByte(as, static_cast<uint8_t>(row.opcode + 0x80));
    emitByte(as, static_cast<uint8_t>(v));
  } else {
    emitByte(as, static_cast<uint8_t>(row.opcode + 0x81));
    emitValueWord(as);
  }
  return true;
}

bool field(AsmState& as, const PcodeEntry& row) {
  emitCode(as, row);
  int end = parseExpression(as);
  if (end == TOK_ERROR) return false;
  if (end != ',') {
    reportError(as, "Need second value.");
    return false;
  }
  if (!exprIsAbsolute(as)) {
    reportError(as, "Bit field args must be absolute.");
    return false;
  }
  uint16_t first = exprValue(as);
  if (parseExpression(as) == TOK_ERROR) return false;
  if (!exprIsAbsolute(as)) {
    reportError(as, "Bit field args must be absolute.");
    return false;
  }
  emitByte(as, static_cast<uint8_t>(exprValue(as) & 15));
  emitByte(as, static_cast<uint8_t>(first & 15));
  return endsStatement(nextToken(as));
}

bool call(AsmState& as) {
  flushBytes(as);
  putObjectByte(as, objfmt::ITEM_CALLOP);
  recordListed(as, -1);  // the linker writes the program's call opcode
  advanceLocation(as, 1);
  if (!operand(as)) return false;
  emitValueWord(as);
  return true;
}

bool byteOperand(AsmState& as, const PcodeEntry& row) {
  emitCode(as, row);
  if (!operand(as)) return false;
  emitValueByte(as, false);
  return true;
}

// ---- squeezing ----

// The operand's symbol when it is a single name ending the statement, else null. The tokens
// are read ahead and given back, so that the operand can still be parsed as an expression.
AsmSymbol* singleName(AsmState& as) {
  int pos = as.pos;
  bool operandStarted = as.operandStarted;
  AsmSymbol* current = as.token.symbol;
  AsmSymbol* name = nullptr;
  if (nextToken(as) == TOK_SYMBOL) {
    AsmSymbol* s = as.token.symbol;
    if (nextToken(as) == TOK_EOL) name = s;
  }
  as.pos = pos;
  as.operandStarted = operandStarted;
  as.pushedToken = TOK_NONE;
  if (!name) as.token.symbol = current;
  return name;
}

inline bool outOfReach(int32_t distance) { return distance < -255 || distance > 255; }

// Short forms of bt, bf and brn: forward, then backward.
void shortForms(const PcodeEntry& row, uint8_t& forward, uint8_t& backward) {
  switch (row.opcode + 0x80) {
    case 0xD7:
      forward = 0xE7;
      backward = 0xE4;
      break;  // bt
    case 0xD8:
      forward = 0xE8;
      backward = 0xE5;
      break;  // bf
    default:
      forward = 0xE6;
      backward = 0xE3;
      break;  // brn
  }
}

bool branch(AsmState& as, const PcodeEntry& row) {
  MachineState& m = *as.state;
  // Only branches of the code segment are squeezed: the labels that move are code labels.
  AsmSymbol* target = m.squeeze && !as.inData ? singleName(as) : nullptr;
  if (!target) return wordOperand(as, row);
  if (as.pass == 1) {
    if (m.used == SQUEEZE_TABLE_SIZE) {
      ++m.overflow;
      return wordOperand(as, row);
    }
    // The target is numbered as the long form's reference would number it, so that it is among
    // the symbols that move with the analysis.
    if (isLocalName(target))
      as.symbols.numberLocal(target);
    else
      as.symbols.numberNamed(target);
    SqueezeEntry& e = m.table[m.used++];
    e.grown = 0;
    e.growth = 1;
    advanceLocation(as, 2);
    e.distance = as.location;
    e.target = target;
    ++m.branches;
    as.pos = static_cast<int>(std::strchr(as.line + as.pos, '\n') - as.line);
    return true;
  }
  if (m.branches >= m.used) return wordOperand(as, row);  // found the table full
  const SqueezeEntry& e = m.table[m.branches++];
  if (e.grown || e.target != target) return wordOperand(as, row);
  int32_t d = static_cast<int32_t>(target->value) - (as.location + 2);
  if (outOfReach(d)) {
    // The analysis keeps every short form within reach; a label that moved otherwise is
    // reported where it is defined.
    reportError(as, "Branch out of range");
    return true;
  }
  uint8_t forward = 0, backward = 0;
  shortForms(row, forward, backward);
  emitByte(as, d < 0 ? backward : forward);
  emitByte(as, static_cast<uint8_t>(d));
  as.pos = static_cast<int>(std::strchr(as.line + as.pos, '\n') - as.line);
  return true;
}

void grow(MachineState& m, int e) {
  if (m.table[e].grown) return;
  m.table[e].grown = 1;
  for (int d = 0; d < m.used; ++d) {
    SqueezeEntry& D = m.table[d];
    if (d == e || D.distance == FAR_DISTANCE) continue;
    if (d < e && D.distance >= 0 && D.target->branchIndex > e)
      ++D.distance;
    else if (d > e && D.distance < 0 && D.target->branchIndex <= e)
      --D.distance;
    else
      continue;
    if (outOfReach(D.distance)) grow(m, d);
  }
}

// The growth of the entries before a branch index (the total growth past the last entry).
inline int32_t growthBefore(const MachineState& m, int branchIndex) {
  return branchIndex < m.used ? m.table[branchIndex].distance : m.totalGrowth;
}

void moveSymbols(const MachineState& m, AsmSymbol* head) {
  for (AsmSymbol* s = head; s; s = s->link)
    if (s->kind == objfmt::SYM_CODE)
      s->value = static_cast<uint16_t>(s->value + growthBefore(m, s->branchIndex));
}

void analyse(AsmState& as) {
  MachineState& m = *as.state;
  for (int i = 0; i < m.used; ++i) {
    SqueezeEntry& e = m.table[i];
    e.grown = 0;
    bool codeLabel = (e.target->flags & SYMF_LABEL) && e.target->kind == objfmt::SYM_CODE;
    e.distance = codeLabel ? static_cast<int32_t>(e.target->value) - e.distance : FAR_DISTANCE;
  }
  for (int i = 0; i < m.used; ++i)
    if (outOfReach(m.table[i].distance)) grow(m, i);
  int32_t sum = 0;
  for (int i = 0; i < m.used; ++i) {
    SqueezeEntry& e = m.table[i];
    int32_t mine = e.grown * e.growth;
    e.distance = sum;
    sum += mine;
  }
  m.totalGrowth = sum;
  // Where every label of the first pass must land in the second: moved by the growth before
  // it if it is a code label.
  for (LabelCheck& c : m.labels)
    if (c.symbol->kind == objfmt::SYM_CODE)
      c.expected = static_cast<uint16_t>(c.expected + growthBefore(m, c.symbol->branchIndex));
  moveSymbols(m, as.symbols.namedHead());
  moveSymbols(m, as.symbols.localHead());
}

// ---- the machine's hooks ----

OptionUse pcaOption(AsmState& as, char letter) {
  if (letter != 'S') return OptionUse::Unknown;
  MachineState& m = *as.state;
  m.squeeze = true;
  m.table.assign(SQUEEZE_TABLE_SIZE, SqueezeEntry{});
  as.writeOutput = false;  // the first pass writes nothing
  // Standard input is kept as it is read, so that the second pass can read it again.
  as.options.keepStandardInput = true;
  return OptionUse::TakesRest;
}

void pcaLabel(AsmState& as, AsmSymbol* s) {
  MachineState& m = *as.state;
  s->branchIndex = static_cast<uint16_t>(m.branches);
  if (!m.squeeze) return;
  if (as.pass == 1) {
    m.labels.push_back({s, s->value});
    return;
  }
  // The second pass must put every label where the analysis moved it; only the squeezed
  // branches may change size. An equate defined after its first use can shorten an
  // instruction in the second pass and move the labels behind it, which would make the
  // branches across it miss.
  size_t k = m.labelsSeen++;
  if (k >= m.labels.size() || m.labels[k].symbol != s || m.labels[k].expected != s->value)
    reportError(as,
                "Label moved in the second pass: define equates before their use or leave out -S.");
}

bool pcaBetweenPasses(AsmState& as) {
  MachineState& m = *as.state;
  if (!m.squeeze || as.pass != 1) return false;
  if (m.overflow) {
    std::fflush(as.reports.console ? as.reports.console : stdout);
    std::fprintf(as.reports.errorConsole ? as.reports.errorConsole : stderr,
                 "Squeeze table too small, %d instructions not squeezed.\n", m.overflow);
  }
  analyse(as);
  m.branches = 0;
  m.labelsSeen = 0;
  as.writeOutput = true;
  return true;
}

void pcaRewindFailed(AsmState& as) { reportRunError(as, "Can't read the source again for -S."); }

}  // namespace

bool assemblePcode(AsmState& as, int cls, const void* rowPointer) {
  const PcodeEntry& row = *static_cast<const PcodeEntry*>(rowPointer);
  switch (cls) {
    case PC_PLAIN: emitCode(as, row); return endsStatement(nextToken(as));
    case PC_WORD: return wordOperand(as, row);
    case PC_BRANCH: return branch(as, row);
    case PC_CALL: return call(as);
    case PC_BYTE: return byteOperand(as, row);
    case PC_LOCAL: return smallOperand(as, row, true);
    case PC_IMMEDIATE: return smallOperand(as, row, false);
    case PC_FIELD: return field(as, row);
    default:  // ignored, with whatever operand it has
      as.pos = static_cast<int>(std::strchr(as.line + as.pos, '\n') - as.line);
      as.pushedToken = TOK_NONE;
      return true;
  }
}

const AsmMachine sixpcaMachine = {
    .banner = "Orvek Interp Assembler v3.2a 6-30-86",
    .stdinBase = "sixpca",
    .sourceExt = ".asm",
    .listExt = ".l",
    .listNameFromObject = true,
    .dosErrorNumbers = false,
    .registers = false,
    .colonLabels = true,
    .hashTakesNext = true,
    .equAnywhere = true,
    .directives =
        {
            .byteSelect = false,
            .namesRequired = true,
            .bssRedefinitionChecked = true,
            .reserveExtra = "Too many arguments.",
            .insertTooDeep = "Too many inserted files.",
            .insertBadName = "Illegal name.",
            .insertNotFound = "Error opening inserted file.",
        },
    .option = pcaOption,
    .lookupOpcode = lookupPcode,
    .assembleInstruction = assemblePcode,
    .onLabel = pcaLabel,
    .betweenPasses = pcaBetweenPasses,
    .rewindFailed = pcaRewindFailed,
};

}  // namespace sixpca
