// One reader for a file wanted whole: a regular file, found as openRead finds it, or a pipe, FIFO
// or /dev/stdin read once to its end. The caller gives the most bytes it takes; the result says
// why a file was not read, and the program chooses the words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class WholeRead { Read, CannotOpen, TooLarge, ReadFailed };

struct WholeReadResult {
  WholeRead outcome = WholeRead::Read;
  int error = 0;           // CannotOpen, ReadFailed: the errno value
  bool sizeKnown = false;  // TooLarge: a regular file's length, known before anything was read;
  uint64_t size = 0;       // else a stream that went past the limit
};

// Reads all of `name` into `bytes` when it holds at most `limit` bytes. A regular file's length
// is checked before anything is read; a stream is read until it passes the limit.
[[nodiscard]] WholeReadResult readWholeFile(const std::string& name, size_t limit,
                                            std::vector<uint8_t>& bytes);

// Reads the first `limit` bytes of `name` (all of it when shorter) into `bytes` and stops there:
// for a reader that needs only the start of a file and takes whatever follows it as it is. Opened
// as readWholeFile opens it; a stream is read no further than the limit. Never TooLarge.
[[nodiscard]] WholeReadResult readFileStart(const std::string& name, size_t limit,
                                            std::vector<uint8_t>& bytes);

}  // namespace platform
