// The symbol table and the two reference lists (named symbols, unnamed ones) the module's
// tables are written from. The table owns every symbol and name; nothing is freed before the
// table goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "asmcore/limits.h"

namespace asmcore {

struct AsmSymbol {
  AsmSymbol* link;  // next in the reference list holding this one
  int32_t index;    // position in its reference list, -1 while not numbered
  uint16_t value;
  uint16_t branchIndex;  // squeezable branches before the label's definition (pseudo-code)
  uint8_t flags;
  uint8_t kind;
  uint8_t nameLength;
  const char* name;  // zero-terminated, in the table's storage right behind the symbol
};

// A local label (.1 to .9...) or a segment start: entered in the unnamed table.
bool isLocalName(const AsmSymbol* symbol);

class SymbolTable {
 public:
  SymbolTable();
  // Sizes the hash table for about this many symbols at once, so that a large source does not
  // grow it step by step (which only costs time: nothing observable depends on the size).
  void expect(size_t symbols);
  // The symbol of a name (at most NAME_MAX_CHARS characters), entered undefined at its first
  // look-up. Null when symbol storage is used up.
  [[nodiscard]] AsmSymbol* lookup(const char* name, int length);
  // Starts fetching the slot a later look-up of the name reads; in a table too large for the
  // cache, that look-up then need not wait for memory. Changes nothing else.
  void prefetch(const char* name, int length) const;
  bool large() const { return slots_.size() >= LARGE_SLOTS; }
  // The label at offset 0 of the code or the data segment that '*' counts from, made at the
  // first use outside the hash table (no name in a source finds it). Null when storage is used
  // up.
  [[nodiscard]] AsmSymbol* segmentStart(bool data);
  // The segment start if it was made, else null.
  const AsmSymbol* madeSegmentStart(bool data) const { return start_[data ? 1 : 0]; }
  bool isSegmentStart(const AsmSymbol* s) const { return s && (s == start_[0] || s == start_[1]); }
  uint32_t count() const { return count_; }

  // Numbers a symbol into the named or the unnamed list (once).
  void numberNamed(AsmSymbol* symbol);
  void numberLocal(AsmSymbol* symbol);
  AsmSymbol* namedHead() const { return namedHead_; }
  AsmSymbol* localHead() const { return localHead_; }
  // Symbols numbered in the unnamed list so far: the number the next one gets.
  int32_t localCount() const { return localTail_ ? localTail_->index + 1 : 0; }
  // A segment start about to be numbered by an expression: kept with the unnamed list's tail
  // before it, so that an expression that is never written can leave the table as it was.
  void noteStartNumbered(AsmSymbol* start) {
    startNumbered_ = start;
    tailBeforeStart_ = localTail_;
  }
  void clearStartNumbered() { startNumbered_ = nullptr; }
  // The expression last parsed is not written to the module after all: the segment start it
  // numbered leaves the unnamed list again.
  void forgetStartNumbered();

 private:
  // A slot of the open-addressed table: the name's hash and where its symbol is stored (a
  // block and an offset in 8-byte steps, plus one; 0 is an empty slot). A look-up that misses
  // reads no symbol, and one slot fits in the cache line of its neighbours.
  static constexpr size_t LARGE_SLOTS = 1 << 15;  // 256 KiB of slots
  struct Slot {
    uint32_t hash;
    uint32_t ref;
  };
  AsmSymbol* allocate(const char* name, int length, uint32_t& ref);
  AsmSymbol* symbolAt(uint32_t ref) const;
  [[gnu::noinline]] AsmSymbol* add(const char* name, int length, uint32_t hash, size_t slot);
  void rehash(size_t size);

  std::vector<Slot> slots_;
  uint32_t count_ = 0;
  // Storage: blocks of symbols, each followed by its name.
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* blockNext_ = nullptr;
  size_t blockLeft_ = 0;
  size_t storageUsed_ = 0;  // counted against the limit
  size_t chargeLeft_ = 0;
  AsmSymbol* namedHead_ = nullptr;
  AsmSymbol* namedTail_ = nullptr;
  AsmSymbol* localHead_ = nullptr;
  AsmSymbol* localTail_ = nullptr;
  // '*' is the line-start offset from a hidden label at offset 0 of its segment (code, data).
  AsmSymbol* start_[2] = {nullptr, nullptr};
  AsmSymbol* startNumbered_ = nullptr;
  AsmSymbol* tailBeforeStart_ = nullptr;
};

}  // namespace asmcore
