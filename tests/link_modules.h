// Object modules and libraries built byte by byte for the linker's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objfmt/library.h"
#include "objfmt/module.h"

struct TestSymbol {
  uint8_t type;
  uint8_t flags;
  uint16_t value;
  std::string name;  // unused for unnamed entries
  uint16_t baseIndex = 0;
};

struct TestModule {
  uint16_t magic = objfmt::OBJ_MAGIC;
  std::string name;  // up to 8 characters
  uint16_t code = 0, data = 0, udata = 0;
  std::vector<uint8_t> items;  // the loader items, ITEM_END included
  std::vector<TestSymbol> named, unnamed;
  bool tablesFirst = false;  // symbol table offset 30, items after the tables
};

// Header, items and tables as the assemblers lay them out, padded to a multiple of 256.
inline std::vector<uint8_t> buildModule(const TestModule& m) {
  std::vector<uint8_t> tables;
  for (const TestSymbol& s : m.named)
    objfmt::appendSymbolEntry(tables, s.type, s.flags, s.value, s.name.c_str(), s.baseIndex);
  const size_t unnamedAt = tables.size();
  for (const TestSymbol& s : m.unnamed)
    objfmt::appendSymbolEntry(tables, s.type, s.flags, s.value, nullptr, s.baseIndex);
  std::vector<uint8_t> out(objfmt::MODULE_HEADER_SIZE, 0);
  size_t symbolOffset;
  if (m.tablesFirst) {
    symbolOffset = out.size();
    out.insert(out.end(), tables.begin(), tables.end());
    out.insert(out.end(), m.items.begin(), m.items.end());
  } else {
    out.insert(out.end(), m.items.begin(), m.items.end());
    symbolOffset = out.size();
    out.insert(out.end(), tables.begin(), tables.end());
  }
  const size_t end = out.size();
  out.resize((end + 255) / 256 * 256, 0);
  objfmt::ModuleHeader h;
  h.magic = m.magic;
  for (size_t i = 0; i < m.name.size() && i < 8; ++i) h.name[i] = m.name[i];
  h.codeSize = m.code;
  h.dataSize = m.data;
  h.udataSize = m.udata;
  h.symbolOffset = static_cast<uint16_t>(symbolOffset);
  h.namedCount = static_cast<uint16_t>(m.named.size());
  h.unnamedOffset = static_cast<uint16_t>(symbolOffset + unnamedAt);
  h.unnamedCount = static_cast<uint16_t>(m.unnamed.size());
  h.tablesEnd = static_cast<uint16_t>(end);
  h.moduleSize = static_cast<uint16_t>(out.size());
  objfmt::encodeModuleHeader(h, out.data());
  return out;
}

inline std::string asString(const std::vector<uint8_t>& b) {
  return std::string(b.begin(), b.end());
}
inline std::string moduleFile(const TestModule& m) { return asString(buildModule(m)); }

// False in an address-sanitized build, which cannot run under a memory limit (prlimit --as,
// ulimit -v).
inline bool memoryLimitsWork() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#endif
#endif
  return true;
}
