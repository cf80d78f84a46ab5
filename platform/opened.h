// Input files opened at the cost of one open, one fstat and one read: the name is opened as it
// is given, and only when that fails is it looked up as findFile looks it up. Each file opened
// this way carries its device and inode as they were at open, so that a program can check an
// output against every input with one stat of the output and a set lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// A file's identity: its device and inode.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

struct FileIdHash {
  size_t operator()(const FileId& id) const {
    return static_cast<size_t>(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
  }
};

struct OpenedFile {
  std::string path;            // the path opened
  FileId id;                   // as fstat gave it at open
  uint64_t size = 0;           // the length fstat gave
  std::vector<uint8_t> bytes;  // the whole file, when it was read whole
  FILE* file = nullptr;        // else the file, open for reading at offset 0
};

enum class OpenOutcome { Read, LeftOpen, Failed };

// Opens a regular file for reading. One of at most `wholeLimit` bytes is read whole into
// `bytes` and closed (Read); a larger one is left open as `file` (LeftOpen), for the caller to
// read as a stream and close. Failed when no regular file of the name is found or it cannot be
// opened or read.
[[nodiscard]] OpenOutcome openInput(const std::string& name, size_t wholeLimit, OpenedFile& out);

// The identity of the file that `name`, taken exactly as built (through a symbolic link to its
// target), names; false when there is no such regular file.
[[nodiscard]] bool fileIdOf(const std::string& name, FileId& id);

// The identity of an open file.
[[nodiscard]] bool fileIdOf(FILE* f, FileId& id);

}  // namespace platform
