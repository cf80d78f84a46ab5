// The object module writer: byte runs, value expressions, reserve, segment, entry and end
// items, then the two symbol tables, the padding and the header.
//
// Module layout as written here:
//   0   30-byte header (written last; zeros until then)
//   30  loader items, ending with ITEM_END
//   P1  named symbol entries: type, flags, value word, name, NUL
//   P2  unnamed (local) entries: type, flags, value word
//   P3  zero padding up to M = the next multiple of 256
#include <algorithm>
#include <cstring>
#include <memory>

#include "asmcore/asmcore.h"
#include "objfmt/items.h"

namespace {

// The buffer starts small and doubles up to OUT_CHUNK before anything is written, so a module
// goes out in one write without a small run touching 64 KiB it never uses. It is not cleared:
// only the bytes put in are written.
constexpr size_t OUT_FIRST = 1 << 12;
constexpr size_t OUT_CHUNK = 1 << 16;

void resizeOut(AsmState& as, size_t capacity) {
  auto bigger = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  if (as.outCount) std::memcpy(bigger.get(), as.outBuffer.get(), as.outCount);
  as.outBuffer = std::move(bigger);
  as.outCapacity = capacity;
}

// Room for at least one more byte.
void makeRoom(AsmState& as) {
  if (as.outCapacity < OUT_CHUNK)
    resizeOut(as, std::min(OUT_CHUNK, 2 * as.outCapacity));
  else
    drainObject(as);
}

inline void putRaw(AsmState& as, uint8_t b) {
  if (as.outCount == as.outCapacity) makeRoom(as);
  as.outBuffer[as.outCount++] = b;
  ++as.outPosition;
}

}  // namespace

void drainObject(AsmState& as) {
  if (as.outCapacity < OUT_FIRST) resizeOut(as, OUT_FIRST);
  if (as.outCount && as.objectFile &&
      std::fwrite(as.outBuffer.get(), 1, as.outCount, as.objectFile) != as.outCount)
    as.outFailed = true;
  as.outCount = 0;
}

void putObjectByte(AsmState& as, uint8_t b) {
  if (as.writeOutput) putRaw(as, b);
}

void putObjectBytes(AsmState& as, const uint8_t* bytes, size_t n) {
  if (!as.writeOutput) return;
  if (as.outCapacity - as.outCount >= n) {
    std::memcpy(as.outBuffer.get() + as.outCount, bytes, n);
    as.outCount += n;
    as.outPosition += static_cast<uint32_t>(n);
    return;
  }
  for (size_t i = 0; i < n; ++i) putRaw(as, bytes[i]);
}

void flushBytes(AsmState& as) {
  if (as.pendingCount == 0) return;
  if (as.writeOutput) {
    // Item byte: ITEM_BYTES + count - 1, then the bytes.
    size_t n = static_cast<size_t>(as.pendingCount);
    if (as.outCapacity - as.outCount > PENDING_MAX) {
      uint8_t* out = as.outBuffer.get() + as.outCount;
      out[0] = static_cast<uint8_t>(objfmt::ITEM_BYTES + n - 1);
      std::memcpy(out + 1, as.pending, PENDING_MAX);  // all of them: only n count
      as.outCount += n + 1;
      as.outPosition += static_cast<uint32_t>(n + 1);
    } else {
      putRaw(as, static_cast<uint8_t>(objfmt::ITEM_BYTES + n - 1));
      putObjectBytes(as, as.pending, n);
    }
  }
  as.pendingCount = 0;
}

void emitValueWord(AsmState& as) {
  if (exprIsAbsolute(as)) {
    uint16_t v = exprValue(as);
    emitByte(as, static_cast<uint8_t>(v));
    emitByte(as, static_cast<uint8_t>(v >> 8));
    return;
  }
  flushBytes(as);
  putObjectBytes(as, as.exprBuffer, as.exprLength);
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
  putObjectBytes(as, as.exprBuffer, as.exprLength);
  if (high) putObjectByte(as, objfmt::EXPR_SMALL + 8);
  recordListed(as, -1);
  advanceLocation(as, 1);
}

void emitBranchItem(AsmState& as) {
  flushBytes(as);
  putObjectByte(as, objfmt::ITEM_BRANCH8);
  putObjectBytes(as, as.exprBuffer, as.exprLength);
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
    putObjectBytes(as, as.exprBuffer, as.exprLength);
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
  if (as.gnuDiagnostics) {
    std::string message = std::string("undefined symbol - ") + s->name;
    auto use = as.firstUses.find(s);
    if (use != as.firstUses.end()) {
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
  h.symbolOffset = static_cast<uint16_t>(as.outPosition);
  uint32_t p1 = as.outPosition;
  h.namedCount = writeSymbolTable(as, as.namedHead, true);
  h.unnamedOffset = static_cast<uint16_t>(as.outPosition);
  uint32_t p2 = as.outPosition;
  h.unnamedCount = writeSymbolTable(as, as.localHead, false);
  uint32_t p3 = as.outPosition;
  h.tablesEnd = static_cast<uint16_t>(p3);
  // The header's offsets are 16-bit: a module that outgrows them cannot be described.
  if (p3 > 0xFF00 || p1 > 0xFFFF || p2 > 0xFFFF || as.tooLarge) {
    reportRunError(as, "Object module too large.");
    ++as.errorCount;
  }
  uint32_t m = (p3 + 255) & ~uint32_t(255);
  while (as.outPosition < m) putObjectByte(as, 0);
  h.moduleSize = static_cast<uint16_t>(m);
  h.magic = as.errorCount == errorsBefore ? objfmt::OBJ_MAGIC : 0;
  h.codeSize = as.codeCounter;
  h.dataSize = as.dataCounter;
  h.udataSize = as.bssCounter;
  uint8_t bytes[objfmt::MODULE_HEADER_SIZE];
  objfmt::encodeModuleHeader(h, bytes);
  if (as.outCount == as.outPosition && as.outCount >= sizeof bytes) {
    // The whole module is still in the buffer: the header goes in front and the module out in
    // one write.
    std::memcpy(as.outBuffer.get(), bytes, sizeof bytes);
    drainObject(as);
    return;
  }
  drainObject(as);
  if (as.objectFile) {
    if (std::fseek(as.objectFile, 0, SEEK_SET) != 0 ||
        std::fwrite(bytes, 1, sizeof bytes, as.objectFile) != sizeof bytes)
      as.outFailed = true;
  }
}
