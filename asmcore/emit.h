// The module's items as statements give them: byte runs, value expressions, reserve, segment,
// entry and end items, then the two symbol tables, the padding and the header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "asmcore/state.h"

namespace asmcore {

inline void putObjectByte(AsmState& as, uint8_t b) {
  if (as.writeOutput) as.object.put(b);
}
inline void putObjectBytes(AsmState& as, const uint8_t* bytes, size_t n) {
  if (as.writeOutput) as.object.put(bytes, n);
}
// Moves the location counter on by N bytes, marking the module too large when the segment's
// size would pass 64 KiB.
inline void advanceLocation(AsmState& as, uint16_t n) {
  if (uint32_t{as.location} + n > 0xFFFF) as.tooLarge = true;  // the segment's size would wrap
  as.location = static_cast<uint16_t>(as.location + n);
}
// Records a byte for the listing (-1: one the linker fills in).
inline void recordListed(AsmState& as, int value) { as.listing.record(value); }
// The absolute bytes gathered so far as one item.
inline void flushBytes(AsmState& as) {
  if (as.writeOutput)
    as.object.putPending();
  else
    as.object.pendingCount = 0;
}
// One absolute byte of the program, gathered with the bytes before it into one item.
inline void emitByte(AsmState& as, uint8_t b) {
  ObjectWriter& o = as.object;
  o.pending[o.pendingCount++] = b;
  recordListed(as, b);
  advanceLocation(as, 1);
  if (o.pendingCount == PENDING_MAX) flushBytes(as);
}
void emitValueByte(AsmState& as, bool high);
void emitValueWord(AsmState& as);
void emitBranchItem(AsmState& as);
void emitSegmentItem(AsmState& as, bool data);
void emitReserve(AsmState& as, uint16_t size);
void emitEntry(AsmState& as);
void emitEnd(AsmState& as);
// The header's place at the start of the object file, written even when a first pass is to
// write nothing else.
void putHeaderPlace(AsmState& as);
// Writes both symbol tables, the padding and the header; counts undefined symbols.
void finishModule(AsmState& as);

}  // namespace asmcore
