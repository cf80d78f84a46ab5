#include "sixrun/symbols.h"

#include <algorithm>
#include <cstdio>

namespace sixrun {

namespace {

int hexValue(const std::string& s) {
  if (s.empty() || s.size() > 4) return -1;
  int v = 0;
  for (char c : s) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

SymbolsResult readSymbols(const std::string& text, Symbols& symbols) {
  symbols.byAddress.clear();
  size_t start = 0;
  for (int line = 1; start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string s = text.substr(start, end - start);
    start = end + 1;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (s.find_first_not_of(" \t") == std::string::npos) continue;
    const size_t blank = s.find(' ');
    if (blank == std::string::npos || blank + 1 >= s.size()) return {false, line};
    std::string number = s.substr(0, blank);
    if (const size_t colon = number.find(':'); colon != std::string::npos) number = number.substr(colon + 1);
    const int value = hexValue(number);
    const std::string name = s.substr(blank + 1);
    if (value < 0 || name.find_first_of(" \t") != std::string::npos) return {false, line};
    symbols.byAddress.emplace_back(static_cast<uint16_t>(value), name);
  }
  // The first name given to a value is the one shown.
  std::stable_sort(symbols.byAddress.begin(), symbols.byAddress.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  symbols.byAddress.erase(std::unique(symbols.byAddress.begin(), symbols.byAddress.end(),
                                      [](const auto& a, const auto& b) { return a.first == b.first; }),
                          symbols.byAddress.end());
  return {};
}

std::string labelFor(const Symbols& symbols, uint16_t address) {
  auto it = std::upper_bound(symbols.byAddress.begin(), symbols.byAddress.end(), address,
                             [](uint16_t a, const auto& entry) { return a < entry.first; });
  if (it == symbols.byAddress.begin()) return "";
  --it;
  const unsigned distance = address - it->first;
  if (distance == 0) return it->second;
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
