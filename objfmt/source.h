// Where the readers of modules and libraries take their bytes from: a file held in memory, or
// (for files too large to hold) the open file itself, read as a stream either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace objfmt {

struct ByteSource {
  const uint8_t* data = nullptr;  // the bytes, when held in memory
  size_t size = 0;
  size_t position = 0;
  FILE* file = nullptr;  // else the file

  static ByteSource ofBytes(const uint8_t* bytes, size_t length) {
    ByteSource s;
    s.data = bytes;
    s.size = length;
    return s;
  }
  static ByteSource ofFile(FILE* f) {
    ByteSource s;
    s.file = f;
    return s;
  }

  // The next byte, or -1 at the end.
  int get() {
    if (!file) return position < size ? data[position++] : -1;
    const int c = std::getc(file);
    return c == EOF ? -1 : c;
  }
  // Moves to a byte offset; in memory, as with a stream over a buffer, not past the end.
  bool seek(size_t offset) {
    if (file) return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
    if (offset > size) return false;
    position = offset;
    return true;
  }
  // Reads up to n bytes; returns how many came.
  size_t read(uint8_t* out, size_t n) {
    if (file) return std::fread(out, 1, n, file);
    const size_t left = size - position, count = n < left ? n : left;
    for (size_t i = 0; i < count; ++i) out[i] = data[position + i];
    position += count;
    return count;
  }
};

}  // namespace objfmt
