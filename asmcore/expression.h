// Expressions: terms joined by + - * / from left to right with no precedence, folded where
// both sides are constants, and encoded as the object module's prefix value expression.
#pragma once

#include "asmcore/state.h"

namespace asmcore {

// Parses, folds and encodes an expression; returns the token that ended it (TOK_EOL, ')' or
// ','), or TOK_ERROR.
int parseExpression(AsmState& as);
inline bool exprIsAbsolute(const AsmState& as) { return as.expr.isAbsolute(); }
inline uint16_t exprValue(const AsmState& as) { return as.expr.value(); }
inline bool exprIsZeroPage(const AsmState& as) {
  return exprIsAbsolute(as) && exprValue(as) < 0x100;
}
// The expression last parsed as a symbol plus a constant (sums and differences of constants and
// one symbol counted once): false for any other form, absolute ones included.
[[nodiscard]] bool exprSymbolPlusConstant(const AsmState& as, AsmSymbol** symbol, uint16_t* offset);
// The expression last parsed as '*' plus or minus constants: its offset in the current segment,
// which a distance within that segment needs no link for.
[[nodiscard]] bool exprLineLocation(const AsmState& as, uint16_t* offset);
// The expression last parsed is not written to the module after all (a branch whose distance
// is known): the segment start it numbered leaves the unnamed table again.
inline void forgetLineLocation(AsmState& as) { as.symbols.forgetStartNumbered(); }

}  // namespace asmcore
