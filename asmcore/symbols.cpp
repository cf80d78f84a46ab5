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
constexpr size_t INITIAL_BUCKETS = 1 << 12;
// Symbol storage a run may take; beyond it the run ends as out of memory.
constexpr size_t STORAGE_LIMIT = size_t(40) << 20;

inline uint32_t hashName(const char* name, int length) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
  return h;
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
  as.currentSymbol = nullptr;
}

AsmSymbol* lookupSymbol(AsmState& as, const char* name, int length) {
  uint32_t h = hashName(name, length);
  size_t mask = as.buckets.size() - 1;
  for (AsmSymbol* s = as.buckets[h & mask]; s; s = s->chain) {
    if (s->hash == h && s->nameLength == length && std::memcmp(s->name, name, length) == 0) {
      as.currentSymbol = s;
      return s;
    }
  }
  if (as.symbolCount >= as.buckets.size()) {
    growBuckets(as);
    mask = as.buckets.size() - 1;
  }
  AsmSymbol* s = allocateSymbol(as, length);
  s->link = nullptr;
  s->hash = h;
  s->index = -1;
  s->value = 0;
  s->branchIndex = 0;
  s->flags = 0;
  s->kind = SYM_UNDEFINED;
  s->nameLength = static_cast<uint8_t>(length);
  std::memcpy(s->name, name, length);
  s->name[length] = 0;
  AsmSymbol*& slot = as.buckets[h & mask];
  s->chain = slot;
  slot = s;
  ++as.symbolCount;
  as.currentSymbol = s;
  return s;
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
  return symbol->name[0] == '.' && symbol->name[1] >= '0' && symbol->name[1] <= '9';
}

uint32_t namedCount(const AsmState& as) {
  return as.namedTail ? static_cast<uint32_t>(as.namedTail->index + 1) : 0;
}
