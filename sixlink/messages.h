// The linker's messages: the classic layout on the output, "file: NAME(MODULE) MESSAGE" while a
// file is current, or the editor layout (--diagnostics=gnu) on the error stream. Every part of
// the linker reports through one Messages, which also counts the errors and marks a fatal end.
#pragma once

#include <cstdio>
#include <string>

#include "objfmt/module.h"

namespace sixlink {

struct Messages {
  FILE* out = stdout;  // every message goes here
  FILE* err = stderr;  // except in the editor layout, where problems go here
  bool gnu = false;
  bool verbose = false;  // -v: the notes are printed

  // What the messages name: the file being read, and its module.
  bool fileCurrent = false;
  std::string currentFile;
  char moduleName[objfmt::MODULE_NAME_SIZE + 1] = {};

  unsigned errors = 0;
  bool fatal = false;  // set by fatal(): the run has ended, callers return at once
};

[[gnu::format(printf, 2, 3)]] void note(Messages& m, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void warning(Messages& m, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void error(Messages& m, const char* format, ...);
// An error about a file and module other than the current one (file nullptr: none); the classic
// layout prints the message alone.
[[gnu::format(printf, 4, 5)]] void errorAt(Messages& m, const char* file, const char* module,
                                           const char* format, ...);
// A line of advice after a failure: on the output, or as a note in the editor layout.
[[gnu::format(printf, 2, 3)]] void hint(Messages& m, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void fatal(Messages& m, const char* format, ...);

// The file named from now on, with no module yet.
void enterFile(Messages& m, const std::string& name);
// The module of a header becomes the one messages name.
void setModuleName(Messages& m, const objfmt::ModuleHeader& h);
// The fatal message for a failed symbol-entry read.
void symbolReadFailed(Messages& m, objfmt::SymbolRead rc);

}  // namespace sixlink
