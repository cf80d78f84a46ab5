/*
 * Turns the environment variable and then the command words into one layout, each valid value
 * overwriting the one before.
 */
#include "platform/diagnostics.h"

#include <cstdlib>

namespace platform {

namespace {
constexpr const char PREFIX[] = "--diagnostics=";
// Leaves out the terminating NUL: 14 characters.
constexpr size_t PREFIX_LENGTH = sizeof PREFIX - 1;

// An unknown value leaves `layout` untouched, so chooseDiagnostics keeps Classic after a bad
// environment value.
bool layoutOf(const std::string& value, DiagnosticsLayout& layout) {
  if (value == "gnu")
    layout = DiagnosticsLayout::Gnu;
  else if (value == "classic")
    layout = DiagnosticsLayout::Classic;
  else
    return false;
  return true;
}
}  // namespace

bool isDiagnosticsOption(const std::string& word) {
  return word.compare(0, PREFIX_LENGTH, PREFIX) == 0;
}

bool chooseDiagnostics(const std::vector<std::string>& words, DiagnosticsLayout& layout,
                       std::string& bad) {
  layout = DiagnosticsLayout::Classic;
  if (const char* env = std::getenv("SIXKIT_DIAGNOSTICS")) (void)layoutOf(env, layout);
  for (const std::string& word : words) {
    // Words after "--" are not read as options, even one spelled like this.
    if (word == "--") break;
    if (!isDiagnosticsOption(word)) continue;
    if (!layoutOf(word.substr(PREFIX_LENGTH), layout)) {
      bad = word.substr(PREFIX_LENGTH);
      return false;
    }
  }
  return true;
}

}  // namespace platform
