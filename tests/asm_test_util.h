// Shared helpers of the assembler tests: run sixasm on a source and pick its module apart.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/cli.h"

inline uint16_t word16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                               (static_cast<uint8_t>(s[at + 1]) << 8));
}

inline std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// Assembles SOURCE as P.a with extra arguments (the source name comes last).
inline CliResult assemble(const std::string& source, std::vector<std::string> args = {},
                          CliOptions options = {}) {
  options.files["P.a"] = source;
  args.push_back("P.a");
  return runProgram("sixasm", args, options);
}

// The loader items of a module: from offset 30 up to the named table.
inline std::string moduleItems(const std::string& module) {
  if (module.size() < 30) return "<short>";
  uint16_t tables = word16(module, 16);
  if (tables < 30 || tables > module.size()) return "<bad offset>";
  return module.substr(30, tables - 30);
}

// The bytes of both symbol tables.
inline std::string moduleTables(const std::string& module) {
  if (module.size() < 30) return "<short>";
  uint16_t from = word16(module, 16), to = word16(module, 24);
  if (from > to || to > module.size()) return "<bad offset>";
  return module.substr(from, to - from);
}

inline std::string hex(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Assembles SOURCE as P.asm with sixpca, extra arguments first.
inline CliResult assemblePca(const std::string& source, std::vector<std::string> args = {},
                             CliOptions options = {}) {
  options.files["P.asm"] = source;
  args.push_back("P.asm");
  return runProgram("sixpca", args, options);
}

// The loader items of a module holding only literal bytes, given as one byte string: runs of at
// most 16 bytes, then the end item.
inline std::string literalItems(const std::string& code) {
  std::string items;
  for (size_t i = 0; i < code.size(); i += 16) {
    size_t n = code.size() - i < 16 ? code.size() - i : 16;
    items.push_back(static_cast<char>(0x10 + n - 1));
    items += code.substr(i, n);
  }
  items.push_back('\0');
  return items;
}
