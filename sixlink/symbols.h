// The linker's global names: a hash table over all their characters, and the lists that keep
// the defined names in the order the symbol files and the map print them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "objfmt/module.h"

namespace sixlink {

// One global name.
struct LinkSymbol {
  uint8_t type = 0;   // the type byte as read
  uint8_t flags = 0;  // the flags as read
  uint16_t value = 0;
  uint16_t segment = 0;
  LinkSymbol* hashNext = nullptr;
  LinkSymbol* next = nullptr;
  LinkSymbol* prev = nullptr;
  std::string name;
  // Where the symbol was first referred to (a reference or a common block), for the editor
  // layout of "Undefined symbol": an index into Inputs::names, and the module's name.
  uint32_t useFile = NO_FILE;
  char useModule[objfmt::MODULE_NAME_SIZE] = {};
  static constexpr uint32_t NO_FILE = UINT32_MAX;
};

// The lists a symbol can be on. Each runs from a head to a tail sentinel; those of code, data
// and udata are the symbols _Corg_/_Cend_, _Dorg_/_Dend_ and _Uorg_/_Uend_.
enum class SymbolList { Code, Data, Udata, Absolute, Undefined };
constexpr int SYMBOL_LISTS = 5;

// Names are hashed over all their characters: programs often name their symbols with one
// common prefix, which a hash of the first few characters would put into a single chain.
constexpr uint32_t SYMBOL_BUCKETS = 1u << 14;

struct SymbolTable {
  LinkSymbol* buckets[SYMBOL_BUCKETS] = {};
  std::deque<LinkSymbol> storage;  // every symbol, sentinels too; their addresses stay
  LinkSymbol* heads[SYMBOL_LISTS] = {};
  LinkSymbol* tails[SYMBOL_LISTS] = {};

  LinkSymbol* head(SymbolList list) const { return heads[static_cast<int>(list)]; }
  LinkSymbol* tail(SymbolList list) const { return tails[static_cast<int>(list)]; }
};

// The sentinels and the predefined names (_Corg_ ...), the lists empty.
void startSymbols(SymbolTable& table);

uint32_t symbolBucket(const char* name, size_t length);
LinkSymbol* lookupSymbol(SymbolTable& table, const char* name, size_t length);
LinkSymbol* lookupSymbol(SymbolTable& table, const std::string& name);
// A new symbol of the name, entered into the hash table (a name not there yet).
LinkSymbol* addSymbol(SymbolTable& table, const char* name, size_t length);
void appendToList(SymbolTable& table, LinkSymbol* s, SymbolList list);
void removeFromList(LinkSymbol* s);

}  // namespace sixlink
