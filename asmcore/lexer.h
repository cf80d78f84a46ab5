// The lexer: characters of a source line to tokens.
#pragma once

#include "asmcore/state.h"

namespace asmcore {

void resetLine(AsmState& as);
int nextToken(AsmState& as);
inline void ungetToken(AsmState& as, int token) { as.pushedToken = token; }
inline bool endsStatement(int token) { return token == TOK_EOL; }

}  // namespace asmcore
