// The symbol table and the two reference lists.
//
// Symbols live in a hash table of chains, newest first, and are never removed. The bucket count
// grows with the number of symbols so that lookups stay short in very large sources; nothing
// observable depends on it (the reference lists, not the buckets, give every order the module
// shows). Storage is taken in blocks and never freed before the end of the run.
#include <cstdlib>
#include <cstring>

#include "asmcore/asmcore.h"

namespace {

constexpr size_t BLOCK_SIZE = 1 << 16;
constexpr size_t INITIAL_BUCKETS = 1 << 10;
// Symbol storage a run may take; beyond it the run ends as out of memory.
constexpr size_t STORAGE_LIMIT = size_t(40) << 20;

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
  // The high half holds every bit of the words; fold it onto the low bits the buckets use.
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

void growBuckets(AsmState& as) {
  std::vector<AsmSymbol*> bigger(as.buckets.size() * 4, nullptr);
  size_t mask = bigger.size() - 1;
  // Walk each chain from its oldest symbol so that chains stay newest first.
  std::vector<AsmSymbol*> chain;
  for (AsmSymbol* head : as.buckets) {
    chain.clear();
    for (AsmSymbol* s = head; s; s = s->chain) chain.push_back(s);
    for (size_t i = chain.size(); i-- > 0;) {
      AsmSymbol* s = chain[i];
      AsmSymbol*& slot = bigger[s->hash & mask];
      s->chain = slot;
      slot = s;
    }
  }
  as.buckets.swap(bigger);
}

AsmSymbol* allocateSymbol(AsmState& as, int length) {
  size_t size = offsetof(AsmSymbol, name) + static_cast<size_t>(length) + 1;
  size = (size + 7) & ~size_t(7);
  if (size > as.blockLeft) {
    uint8_t* block = as.storageUsed + BLOCK_SIZE > STORAGE_LIMIT
                         ? nullptr
                         : static_cast<uint8_t*>(std::malloc(BLOCK_SIZE));
    if (!block) symbolStorageExhausted(as);
    as.blocks.push_back(block);
    as.blockNext = block;
    as.blockLeft = BLOCK_SIZE;  // the rest of the old block stays empty
    as.storageUsed += BLOCK_SIZE;
  }
  AsmSymbol* s = reinterpret_cast<AsmSymbol*>(as.blockNext);
  as.blockNext += size;
  as.blockLeft -= size;
  return s;
}

}  // namespace

void initSymbols(AsmState& as) {
  as.buckets.assign(INITIAL_BUCKETS, nullptr);
  as.symbolCount = 0;
  as.namedHead = as.namedTail = as.localHead = as.localTail = nullptr;
  as.segmentStart[0] = as.segmentStart[1] = nullptr;
  as.startNumbered = as.tailBeforeStart = nullptr;
  as.currentSymbol = nullptr;
}

void freeSymbols(AsmState& as) {
  for (uint8_t* block : as.blocks) std::free(block);
  as.blocks.clear();
  as.blockNext = nullptr;
  as.blockLeft = 0;
  as.storageUsed = 0;
  as.buckets.clear();
  as.symbolCount = 0;
  as.namedHead = as.namedTail = as.localHead = as.localTail = nullptr;
  as.segmentStart[0] = as.segmentStart[1] = nullptr;
  as.startNumbered = as.tailBeforeStart = nullptr;
  as.currentSymbol = nullptr;
}

namespace {

// A name not in the table yet: a new symbol at the head of its chain. Out of line, so that a
// look-up that finds its name saves no registers for it.
[[gnu::noinline]] AsmSymbol* addSymbol(AsmState& as, const char* name, int length, uint32_t h) {
  if (as.symbolCount >= as.buckets.size()) growBuckets(as);
  AsmSymbol* s = allocateSymbol(as, length);
  s->link = nullptr;
  s->hash = h;
  s->index = -1;
  s->value = 0;
  s->branchIndex = 0;
  s->flags = 0;
  s->kind = objfmt::SYM_UNDEFINED;
  s->nameLength = static_cast<uint8_t>(length);
  std::memcpy(s->name, name, length);
  s->name[length] = 0;
  AsmSymbol*& slot = as.buckets[h & (as.buckets.size() - 1)];
  s->chain = slot;
  slot = s;
  ++as.symbolCount;
  as.currentSymbol = s;
  return s;
}

}  // namespace

AsmSymbol* lookupSymbol(AsmState& as, const char* name, int length) {
  uint32_t h = hashName(name, length);
  size_t mask = as.buckets.size() - 1;
  for (AsmSymbol* s = as.buckets[h & mask]; s; s = s->chain) {
    if (s->hash == h && s->nameLength == length && sameName(s->name, name, length)) {
      as.currentSymbol = s;
      return s;
    }
  }
  return addSymbol(as, name, length, h);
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

void numberNamed(AsmState& as, AsmSymbol* symbol) { appendTo(as.namedHead, as.namedTail, symbol); }
void numberLocal(AsmState& as, AsmSymbol* symbol) { appendTo(as.localHead, as.localTail, symbol); }

bool isLocalName(const AsmSymbol* symbol) {
  return (symbol->name[0] == '.' && symbol->name[1] >= '0' && symbol->name[1] <= '9') ||
         symbol->name[0] == '*';  // a segment start
}

// Outside the hash table: no name in a source finds it (and '*' starts none).
AsmSymbol* segmentStartSymbol(AsmState& as, bool data) {
  AsmSymbol*& s = as.segmentStart[data ? 1 : 0];
  if (s) return s;
  const char* name = data ? "*data" : "*code";
  int length = static_cast<int>(std::strlen(name));
  s = allocateSymbol(as, length);
  s->chain = s->link = nullptr;
  s->hash = 0;
  s->index = -1;
  s->value = 0;
  s->branchIndex = 0;  // no branch stands before offset 0
  s->flags = SYMF_LABEL;
  s->kind = data ? objfmt::SYM_DATA : objfmt::SYM_CODE;
  s->nameLength = static_cast<uint8_t>(length);
  std::memcpy(s->name, name, static_cast<size_t>(length) + 1);
  return s;
}
