// Names for addresses: sixlink's symbol file (one "%04X name" line a symbol, CR LF or LF), so
// that messages and the trace say "start+$12" instead of a bare address.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sixrun {

struct Symbols {
  std::vector<std::pair<uint16_t, std::string>> byAddress;  // sorted; one name a value
};

struct SymbolsResult {
  bool ok = true;
  int line = 0;  // the first line that is not "HHHH name"
};

// Reads a symbol file's text. Lines of the paragraph model ("ssss:oooo name") name their
// offset. Blank lines are passed over.
[[nodiscard]] SymbolsResult readSymbols(const std::string& text, Symbols& symbols);

// Adds names for addresses the file did not name (the file's own name for a value wins).
void addNames(Symbols& symbols, const std::vector<std::pair<uint16_t, std::string>>& names);

// The IIe firmware's documented entry points (COUT, HOME, RDKEY, ...), for messages and the
// trace of runs on the IIe.
const std::vector<std::pair<uint16_t, std::string>>& firmwareNames();

// The label of an address: "name" on it, "name+$N" up to $FF past the nearest one below, else "".
std::string labelFor(const Symbols& symbols, uint16_t address);

// "$0812" or "$0812 (start+$12)".
std::string addressWithLabel(const Symbols& symbols, uint16_t address);

}  // namespace sixrun
