#include "objfmt/library.h"

#include "objfmt/module.h"
#include "platform/bytes.h"

int nextLibraryEntry(const uint8_t* bytes, size_t length, size_t& position, LibraryEntry& entry) {
  if (position + 2 > length) return LIB_UNTERMINATED;
  entry.block = readWord(bytes + position);
  if (entry.block == 0 || entry.block == 0xFFFF) {
    position += 2;
    return LIB_END;
  }
  size_t p = position + 2;
  const size_t nameStart = p;
  while (p < length && bytes[p] != 0) {
    if (p - nameStart == SYMBOL_NAME_MAX) return LIB_NAME_TOO_LONG;
    ++p;
  }
  if (p >= length) return LIB_UNTERMINATED;
  entry.name = reinterpret_cast<const char*>(bytes + nameStart);
  entry.nameLength = static_cast<uint16_t>(p - nameStart);
  position = p + 1;
  return LIB_ENTRY;
}

std::vector<uint8_t> buildLibrary(const std::vector<LibraryMember>& members) {
  std::vector<uint8_t> dictionary = {static_cast<uint8_t>(LIB_MAGIC & 0xFF),
                                     static_cast<uint8_t>(LIB_MAGIC >> 8), 0, 0};
  std::vector<uint8_t> body;
  size_t block = LIB_DICTIONARY_SIZE / LIB_BLOCK_SIZE;
  for (const LibraryMember& m : members) {
    for (const std::string& name : m.names) {
      dictionary.push_back(static_cast<uint8_t>(block));
      dictionary.push_back(static_cast<uint8_t>(block >> 8));
      dictionary.insert(dictionary.end(), name.begin(), name.end());
      dictionary.push_back(0);
    }
    body.insert(body.end(), m.module.begin(), m.module.end());
    body.resize((body.size() + LIB_BLOCK_SIZE - 1) / LIB_BLOCK_SIZE * LIB_BLOCK_SIZE, 0);
    block = LIB_DICTIONARY_SIZE / LIB_BLOCK_SIZE + body.size() / LIB_BLOCK_SIZE;
    if (block > 0xFFFE) return {};
  }
  dictionary.push_back(0);
  dictionary.push_back(0);
  if (dictionary.size() > LIB_DICTIONARY_SIZE) return {};
  dictionary.resize(LIB_DICTIONARY_SIZE, 0);
  dictionary.insert(dictionary.end(), body.begin(), body.end());
  return dictionary;
}
