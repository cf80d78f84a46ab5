// The module's items as statements give them, then the two symbol tables, the padding and the
// header.
//
// Module layout as written here:
//   0   30-byte header (written last; zeros until then)
//   30  loader items, ending with ITEM_END
//   P1  named symbol entries: type, flags, value word, name, NUL
//   P2  unnamed (local) entries: type, flags, value word
//   P3  zero padding up to M = the next multiple of 256
#include "asmcore/emit.h"

#include <string>
#include <vector>

#include "asmcore/expression.h"
#include "asmcore/report.h"
#include "objfmt/items.h"
#include "objfmt/module.h"

namespace asmcore {

void emitValueWord(AsmState& as) {
  if (exprIsAbsolute(as)) {
    uint16_t v = exprValue(as);
    emitByte(as, static_cast<uint8_t>(v));
    emitByte(as, static_cast<uint8_t>(v >> 8));
    return;
  }
  flushBytes(as);
  putObjectBytes(as, as.expr.buffer, static_cast<size_t>(as.expr.length));
  recordListed(as, -1);
  recordListed(as, -1);
  advanceLocation(as, 2);
}

void emitValueByte(AsmState& as, bool high) {
  if (exprIsAbsolute(as)) {
    uint16_t v = exprValue(as);
    emitByte(as, static_cast<uint8_t>(high ? v >> 8 : v));
    return;
  }
  flushBytes(as);
  putObjectByte(as, objfmt::ITEM_BYTE);
  // The high byte is the value shifted right by the constant 8.
  if (high) putObjectByte(as, objfmt::EXPR_OPERATOR + objfmt::VOP_SHR);
  putObjectBytes(as, as.expr.buffer, static_cast<size_t>(as.expr.length));
  if (high) putObjectByte(as, objfmt::EXPR_SMALL + 8);
  recordListed(as, -1);
  advanceLocation(as, 1);
}

void emitBranchItem(AsmState& as) {
  flushBytes(as);
  putObjectByte(as, objfmt::ITEM_BRANCH8);
  putObjectBytes(as, as.expr.buffer, static_cast<size_t>(as.expr.length));
  recordListed(as, -1);
  advanceLocation(as, 1);
}

void emitSegmentItem(AsmState& as, bool data) {
  flushBytes(as);
  putObjectByte(as, data ? objfmt::ITEM_DATA : objfmt::ITEM_CODE);
}

void emitReserve(AsmState& as, uint16_t size) {
  flushBytes(as);
  unsigned n = size;
  while (n > 4096) {
    putObjectByte(as, objfmt::ITEM_SKIP + 15);
    putObjectByte(as, 0xFF);
    n -= 4096;
  }
  if (n > 0) {
    unsigned k = n - 1;
    putObjectByte(as, static_cast<uint8_t>(objfmt::ITEM_SKIP + (k & 15)));
    putObjectByte(as, static_cast<uint8_t>(k >> 4));
  }
}

void emitEntry(AsmState& as) {
  flushBytes(as);
  putObjectByte(as, objfmt::ITEM_ENTRY);
  // The listing shows the entry word as it shows any word of a line, though the word takes no
  // room in the program.
  if (exprIsAbsolute(as)) {
    // A constant entry address goes out as the literal-word value expression.
    uint16_t v = exprValue(as);
    putObjectByte(as, objfmt::EXPR_WORD);
    putObjectByte(as, static_cast<uint8_t>(v));
    putObjectByte(as, static_cast<uint8_t>(v >> 8));
    recordListed(as, v & 0xFF);
    recordListed(as, v >> 8);
  } else {
    putObjectBytes(as, as.expr.buffer, static_cast<size_t>(as.expr.length));
    recordListed(as, -1);
    recordListed(as, -1);
  }
}

void emitEnd(AsmState& as) {
  flushBytes(as);
  putObjectByte(as, objfmt::ITEM_END);
}

namespace {

// In the gnu layout an undefined symbol is reported at its first use.
void reportUndefined(AsmState& as, const AsmSymbol* s) {
  if (as.reports.gnu) {
    std::string message = std::string("undefined symbol - ") + s->name;
    auto use = as.checks.firstUses.find(s);
    if (use != as.checks.firstUses.end()) {
      reportErrorAt(as, use->second, message.c_str());
      return;
    }
    reportRunError(as, message.c_str());
    ++as.errorCount;
    return;
  }
  asmPrint(as, "undefined symbol - %s\n", s->name);
  ++as.errorCount;
}

uint16_t writeSymbolTable(AsmState& as, AsmSymbol* head, bool named) {
  uint32_t count = 0;
  std::vector<uint8_t> entry;
  for (AsmSymbol* s = head; s; s = s->link) {
    if (s->kind == objfmt::SYM_UNDEFINED && !(s->flags & objfmt::SYMF_GLOBAL))
      reportUndefined(as, s);
    entry.clear();
    objfmt::appendSymbolEntry(entry, s->kind, s->flags, s->value, named ? s->name : nullptr);
    putObjectBytes(as, entry.data(), entry.size());
    ++count;
  }
  return static_cast<uint16_t>(count);
}

}  // namespace

void finishModule(AsmState& as) {
  int errorsBefore = as.errorCount;
  objfmt::ModuleHeader h;
  h.symbolOffset = static_cast<uint16_t>(as.object.position());
  uint32_t p1 = as.object.position();
  h.namedCount = writeSymbolTable(as, as.symbols.namedHead(), true);
  h.unnamedOffset = static_cast<uint16_t>(as.object.position());
  uint32_t p2 = as.object.position();
  h.unnamedCount = writeSymbolTable(as, as.symbols.localHead(), false);
  uint32_t p3 = as.object.position();
  h.tablesEnd = static_cast<uint16_t>(p3);
  // The header's offsets are 16-bit: a module that outgrows them cannot be described.
  if (p3 > 0xFF00 || p1 > 0xFFFF || p2 > 0xFFFF || as.tooLarge) {
    reportRunError(as, "Object module too large.");
    ++as.errorCount;
  }
  uint32_t m = (p3 + 255) & ~uint32_t(255);
  while (as.object.position() < m) putObjectByte(as, 0);
  h.moduleSize = static_cast<uint16_t>(m);
  h.magic = as.errorCount == errorsBefore ? objfmt::OBJ_MAGIC : 0;
  h.codeSize = as.codeCounter;
  h.dataSize = as.dataCounter;
  h.udataSize = as.bssCounter;
  uint8_t bytes[objfmt::MODULE_HEADER_SIZE];
  objfmt::encodeModuleHeader(h, bytes);
  as.object.finish(bytes, sizeof bytes);
}

void putHeaderPlace(AsmState& as) {
  static constexpr uint8_t placeholder[objfmt::MODULE_HEADER_SIZE] = {};
  as.object.put(placeholder, sizeof placeholder);
}

}  // namespace asmcore
