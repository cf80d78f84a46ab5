// The layout of a program's problem messages: its own (classic), or the one editors read
// (gnu: "FILE:LINE:COLUMN: error: MESSAGE", or what of it the program knows), asked for with
// --diagnostics=gnu on the command line or SIXKIT_DIAGNOSTICS=gnu in the environment.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class DiagnosticsLayout { Classic, Gnu };

// True when the word is a --diagnostics=VALUE option (whatever the value).
bool isDiagnosticsOption(const std::string& word);

// The layout SIXKIT_DIAGNOSTICS asks for, then the last --diagnostics=VALUE of the words (a
// command line option wins over the environment). VALUE is "gnu" or "classic"; false, with the
// value in `bad`, for any other value on the command line (the environment's is ignored, so a
// stray variable cannot stop every run).
[[nodiscard]] bool chooseDiagnostics(const std::vector<std::string>& words,
                                     DiagnosticsLayout& layout, std::string& bad);

}  // namespace platform
