// What the linker's tests share: the banner, byte strings, a small program and a link run
// through the built sixlink.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "objfmt/items.h"
#include "tests/link_modules.h"
#include "tests/support/cli.h"

using Bytes = std::vector<uint8_t>;

inline const std::string BANNER = "Orvek C Linker v3.2a 6-30-86\n";

inline std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

inline std::string fileOf(const CliResult& r, const std::string& name) {
  const auto it = r.files.find(name);
  return it == r.files.end() ? std::string() : it->second;
}

// lda #1 / rts as one run of three bytes, with a global code label "start".
inline TestModule smallProgram() {
  TestModule m;
  m.code = 3;
  m.items = {0x12, 0xA9, 0x01, 0x60, objfmt::ITEM_END};
  m.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "start"}};
  return m;
}

// Runs the built sixlink in a fresh directory holding `files`.
inline CliResult link(const std::vector<std::string>& args,
                      std::map<std::string, std::string> files) {
  CliOptions o;
  o.files = std::move(files);
  return runProgram("sixlink", args, o);
}

// lda #1 / rts; a data word MEMRY; 4 bytes of udata.
inline TestModule memryProgram() {
  TestModule m;
  m.code = 3;
  m.data = 2;
  m.udata = 4;
  m.items = {0x12, 0xA9, 0x01, 0x60, objfmt::ITEM_DATA, 0x11, 0x00, 0x00, objfmt::ITEM_END};
  m.named = {{objfmt::SYM_DATA, objfmt::SYMF_GLOBAL, 0, "MEMRY"}};
  return m;
}

// The .sym line of a symbol, or "" when it has none.
inline std::string symLine(const std::string& sym, const std::string& name) {
  const std::string tail = " " + name + "\r\n";
  size_t start = 0;
  while (start < sym.size()) {
    const size_t end = sym.find("\r\n", start);
    if (end == std::string::npos) break;
    const std::string line = sym.substr(start, end + 2 - start);
    if (line.size() > tail.size() &&
        line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      return line.substr(0, line.size() - tail.size());
    start = end + 2;
  }
  return "";
}

// A module of `code` bytes with the given items and one global code label, X.
inline TestModule withItems(Bytes items, uint16_t code = 2) {
  TestModule m;
  m.code = code;
  m.items = std::move(items);
  m.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "X"}};
  return m;
}
