// Library files: a dictionary of symbol names and block numbers, then the member modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t LIB_DICTIONARY_SIZE = 2048;  // the whole dictionary lies in these bytes
constexpr size_t LIB_BLOCK_SIZE = 128;        // a member starts at block x 128
constexpr size_t LIB_DICTIONARY_START = 4;

// Library file:
//   0 word LIB_MAGIC   2 word (unused, written 0)
//   4 entries: word block number, NUL-terminated symbol name ...
//     ending with a block number of 0 or 0xFFFF, all within the first 2048 bytes
//   block x 128: a member module with its own header
struct LibraryEntry {
  uint16_t block = 0;
  const char* name = nullptr;  // points into the dictionary bytes
  uint16_t nameLength = 0;
};

constexpr int LIB_ENTRY = 1;          // entry read, position advanced
constexpr int LIB_END = 0;            // terminating block number read
constexpr int LIB_UNTERMINATED = -1;  // the dictionary runs past the bytes given
constexpr int LIB_NAME_TOO_LONG = -2;  // a name reached its 257th character

// Walks the dictionary: start with position = LIB_DICTIONARY_START and call until it returns
// LIB_END or a failure. bytes/length are the dictionary bytes read (at most 2048).
int nextLibraryEntry(const uint8_t* bytes, size_t length, size_t& position, LibraryEntry& entry);

// Builds a library file from member modules (each a complete module) and, per member, the
// names its dictionary entries carry. Members are placed at block boundaries after the
// dictionary. Returns an empty vector when the dictionary does not fit in 2048 bytes.
struct LibraryMember {
  std::vector<uint8_t> module;
  std::vector<std::string> names;
};
std::vector<uint8_t> buildLibrary(const std::vector<LibraryMember>& members);
