#include "objfmt/library.h"

#include <algorithm>

#include "objfmt/module.h"
#include "platform/bytes.h"

namespace objfmt {

namespace {

void appendWord(std::vector<uint8_t>& out, uint16_t v) {
  const size_t at = out.size();
  out.resize(at + 2);
  platform::writeWord(out.data() + at, v);
}

}  // namespace

DictionaryStep nextLibraryEntry(const uint8_t* bytes, size_t length, size_t& position,
                                LibraryEntry& entry) {
  if (position + 2 > length) return DictionaryStep::Unterminated;
  entry.block = platform::readWord(bytes + position);
  if (entry.block == 0 || entry.block == 0xFFFF) {
    position += 2;
    return DictionaryStep::End;
  }
  size_t p = position + 2;
  const size_t nameStart = p;
  while (p < length && bytes[p] != 0) {
    if (p - nameStart == SYMBOL_NAME_MAX) return DictionaryStep::NameTooLong;
    ++p;
  }
  if (p >= length) return DictionaryStep::Unterminated;
  entry.name = reinterpret_cast<const char*>(bytes + nameStart);
  entry.nameLength = static_cast<uint16_t>(p - nameStart);
  position = p + 1;
  return DictionaryStep::Entry;
}

// Library file: dictionary (magic, a zero word, entries of block word + NUL-terminated name, a
// zero end word) zero-filled to 2048 bytes; member k at block 16 + the blocks before it.
LayoutResult layoutLibrary(const std::vector<LibraryMember>& members, LibraryLayout& layout) {
  layout = LibraryLayout{};
  std::vector<uint8_t> dictionary = {static_cast<uint8_t>(LIB_MAGIC & 0xFF),
                                     static_cast<uint8_t>(LIB_MAGIC >> 8), 0, 0};
  std::vector<uint8_t> body;
  bool tooLarge = false;
  for (const LibraryMember& m : members) {
    const size_t block = LIB_DICTIONARY_SIZE / LIB_BLOCK_SIZE + body.size() / LIB_BLOCK_SIZE;
    if (block > 0xFFFE) tooLarge = true;
    for (const std::string& name : m.names) {
      appendWord(dictionary, static_cast<uint16_t>(block));
      dictionary.insert(dictionary.end(), name.begin(), name.end());
      dictionary.push_back(0);
      ++layout.symbols;
      if (dictionary.size() + 2 <= LIB_DICTIONARY_SIZE) layout.symbolsThatFit = layout.symbols;
    }
    if (!tooLarge) {
      body.insert(body.end(), m.module.begin(), m.module.end());
      body.resize((body.size() + LIB_BLOCK_SIZE - 1) / LIB_BLOCK_SIZE * LIB_BLOCK_SIZE, 0);
    }
  }
  appendWord(dictionary, 0);
  layout.dictionaryBytes = dictionary.size();
  if (dictionary.size() > LIB_DICTIONARY_SIZE) return LayoutResult::DictionaryFull;
  if (tooLarge) return LayoutResult::TooLarge;
  dictionary.resize(LIB_DICTIONARY_SIZE, 0);
  dictionary.insert(dictionary.end(), body.begin(), body.end());
  layout.bytes = std::move(dictionary);
  return LayoutResult::Built;
}

std::vector<uint8_t> buildLibrary(const std::vector<LibraryMember>& members) {
  LibraryLayout layout;
  return layoutLibrary(members, layout) == LayoutResult::Built ? layout.bytes
                                                               : std::vector<uint8_t>{};
}

size_t libraryExtent(const uint8_t* dictionary, size_t length) {
  if (length < LIB_DICTIONARY_START || platform::readWord(dictionary) != LIB_MAGIC) return length;
  size_t position = LIB_DICTIONARY_START, extent = length;
  LibraryEntry e;
  // An entry read before a failing one still counts: readLibrary looks at its member first.
  while (nextLibraryEntry(dictionary, length, position, e) == DictionaryStep::Entry)
    extent = std::max(extent, static_cast<size_t>(e.block) * LIB_BLOCK_SIZE + LIB_MEMBER_REACH);
  return extent;
}

LibraryRead readLibrary(const uint8_t* bytes, size_t size,
                        std::vector<LibraryMemberView>& members) {
  members.clear();
  if (size < LIB_DICTIONARY_START || platform::readWord(bytes) != LIB_MAGIC)
    return LibraryRead::NotALibrary;
  const size_t length = size < LIB_DICTIONARY_SIZE ? size : LIB_DICTIONARY_SIZE;
  size_t position = LIB_DICTIONARY_START;
  for (;;) {
    LibraryEntry e;
    const DictionaryStep step = nextLibraryEntry(bytes, length, position, e);
    if (step == DictionaryStep::End) break;
    if (step == DictionaryStep::NameTooLong) return LibraryRead::NameTooLong;
    if (step != DictionaryStep::Entry) return LibraryRead::Unterminated;
    LibraryMemberView* member = nullptr;
    for (LibraryMemberView& m : members)
      if (m.block == e.block) member = &m;
    if (!member) {
      members.emplace_back();
      member = &members.back();
      member->block = e.block;
      member->offset = static_cast<size_t>(e.block) * LIB_BLOCK_SIZE;
      if (member->offset > size || size - member->offset < MODULE_HEADER_SIZE ||
          !isModuleMagic(platform::readWord(bytes + member->offset)))
        return LibraryRead::BadMember;
    }
    member->names.emplace_back(e.name, e.nameLength);
  }
  for (LibraryMemberView& m : members) {
    size_t room = size - m.offset;
    for (const LibraryMemberView& other : members)
      if (other.offset > m.offset && other.offset - m.offset < room) room = other.offset - m.offset;
    ModuleHeader h;
    decodeModuleHeader(bytes + m.offset, h);
    m.length = h.moduleSize >= MODULE_HEADER_SIZE && h.moduleSize <= room ? h.moduleSize : room;
  }
  return LibraryRead::Read;
}

}  // namespace objfmt
