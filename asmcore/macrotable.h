// The macros a run defined, the expansions and conditional blocks open in the pass, and the
// decisions of the first pass's if lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "asmcore/source.h"

namespace asmcore {

constexpr int MACRO_PARAMS_MAX = 9;
constexpr int MACRO_DEPTH_MAX = 32;  // expansions open at once (a macro calling itself stops here)
// Lines all expansions of a pass may give: a macro that calls itself twice would otherwise make
// 2^32 of them.
constexpr uint32_t EXPANDED_LINES_MAX = 1u << 20;

struct MacroDef {
  std::string name;                 // lower case: called in any case, as mnemonics are
  std::vector<std::string> params;  // named parameters, \NAME in the body (also \1 to \9)
  std::vector<std::string> body;    // the lines as written, each with its newline
  SourcePlace place;                // the macro line
  int pass = 0;                     // the pass that defined it
};

struct Expansion {
  const MacroDef* macro;
  size_t next = 0;  // body line to read next
  std::vector<std::string> args;
  unsigned serial;   // \@: unique to this expansion within the pass
  size_t fileDepth;  // inserted files open at the call
};

struct Conditional {
  bool taking;        // lines are assembled
  bool parentTaking;  // the enclosing lines are
  bool done;          // a branch of this if was taken
  bool elseSeen;
  SourcePlace place;  // the if line
};

struct MacroState {
  std::vector<std::unique_ptr<MacroDef>> defs;
  std::unordered_map<std::string, MacroDef*> byName;
  MacroDef* defining = nullptr;  // lines are kept for this macro until its endm
  std::vector<Expansion> expansions;
  unsigned serial = 0;
  uint32_t expandedLines = 0;
  std::vector<Conditional> conditionals;
  // Each if's decision in the first pass, taken again by later passes so that they assemble the
  // same lines (a symbol defined further on is known to a second pass only).
  std::vector<bool> decisions;
  size_t decisionsUsed = 0;

  // A macro by its lower-case name, or null.
  MacroDef* find(const char* lower, int length) const {
    if (byName.empty()) return nullptr;
    auto it = byName.find(std::string(lower, static_cast<size_t>(length)));
    return it == byName.end() ? nullptr : it->second;
  }
};

}  // namespace asmcore
