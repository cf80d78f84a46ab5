// Statements: the label field and the directives both assemblers share.
#pragma once

#include "asmcore/state.h"

namespace asmcore {

[[nodiscard]] bool assembleStatement(AsmState& as);
// Shared directives, callable from a machine's own classes; false fails the statement.
[[nodiscard]] bool assembleDirective(AsmState& as, int cls);
[[nodiscard]] bool directiveSegment(AsmState& as, bool data);
[[nodiscard]] bool directiveEnd(AsmState& as);
[[nodiscard]] bool directiveRmb(AsmState& as);
[[nodiscard]] bool directiveBytes(AsmState& as, bool words, bool allowSelect);
[[nodiscard]] bool directiveInstxt(AsmState& as);

}  // namespace asmcore
