// Library files: a dictionary of symbol names and block numbers, then the member modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace objfmt {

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

enum class [[nodiscard]] DictionaryStep{
    Entry,         // entry read, position advanced
    End,           // terminating block number read
    Unterminated,  // the dictionary runs past the bytes given
    NameTooLong,   // a name reached its 257th character
};

// Walks the dictionary: start with position = LIB_DICTIONARY_START and call until it returns
// End or a failure. bytes/length are the dictionary bytes read (at most 2048).
DictionaryStep nextLibraryEntry(const uint8_t* bytes, size_t length, size_t& position,
                                LibraryEntry& entry);

// A member to build a library from: a complete module and the names its dictionary entries
// carry, in the order the dictionary is to hold them.
struct LibraryMember {
  std::vector<uint8_t> module;
  std::vector<std::string> names;
};

enum class [[nodiscard]] LayoutResult{
    Built,
    DictionaryFull,  // the entries and the end word pass 2048 bytes
    TooLarge,        // a member would begin at block 0xFFFF or beyond
};

struct LibraryLayout {
  std::vector<uint8_t> bytes;  // the library file (empty on failure)
  size_t symbols = 0;          // dictionary entries asked for
  size_t symbolsThatFit = 0;   // how many of them, in order, fit with the end word
  size_t dictionaryBytes = 0;  // what the whole dictionary needs, end word included
};

// Lays out a library file: the dictionary, zero-filled to 2048 bytes, then each member at the
// next block boundary (the last member padded with zeros to a whole block).
LayoutResult layoutLibrary(const std::vector<LibraryMember>& members, LibraryLayout& layout);
// The same, for callers that need only the bytes: an empty vector on failure.
std::vector<uint8_t> buildLibrary(const std::vector<LibraryMember>& members);

// A member found in a library file: its block, the names of its entries in dictionary order,
// and where its module lies in the file.
struct LibraryMemberView {
  uint16_t block = 0;
  std::vector<std::string> names;
  size_t offset = 0;  // block x 128
  size_t length = 0;  // the module size field when the member has room for it, else up to the
                      // next member (or the end of the file)
};

enum class [[nodiscard]] LibraryRead{
    Read,
    NotALibrary,   // shorter than 4 bytes or no LIB_MAGIC
    BadMember,     // a block past the end, or no module header there
    Unterminated,  // the dictionary runs past its 2048 bytes or the file
    NameTooLong,   // a dictionary name reached its 257th character
};

// How many bytes from the start of a library file readLibrary can look at, worked out from the
// dictionary alone (`dictionary`, the first min(2048, file length) bytes): up to the start of
// the last member its entries name plus the most a module's 16-bit size can reach past it. So a
// library is read whole only as far as it can hold anything: the bytes a huge file has past
// that are no member's. The dictionary alone when it is none or ends in an error.
size_t libraryExtent(const uint8_t* dictionary, size_t length);
constexpr size_t LIB_MEMBER_REACH = 0x10000;
// The most libraryExtent gives for any dictionary of 2048 bytes: a member at block 0xFFFE.
constexpr size_t LIB_LARGEST_EXTENT = 0xFFFE * LIB_BLOCK_SIZE + LIB_MEMBER_REACH;

// Splits a library file into its members, in the order their first entries stand in the
// dictionary; entries of one block belong to one member wherever they stand.
LibraryRead readLibrary(const uint8_t* bytes, size_t size, std::vector<LibraryMemberView>& members);

}  // namespace objfmt
