/*
 * Keeps a table of address names, sorted with one name an address, and looks addresses up in it.
 * Both ways of filling the table end in the same sort and removal of duplicates, which the binary
 * search in labelFor relies on. Messages and traces get their text from the lookups.
 */
#include "sixrun/symbols.h"

#include <algorithm>
#include <cstdio>

#include "machine/firmware.h"

namespace sixrun {

namespace {

// Takes one to four hex digits in either case and returns -1 for anything else. The limit of four
// keeps the value within $FFFF, so the caller's cast to 16 bits loses nothing.
int hexValue(const std::string& s) {
  if (s.empty() || s.size() > 4) return -1;
  int v = 0;
  for (char c : s) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Sorted by address; of several names for one value the first is kept, passing over the
// linker's own names (_Corg_, _Dend_, ...) when the program gave the address one.
void sortNames(Symbols& symbols) {
  const auto internal = [](const std::string& name) { return !name.empty() && name[0] == '_'; };
  // Within one address, names starting with an underscore sort last. The sort is stable, so
  // otherwise the name added first stays in front, and that is the one the removal below keeps.
  std::stable_sort(
      symbols.byAddress.begin(), symbols.byAddress.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : !internal(a.second) && internal(b.second);
      });
  symbols.byAddress.erase(
      std::unique(symbols.byAddress.begin(), symbols.byAddress.end(),
                  [](const auto& a, const auto& b) { return a.first == b.first; }),
      symbols.byAddress.end());
}

}  // namespace

// On a malformed line this returns at once, leaving the names read so far in the table unsorted,
// so the table is fit for lookups only after a success.
SymbolsResult readSymbols(const std::string& text, Symbols& symbols) {
  symbols.byAddress.clear();
  size_t start = 0;
  for (int line = 1; start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts; `start` then moves past the end and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    std::string s = text.substr(start, end - start);
    start = end + 1;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    // The loop header counts blank lines too, so a reported line number matches the file.
    if (s.find_first_not_of(" \t") == std::string::npos) continue;
    const size_t blank = s.find(' ');
    if (blank == std::string::npos || blank + 1 >= s.size()) return {false, line};
    std::string number = s.substr(0, blank);
    // Only the part after the colon is kept: 0000:0812 becomes 0812.
    if (const size_t colon = number.find(':'); colon != std::string::npos)
      number = number.substr(colon + 1);
    const int value = hexValue(number);
    const std::string name = s.substr(blank + 1);
    if (value < 0 || name.find_first_of(" \t") != std::string::npos) return {false, line};
    symbols.byAddress.emplace_back(static_cast<uint16_t>(value), name);
  }
  sortNames(symbols);
  return {};
}

// The new names go behind the existing ones, so the stable sort prefers a name already there. The
// exception is an existing name with a leading underscore, which gives way to an added one without
// it.
void addNames(Symbols& symbols, const std::vector<std::pair<uint16_t, std::string>>& names) {
  symbols.byAddress.insert(symbols.byAddress.end(), names.begin(), names.end());
  sortNames(symbols);
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<std::pair<uint16_t, std::string>>& firmwareNames() {
  using namespace machine::entry;
  // clang-format off
  static const std::vector<std::pair<uint16_t, std::string>> names = {
      {PLOT, "PLOT"},       {HLINE, "HLINE"},     {VLINE, "VLINE"},       {CLRSCR, "CLRSCR"},
      {CLRTOP, "CLRTOP"},   {GBASCALC, "GBASCALC"}, {NXTCOL, "NXTCOL"},   {SETCOL, "SETCOL"},
      {SCRN, "SCRN"},       {PRNTAX, "PRNTAX"},   {INIT, "INIT"},         {SETTXT, "SETTXT"},
      {SETGR, "SETGR"},     {SETWND, "SETWND"},   {TABV, "TABV"},         {BASCALC, "BASCALC"},
      {BELL1, "BELL1"},     {BS, "BS"},           {UP, "UP"},             {VTAB, "VTAB"},
      {VTABZ, "VTABZ"},     {CLREOP, "CLREOP"},   {HOME, "HOME"},         {CR, "CR"},
      {LF, "LF"},           {SCROLL, "SCROLL"},   {CLREOL, "CLREOL"},     {CLEOLZ, "CLEOLZ"},
      {WAIT, "WAIT"},       {RDKEY, "RDKEY"},     {KEYIN, "KEYIN"},       {RDCHAR, "RDCHAR"},
      {GETLNZ, "GETLNZ"},   {GETLN, "GETLN"},     {GETLN1, "GETLN1"},     {CROUT1, "CROUT1"},
      {CROUT, "CROUT"},     {PRBYTE, "PRBYTE"},   {PRHEX, "PRHEX"},       {COUT, "COUT"},
      {COUT1, "COUT1"},     {IDROUTINE, "IDROUTINE"}, {SETINV, "SETINV"}, {SETNORM, "SETNORM"},
      {SETKBD, "SETKBD"},   {SETVID, "SETVID"},   {BELL, "BELL"},         {MON, "MON"},
      {MONZ, "MONZ"},
  };
  // clang-format on
  return names;
}

std::string labelFor(const Symbols& symbols, uint16_t address) {
  // Finds the first name above the address, so the entry before it is the nearest at or below.
  // With start at $0800 and the next name at $0900, $0812 steps back to start and gives start+$12.
  auto it = std::upper_bound(symbols.byAddress.begin(), symbols.byAddress.end(), address,
                             [](uint16_t a, const auto& entry) { return a < entry.first; });
  // Nothing is named at or below the address, which also covers an empty table; stepping back from
  // here would leave the table.
  if (it == symbols.byAddress.begin()) return "";
  --it;
  const unsigned distance = address - it->first;
  if (distance == 0) return it->second;
  // Beyond $FF the nearest name probably has nothing to do with the address, so none is given. The
  // limit also keeps the suffix within the buffer, at most +$FF.
  if (distance > 0xFF) return "";
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "+$%X", distance);
  return it->second + buffer;
}

std::string addressWithLabel(const Symbols& symbols, uint16_t address) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "$%04X", address);
  const std::string label = labelFor(symbols, address);
  return label.empty() ? buffer : std::string(buffer) + " (" + label + ")";
}

}  // namespace sixrun
