/*
 * Converts module headers and symbol entries between little-endian bytes and structs, and finds
 * the modules and named tables in a file held in memory. Symbol parsing is written once, against
 * ByteSource, so the in-memory decoders wrap their bytes in one and share the path used for open
 * files. findModules supplies the offset, length and header of a module, which readNamedTable
 * needs to locate its entries. The functions keep no state between calls beyond the position of
 * the source or the caller's variable.
 */
#include "objfmt/module.h"

#include <cstring>

#include "platform/bytes.h"

namespace objfmt {

// LIB_MAGIC is not accepted, so findModules returns false for a library file.
bool isModuleMagic(uint16_t magic) {
  return magic == OBJ_MAGIC || magic == OBJ_MAGIC_PARA || magic == RSM_MAGIC;
}

// Layout: see ModuleHeader in module.h (30 bytes, words little-endian).
void decodeModuleHeader(const uint8_t* bytes, ModuleHeader& header) {
  header.magic = platform::readWord(bytes);
  std::memcpy(header.name, bytes + 2, MODULE_NAME_SIZE);
  header.codeSize = platform::readWord(bytes + 10);
  header.dataSize = platform::readWord(bytes + 12);
  header.udataSize = platform::readWord(bytes + 14);
  header.symbolOffset = platform::readWord(bytes + 16);
  header.namedCount = platform::readWord(bytes + 18);
  header.unnamedOffset = platform::readWord(bytes + 20);
  header.unnamedCount = platform::readWord(bytes + 22);
  header.tablesEnd = platform::readWord(bytes + 24);
  header.moduleSize = platform::readWord(bytes + 26);
  header.reserved = platform::readWord(bytes + 28);
}

void encodeModuleHeader(const ModuleHeader& header, uint8_t* bytes) {
  platform::writeWord(bytes, header.magic);
  std::memcpy(bytes + 2, header.name, MODULE_NAME_SIZE);
  platform::writeWord(bytes + 10, header.codeSize);
  platform::writeWord(bytes + 12, header.dataSize);
  platform::writeWord(bytes + 14, header.udataSize);
  platform::writeWord(bytes + 16, header.symbolOffset);
  platform::writeWord(bytes + 18, header.namedCount);
  platform::writeWord(bytes + 20, header.unnamedOffset);
  platform::writeWord(bytes + 22, header.unnamedCount);
  platform::writeWord(bytes + 24, header.tablesEnd);
  platform::writeWord(bytes + 26, header.moduleSize);
  platform::writeWord(bytes + 28, header.reserved);
}

HeaderRead readModuleHeader(ByteSource& source, size_t offset, ModuleHeader& header) {
  header = ModuleHeader{};
  uint8_t bytes[MODULE_HEADER_SIZE];
  if (!source.seek(offset)) return HeaderRead::Short;
  // Decoding waits for all 30 bytes, so a partial read never leaves a half-filled header.
  if (source.read(bytes, MODULE_HEADER_SIZE) != MODULE_HEADER_SIZE) return HeaderRead::Short;
  decodeModuleHeader(bytes, header);
  return HeaderRead::Ok;
}

// Name: up to 256 characters, then a NUL byte.
SymbolRead readSymbolName(ByteSource& source, char* name, uint16_t& length) {
  length = 0;
  for (;;) {
    const int c = source.get();
    if (c < 0) {
      name[length] = 0;
      return SymbolRead::Short;
    }
    if (c == 0) break;
    // The test comes after the NUL check, so a 256-character name still passes and only a 257th
    // character fails. The terminator then lands at name[256], the last byte of the buffer.
    if (length == SYMBOL_NAME_MAX) {
      name[length] = 0;
      return SymbolRead::NameTooLong;
    }
    name[length++] = static_cast<char>(c);
  }
  name[length] = 0;
  return SymbolRead::Ok;
}

// Entry: type, flags, value word, [base index word when SYMF_BASED], [name when named].
SymbolRead readSymbolEntry(ByteSource& source, SymbolEntry& entry, bool named) {
  uint8_t bytes[4];
  // Cleared first because a reused entry would otherwise keep the old name or base index when this
  // one has neither.
  entry.nameLength = 0;
  entry.name[0] = 0;
  entry.baseIndex = 0;
  if (source.read(bytes, 4) != 4) return SymbolRead::Short;
  entry.type = bytes[0];
  entry.flags = bytes[1];
  entry.value = platform::readWord(bytes + 2);
  if (entry.flags & SYMF_BASED) {
    if (source.read(bytes, 2) != 2) return SymbolRead::Short;
    entry.baseIndex = platform::readWord(bytes);
  }
  if (!named) return SymbolRead::Ok;
  return readSymbolName(source, entry.name, entry.nameLength);
}

SymbolRead decodeSymbolEntry(const uint8_t* bytes, size_t size, size_t& position,
                             SymbolEntry& entry, bool named) {
  ByteSource source = ByteSource::ofBytes(bytes, size);
  if (!source.seek(position)) return SymbolRead::Short;
  const SymbolRead rc = readSymbolEntry(source, entry, named);
  // On failure the caller's position stays at the start of the entry, though the entry itself may
  // be partly filled.
  if (rc == SymbolRead::Ok) position = source.position;
  return rc;
}

void appendSymbolEntry(std::vector<uint8_t>& out, uint8_t type, uint8_t flags, uint16_t value,
                       const char* name, uint16_t baseIndex) {
  out.push_back(type);
  out.push_back(flags);
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
  // The flag alone decides whether the base index is written, as readSymbolEntry relies on the
  // same flag to expect it.
  if (flags & SYMF_BASED) {
    out.push_back(static_cast<uint8_t>(baseIndex));
    out.push_back(static_cast<uint8_t>(baseIndex >> 8));
  }
  if (name) {
    for (const char* p = name; *p; ++p) out.push_back(static_cast<uint8_t>(*p));
    out.push_back(0);
  }
}

bool findModules(const uint8_t* bytes, size_t size, std::vector<ModuleSpan>& modules) {
  modules.clear();
  size_t offset = 0;
  while (size - offset >= MODULE_HEADER_SIZE && isModuleMagic(platform::readWord(bytes + offset))) {
    ModuleSpan m;
    m.offset = offset;
    decodeModuleHeader(bytes + offset, m.header);
    const size_t room = size - offset;
    const size_t step = m.header.moduleSize;
    // With 100 bytes and a first module size of 40, the length is 40 and the next header is looked
    // for at 40. A size there of 0 or 90 gives that module the remaining 60 bytes.
    m.length = step >= MODULE_HEADER_SIZE && step <= room ? step : room;
    modules.push_back(m);
    // Going on only when step is below room keeps offset under size, so the unsigned size - offset
    // cannot wrap, and a step of 0 cannot loop forever.
    if (step == 0 || step >= room) break;
    offset += step;
  }
  return !modules.empty();
}

SymbolRead readNamedTable(const uint8_t* bytes, size_t length, const ModuleHeader& header,
                          std::vector<SymbolEntry>& entries) {
  entries.assign(header.namedCount, SymbolEntry{});
  size_t position = header.symbolOffset;
  // Entries vary in length, so each one's start is known only after the one before is decoded. On
  // failure the vector keeps its full count, with the entries not reached left at their defaults.
  for (SymbolEntry& e : entries) {
    const SymbolRead rc = decodeSymbolEntry(bytes, length, position, e, true);
    if (rc != SymbolRead::Ok) return rc;
  }
  return SymbolRead::Ok;
}

}  // namespace objfmt
