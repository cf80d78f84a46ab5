// Relocatable object modules: the header, the symbol entries, their kinds and flags.
// Written by both assemblers and the root symbol module writer, read by the linker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "objfmt/source.h"

namespace objfmt {

// First word of a file or module.
constexpr uint16_t OBJ_MAGIC = 0x5466;       // ordinary module
constexpr uint16_t OBJ_MAGIC_PARA = 0x020C;  // code addressed by paragraph and offset
constexpr uint16_t RSM_MAGIC = 0xCF56;       // root symbol module
constexpr uint16_t LIB_MAGIC = 0xEC62;       // library file (not a module magic)

constexpr size_t MODULE_HEADER_SIZE = 30;
constexpr size_t MODULE_NAME_SIZE = 8;

// Header at the start of every module:
//   0 word magic            2 8 bytes name (NUL-padded, unterminated when 8 long)
//  10 word code size       12 word data size       14 word udata size
//  16 word symbol table offset (named table)       18 word named count
//  20 word unnamed table offset (writer's)         22 word unnamed count
//  24 word end of the tables (writer's)            26 word module size (to the next module)
//  28 word reserved, 0
// In a root symbol module 10/12/14 hold the root's code end, data span and udata size.
struct ModuleHeader {
  uint16_t magic = 0;
  char name[MODULE_NAME_SIZE] = {};
  uint16_t codeSize = 0;
  uint16_t dataSize = 0;
  uint16_t udataSize = 0;
  uint16_t symbolOffset = 0;
  uint16_t namedCount = 0;
  uint16_t unnamedOffset = 0;
  uint16_t unnamedCount = 0;
  uint16_t tablesEnd = 0;
  uint16_t moduleSize = 0;
  uint16_t reserved = 0;
};

bool isModuleMagic(uint16_t magic);  // OBJ_MAGIC, OBJ_MAGIC_PARA or RSM_MAGIC

void decodeModuleHeader(const uint8_t* bytes, ModuleHeader& header);  // 30 bytes
void encodeModuleHeader(const ModuleHeader& header, uint8_t* bytes);  // 30 bytes
// Reads 30 bytes at the file offset: Short when the seek failed or fewer than 30 bytes came
// (the header then zeroed).
enum class [[nodiscard]] HeaderRead{Ok, Short};
HeaderRead readModuleHeader(ByteSource& source, size_t offset, ModuleHeader& header);

// Symbol kinds (low four bits of the type byte).
constexpr uint8_t SYM_ABSOLUTE = 1;
constexpr uint8_t SYM_CODE = 2;
constexpr uint8_t SYM_DATA = 3;
constexpr uint8_t SYM_COMMON = 4;
constexpr uint8_t SYM_RELATIVE = 5;
constexpr uint8_t SYM_FIXED = 6;
constexpr uint8_t SYM_UNDEFINED = 7;
constexpr uint8_t SYM_WEAK = 8;
constexpr uint8_t SYM_UDATA = 9;

// Symbol flags.
constexpr uint8_t SYMF_GLOBAL = 0x08;
constexpr uint8_t SYMF_BASED = 0x10;
constexpr uint8_t SYMF_FIXED = 0x20;

constexpr size_t SYMBOL_NAME_MAX = 256;      // characters before the NUL
constexpr size_t SYMBOL_INDEX_LIMIT = 4096;  // entries a 12-bit index can reach

// One symbol table entry:
//   0 byte type   1 byte flags   2 word value
//   4 word base index, only when flags hold SYMF_BASED
//   then the name, NUL-terminated, named table only
struct SymbolEntry {
  uint8_t type = 0;
  uint8_t flags = 0;
  uint16_t value = 0;
  uint16_t baseIndex = 0;
  uint16_t nameLength = 0;
  char name[SYMBOL_NAME_MAX + 1] = {};  // NUL-terminated
};

// How a symbol reader came out.
enum class [[nodiscard]] SymbolRead{
    Ok,
    Short,        // the file ended inside the entry or name
    NameTooLong,  // a name reached its 257th character
};

// Reads a name: bytes up to and including the NUL, at most 256 before it.
// name must hold SYMBOL_NAME_MAX + 1 bytes; length gets the characters read.
SymbolRead readSymbolName(ByteSource& source, char* name, uint16_t& length);
// Reads one entry at the current position (the name only when named).
SymbolRead readSymbolEntry(ByteSource& source, SymbolEntry& entry, bool named);

// The same entry read from bytes in memory at `position`, which advances past it.
SymbolRead decodeSymbolEntry(const uint8_t* bytes, size_t size, size_t& position,
                             SymbolEntry& entry, bool named);

// One entry appended to a buffer (the base index when flagged, the name and its NUL when
// named); name is ignored (may be null) for unnamed entries.
void appendSymbolEntry(std::vector<uint8_t>& out, uint8_t type, uint8_t flags, uint16_t value,
                       const char* name, uint16_t baseIndex = 0);

// A module of an object file held in memory.
struct ModuleSpan {
  size_t offset = 0;
  size_t length = 0;  // the module size field when it lies within the file, else to the end
  ModuleHeader header;
};

// The modules of an object file, found as the linker finds them: one at offset 0, then one a
// module size further on as long as a header with a module magic stands there (a module size
// of 0 ends the file). false when the file does not begin with a module.
bool findModules(const uint8_t* bytes, size_t size, std::vector<ModuleSpan>& modules);

// The named table of a module (`bytes` holds the module from its header on): Short when the
// table runs past the bytes.
SymbolRead readNamedTable(const uint8_t* bytes, size_t length, const ModuleHeader& header,
                          std::vector<SymbolEntry>& entries);

}  // namespace objfmt
