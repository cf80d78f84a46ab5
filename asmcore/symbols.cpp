// The symbol table and the two reference lists.
//
// Symbols are found through an open-addressed table of slots (hash and a short reference to the
// symbol, probed in a line) and are never removed. The table stays at most half full, growing
// with the number of symbols; nothing observable depends on its size or order (the reference
// lists, not the slots, give every order the module shows). Storage is taken in blocks the table
// owns, each symbol followed by its name.
#include "asmcore/symbols.h"

#include <cstring>
#include <new>

#include "objfmt/module.h"

namespace asmcore {
namespace {

constexpr size_t BLOCK_SIZE = 1 << 16;
constexpr int OFFSET_BITS = 13;  // offsets in a block in 8-byte steps
static_assert(BLOCK_SIZE >> 3 == size_t{1} << OFFSET_BITS);
constexpr size_t INITIAL_SLOTS = 1 << 10;
// The most slots an expected count makes at once (2 MiB of them); the table still grows past
// that when the symbols come.
constexpr size_t EXPECTED_SLOTS_MAX = 1 << 18;
// Symbol storage a run may take; beyond it the run ends as out of memory.
// (48 MiB: about the million symbols of short names that 40 MiB held before each symbol kept a
// pointer to its name.)
constexpr size_t STORAGE_LIMIT = size_t(48) << 20;
// What each symbol counts against the limit besides its name (the symbol's size when the limit
// was set; it is smaller now).
constexpr size_t CHARGED_SYMBOL_SIZE = 40;
static_assert(sizeof(AsmSymbol) <= CHARGED_SYMBOL_SIZE);

inline uint64_t load64(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

inline uint64_t load32(const char* p) {
  uint32_t x;
  std::memcpy(&x, p, 4);
  return x;
}

// Words of the name, read without passing its end: 8 bytes at a time, the last word ending at
// the last byte (overlapping the one before), or two 4-byte words, or three single bytes.
inline uint32_t hashName(const char* name, int length) {
  constexpr uint64_t K = 0x9E3779B97F4A7C15u;
  uint64_t h = static_cast<uint64_t>(length) * K;
  if (length >= 8) {
    for (int i = 0; length - i > 8; i += 8) h = (h ^ load64(name + i)) * K;
    h = (h ^ load64(name + length - 8)) * K;
  } else if (length >= 4) {
    h = (h ^ (load32(name) << 32 | load32(name + length - 4))) * K;
  } else if (length > 0) {
    auto byte = [&](int i) { return uint64_t{static_cast<unsigned char>(name[i])}; };
    h = (h ^ (byte(0) << 16 | byte(length >> 1) << 8 | byte(length - 1))) * K;
  }
  // The high half holds every bit of the words; fold it onto the low bits the slots use.
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  return static_cast<uint32_t>(h >> 32);
}

// Equal names of equal length, compared by the same words.
inline bool sameName(const char* a, const char* b, int length) {
  if (length >= 8) {
    for (int i = 0; length - i > 8; i += 8)
      if (load64(a + i) != load64(b + i)) return false;
    return load64(a + length - 8) == load64(b + length - 8);
  }
  if (length >= 4)
    return load32(a) == load32(b) && load32(a + length - 4) == load32(b + length - 4);
  for (int i = 0; i < length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

void SymbolTable::rehash(size_t size) {
  std::vector<Slot> bigger(size, Slot{0, 0});
  size_t mask = size - 1;
  for (const Slot& slot : slots_) {
    if (!slot.ref) continue;
    size_t i = slot.hash & mask;
    while (bigger[i].ref) i = (i + 1) & mask;
    bigger[i] = slot;
  }
  slots_.swap(bigger);
}

AsmSymbol* SymbolTable::symbolAt(uint32_t ref) const {
  uint32_t at = ref - 1;
  return reinterpret_cast<AsmSymbol*>(blocks_[at >> OFFSET_BITS].get() +
                                      (size_t{at & ((1u << OFFSET_BITS) - 1)} << 3));
}

AsmSymbol* SymbolTable::allocate(const char* name, int length, uint32_t& ref) {
  // The limit is kept as the blocks of symbols of CHARGED_SYMBOL_SIZE bytes would fill it, so
  // that the same source runs out at the same symbol whatever the symbol's own size.
  size_t charged = (CHARGED_SYMBOL_SIZE + static_cast<size_t>(length) + 1 + 7) & ~size_t(7);
  if (charged > chargeLeft_) {
    if (storageUsed_ + BLOCK_SIZE > STORAGE_LIMIT) return nullptr;
    chargeLeft_ = BLOCK_SIZE;
    storageUsed_ += BLOCK_SIZE;
  }
  chargeLeft_ -= charged;
  size_t size = sizeof(AsmSymbol) + static_cast<size_t>(length) + 1;
  size = (size + 7) & ~size_t(7);
  if (size > blockLeft_) {
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(BLOCK_SIZE));
    blockNext_ = blocks_.back().get();
    blockLeft_ = BLOCK_SIZE;  // the rest of the old block stays empty
  }
  size_t offset = static_cast<size_t>(blockNext_ - blocks_.back().get());
  ref = static_cast<uint32_t>(((blocks_.size() - 1) << OFFSET_BITS | offset >> 3) + 1);
  AsmSymbol* s = new (blockNext_) AsmSymbol{};
  char* text = reinterpret_cast<char*>(blockNext_ + sizeof(AsmSymbol));
  std::memcpy(text, name, static_cast<size_t>(length));
  text[length] = 0;
  s->name = text;
  s->nameLength = static_cast<uint8_t>(length);
  s->index = -1;
  blockNext_ += size;
  blockLeft_ -= size;
  return s;
}

SymbolTable::SymbolTable() : slots_(INITIAL_SLOTS, Slot{0, 0}) {}

void SymbolTable::expect(size_t symbols) {
  size_t size = slots_.size();
  while (size < 2 * symbols && size < EXPECTED_SLOTS_MAX) size *= 2;
  if (size > slots_.size()) rehash(size);
}

// A name not in the table yet: a new symbol in the empty slot its look-up ended at. Out of line,
// so that a look-up that finds its name saves no registers for it.
AsmSymbol* SymbolTable::add(const char* name, int length, uint32_t h, size_t slot) {
  uint32_t ref = 0;
  AsmSymbol* s = allocate(name, length, ref);
  if (!s) return nullptr;
  s->kind = objfmt::SYM_UNDEFINED;
  slots_[slot] = Slot{h, ref};
  ++count_;
  if (2 * count_ > slots_.size()) rehash(slots_.size() * 2);
  return s;
}

AsmSymbol* SymbolTable::lookup(const char* name, int length) {
  uint32_t h = hashName(name, length);
  size_t mask = slots_.size() - 1;
  const Slot* slots = slots_.data();
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    Slot slot = slots[i];
    if (!slot.ref) return add(name, length, h, i);
    if (slot.hash != h) continue;
    AsmSymbol* s = symbolAt(slot.ref);
    if (s->nameLength == length && sameName(s->name, name, length)) return s;
  }
}

void SymbolTable::prefetch(const char* name, int length) const {
  __builtin_prefetch(&slots_[hashName(name, length) & (slots_.size() - 1)]);
}

namespace {

void appendTo(AsmSymbol*& head, AsmSymbol*& tail, AsmSymbol* symbol) {
  if (symbol->index != -1) return;
  symbol->index = tail ? tail->index + 1 : 0;
  symbol->link = nullptr;
  if (tail)
    tail->link = symbol;
  else
    head = symbol;
  tail = symbol;
}

}  // namespace

void SymbolTable::numberNamed(AsmSymbol* symbol) { appendTo(namedHead_, namedTail_, symbol); }
void SymbolTable::numberLocal(AsmSymbol* symbol) { appendTo(localHead_, localTail_, symbol); }

void SymbolTable::forgetStartNumbered() {
  AsmSymbol* s = startNumbered_;
  if (!s || localTail_ != s) return;  // numbered before, or something came after it
  localTail_ = tailBeforeStart_;
  if (localTail_)
    localTail_->link = nullptr;
  else
    localHead_ = nullptr;
  s->index = -1;
  s->link = nullptr;
  startNumbered_ = nullptr;
}

bool isLocalName(const AsmSymbol* symbol) {
  return (symbol->name[0] == '.' && symbol->name[1] >= '0' && symbol->name[1] <= '9') ||
         symbol->name[0] == '*';  // a segment start
}

AsmSymbol* SymbolTable::segmentStart(bool data) {
  AsmSymbol*& s = start_[data ? 1 : 0];
  if (s) return s;
  const char* name = data ? "*data" : "*code";
  uint32_t ref = 0;  // in no slot: no name in a source finds it
  s = allocate(name, static_cast<int>(std::strlen(name)), ref);
  if (!s) return nullptr;
  s->flags = SYMF_LABEL;  // branchIndex 0: no branch stands before offset 0
  s->kind = data ? objfmt::SYM_DATA : objfmt::SYM_CODE;
  return s;
}

}  // namespace asmcore
