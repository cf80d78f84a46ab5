// The linker's whole run, for main and for tests and fuzzers that run it in-process.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace sixlink {

// The words after the program name; returns the exit code: 0, the number of errors counted
// (255 for a multiple of 256), or this after a fatal message.
constexpr int EXIT_AFTER_FATAL = 10;
int runLink(const std::vector<std::string>& words, FILE* out, FILE* err = stderr);

}  // namespace sixlink
