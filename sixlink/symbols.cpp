#include "sixlink/symbols.h"

#include <cstring>

namespace sixlink {

namespace {

LinkSymbol* newSymbol(SymbolTable& table, const char* name, size_t length, bool hashed) {
  table.storage.emplace_back();
  LinkSymbol* s = &table.storage.back();
  s->name.assign(name, length);
  if (hashed) {
    const uint32_t b = symbolBucket(name, length);
    s->hashNext = table.buckets[b];
    table.buckets[b] = s;
  }
  return s;
}

LinkSymbol* sentinel(SymbolTable& table, const char* name, uint8_t type) {
  LinkSymbol* s = newSymbol(table, name, std::strlen(name), name[0] != 0);
  s->type = type;
  return s;
}

}  // namespace

// Bucket of a name: FNV-1a over every character. Names are unique in the table, so which
// bucket a name falls into changes no lookup's result.
uint32_t symbolBucket(const char* name, size_t length) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < length; ++i) {
    h ^= static_cast<uint8_t>(name[i]);
    h *= 16777619u;
  }
  return (h ^ (h >> 16)) & (SYMBOL_BUCKETS - 1);
}

LinkSymbol* lookupSymbol(SymbolTable& table, const char* name, size_t length) {
  for (LinkSymbol* s = table.buckets[symbolBucket(name, length)]; s; s = s->hashNext)
    if (s->name.size() == length && std::memcmp(s->name.data(), name, length) == 0) return s;
  return nullptr;
}

LinkSymbol* lookupSymbol(SymbolTable& table, const std::string& name) {
  return lookupSymbol(table, name.data(), name.size());
}

LinkSymbol* addSymbol(SymbolTable& table, const char* name, size_t length) {
  return newSymbol(table, name, length, true);
}

void appendToList(SymbolTable& table, LinkSymbol* s, SymbolList list) {
  LinkSymbol* tail = table.tail(list);
  s->prev = tail->prev;
  s->next = tail;
  tail->prev->next = s;
  tail->prev = s;
}

void removeFromList(LinkSymbol* s) {
  if (!s->prev) return;
  s->prev->next = s->next;
  s->next->prev = s->prev;
  s->prev = s->next = nullptr;
}

void startSymbols(SymbolTable& table) {
  // Code, data and udata: the heads and tails are named symbols of their own.
  const char* const named[] = {"_Corg_", "_Cend_", "_Dorg_", "_Dend_", "_Uorg_", "_Uend_"};
  const uint8_t types[] = {objfmt::SYM_CODE, objfmt::SYM_CODE,  objfmt::SYM_DATA,
                           objfmt::SYM_DATA, objfmt::SYM_UDATA, objfmt::SYM_UDATA};
  for (int i = 0; i < 6; ++i) {
    LinkSymbol* s = sentinel(table, named[i], types[i]);
    if (i % 2 == 0)
      table.heads[i / 2] = s;
    else
      table.tails[i / 2] = s;
  }
  for (SymbolList list : {SymbolList::Absolute, SymbolList::Undefined}) {
    const uint8_t type =
        list == SymbolList::Absolute ? objfmt::SYM_ABSOLUTE : objfmt::SYM_UNDEFINED;
    table.heads[static_cast<int>(list)] = sentinel(table, "", type);
    table.tails[static_cast<int>(list)] = sentinel(table, "", type);
  }
  for (int i = 0; i < SYMBOL_LISTS; ++i) {
    table.heads[i]->next = table.tails[i];
    table.tails[i]->prev = table.heads[i];
  }
}

}  // namespace sixlink
