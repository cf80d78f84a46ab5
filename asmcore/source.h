// Source lines: the 7-bit text reader of 118-character lines, and the stack of source files
// (the main file, then the inserted ones), which owns every file it opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "asmcore/limits.h"
#include "asmcore/owned_file.h"

namespace asmcore {

struct SourceFile {
  OwnedFile owned;       // the file, when the stack opened it
  FILE* file = nullptr;  // owned.get(), or a stream its caller keeps open (standard input)
  int lineNumber = 0;
  std::string name;
  bool retain = false;  // every byte read stays in the buffer, so the file can be read again
  bool binary = false;  // a NUL byte was read: this is no source text
  // Bytes read ahead from the file, filtered lazily. The buffer holds `capacity` bytes and 16
  // more, and the 16 bytes behind the last one read are zeros.
  size_t pos = 0, len = 0;
  bool eof = false;
  std::unique_ptr<uint8_t[]> buffer;
  size_t capacity = 0;
  size_t ahead = SIZE_MAX;  // where the line after the last one looked ahead at starts
};

// Reads the next line of a file into `line` (its newline at `length`, a zero behind it); false
// at the end of that file.
[[nodiscard]] bool readSourceLine(SourceFile& source, char (&line)[LINE_STORAGE], int& length);

// Whether the next line, already in the buffer, starts as one that assembles to nothing: empty,
// or a comment (';' or '*' in the first column). A first look, cheap for every line.
[[nodiscard]] inline bool quietLineNext(const SourceFile& source) {
  constexpr uint64_t STARTS = uint64_t{1} << '\n' | uint64_t{1} << ';' | uint64_t{1} << '*';
  if (source.pos >= source.len) return false;
  uint8_t c = source.buffer[source.pos];
  return c < 64 && (STARTS >> c & 1);
}

// Steps over the line quietLineNext found when it is empty, or a comment of plain characters
// whose newline is already in the buffer. False, having read nothing, for any other line. The
// caller keeps the line number.
[[nodiscard]] bool skipQuietLine(SourceFile& source);

// The name in the first column of a line some lines past the one last read, if that line is
// already in the buffer and starts with one (as read, before any filtering: a hint only). The
// caller fetches its symbol's slot into the cache early, as labels are mostly new names whose
// look-up would otherwise wait for memory.
[[nodiscard]] bool labelAhead(SourceFile& source, const char*& name, int& length);

// Where a problem was found, kept for a report made later (an undefined symbol at the end, a
// branch whose label comes after it).
struct SourcePlace {
  std::string file;  // as the file was opened
  int line = 0;
  int column = 0;    // scan position in the line, from 0
  std::string text;  // the line with its newline
};

struct SourceStack {
  // [0] is the main file, the rest are inserted ones.
  std::vector<SourceFile> files;
  int lineNumber = 0;  // of the current file
  std::vector<std::string> includeDirs;
  // Opens inserted files (empty: openRead). Lets a caller serve them from elsewhere.
  std::function<FILE*(const std::string& name)> openFile;

  // A file the stack owns from now on, or one its caller keeps open (standard input).
  void push(OwnedFile file, const std::string& name);
  void pushBorrowed(FILE* file, const std::string& name);
  // Closes the innermost inserted file, going back to the line number of the file around it.
  void popInserted();
  // Closes inserted files down to the main file, restoring its line number.
  void closeInserted();
  // Opens an inserted file by the search rules (the name becomes the path found); null when not
  // found.
  OwnedFile openInserted(std::string& name, bool currentFirst) const;
  // Rewinds the main file for another pass (false when it cannot be rewound: standard input or
  // a pipe whose text was not kept).
  [[nodiscard]] bool rewind();
};

}  // namespace asmcore
