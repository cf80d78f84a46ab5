// Reports: line errors and warnings in the classic or the gnu layout, errors of the whole run,
// and the fatal stop.
#pragma once

#include "asmcore/source.h"
#include "asmcore/state.h"

namespace asmcore {

// Whether the run goes on after a step. Stop: a fatal error has printed its message and set
// as.pass.fatalStop; every caller returns at once up to runAssembler, which turns it into exit
// status 1, and the owners of the run's outputs remove them as the state goes.
enum class [[nodiscard]] Flow{Go, Stop};

void reportError(AsmState& as, const char* message);
// A warning on the error stream (both layouts); it never changes the module.
void reportWarning(AsmState& as, const char* message);
// The current line's place, for a report made later.
SourcePlace currentPlace(const AsmState& as);
// A line error at a kept place: counted as reportError counts.
void reportErrorAt(AsmState& as, const SourcePlace& place, const char* message);
// A problem of the whole run (no line of its own): in the classic layout MESSAGE on the console
// as it always was, in the gnu layout "FILE: error: MESSAGE" on the error stream.
void reportRunError(AsmState& as, const char* message);
// Prints the fatal message and stops the run; always Flow::Stop.
[[gnu::format(printf, 2, 3)]] Flow fatalError(AsmState& as, const char* format, ...);
// Symbol storage is used up: says so and stops the run (the line loop ends after the line).
void symbolStorageExhausted(AsmState& as);
[[gnu::format(printf, 2, 3)]] void asmPrint(AsmState& as, const char* format, ...);

// The symbol of a name (see SymbolTable::lookup); null when storage is used up, and the run
// stops.
inline AsmSymbol* symbolOf(AsmState& as, const char* name, int length) {
  AsmSymbol* s = as.symbols.lookup(name, length);
  if (!s) [[unlikely]] {
    symbolStorageExhausted(as);
    return nullptr;
  }
  as.token.symbol = s;
  return s;
}

}  // namespace asmcore
