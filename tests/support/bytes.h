// Little-endian fields written into test fixtures, independently of the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline void putWordAt(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void putDwordAt(std::string& s, size_t at, uint32_t v) {
  putWordAt(s, at, v & 0xFFFF);
  putWordAt(s, at + 2, v >> 16);
}
