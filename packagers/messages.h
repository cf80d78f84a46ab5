// What mkdos33 and mkdos33p print: the usage line, over-long names and failed packaging.
#pragma once

#include <cstddef>
#include <string>

// The usage line, line end included.
inline constexpr const char* PACKAGER_USAGE =
    "Usage is [TARSEL LUMC EXECUTABLE DOS33 PRG FILE- NO EXTENSION]\n";

// True when the name has at most `limit` characters; otherwise says so on the error output.
bool nameFits(const std::string& name, size_t limit);

// Says on the error output why packageProgram failed, if it did. An input that cannot be opened is
// named by `inputLabel`; a failed output by its own name.
void reportPackageResult(int result, int error, const std::string& inputLabel,
                         const std::string& output);
