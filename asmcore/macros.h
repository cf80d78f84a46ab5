// Macros, conditional assembly and binary includes.
#pragma once

#include <string>

#include "asmcore/state.h"

namespace asmcore {

// The new directives and macro calls; false fails the statement.
[[nodiscard]] bool assembleMacroDirective(AsmState& as, int cls);

// What becomes of a line read while a macro is being defined or lines are skipped.
enum class HeldLine {
  Assembled,  // the line is assembled
  Kept,       // kept in a macro's body, or an else or endif shown: listed without bytes
  Skipped,    // not listed
};
[[nodiscard]] HeldLine interceptLine(AsmState& as);
// The next line of the innermost expansion into the scan's line; false when there is none to read
// now.
[[nodiscard]] bool nextExpansionLine(AsmState& as);
// At the end of a pass: a macro without endm, an if without endif, reported at their lines.
void closeOpenBlocks(AsmState& as);
// What the pass starts from.
void resetMacroPass(AsmState& as);
// Records a file the module was made from (for -MD).
void noteDependency(AsmState& as, const std::string& name);

}  // namespace asmcore
