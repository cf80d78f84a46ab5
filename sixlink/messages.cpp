#include <cstdarg>

#include "sixlink/link.h"

namespace {

enum Kind { KIND_NOTE, KIND_WARNING, KIND_ERROR };

// The classic layout: on the output, "file: NAME(MODULE) " while a file is current.
void printPrefix(Link& link) {
  if (!link.fileCurrent) return;
  std::fprintf(link.out, "file: %s", link.currentFile.c_str());
  if (link.moduleName[0]) std::fprintf(link.out, "(%.8s)", link.moduleName);
  std::fputc(' ', link.out);
}

// The editor layout: one line on the error stream, "NAME(MODULE): error: MESSAGE", the program's
// name where no file is current.
void printGnu(Link& link, const char* file, const char* module, Kind kind, const char* format,
              va_list args) {
  if (file) {
    std::fputs(file, link.err);
    if (module && module[0]) std::fprintf(link.err, "(%.8s)", module);
  } else {
    std::fputs("sixlink", link.err);
  }
  std::fputs(kind == KIND_WARNING ? ": warning: "
             : kind == KIND_NOTE  ? ": note: "
                                  : ": error: ",
             link.err);
  std::vfprintf(link.err, format, args);
  std::fputc('\n', link.err);
}

void printLine(Link& link, bool prefix, Kind kind, const char* format, va_list args) {
  if (link.gnu && kind != KIND_NOTE) {
    const bool current = prefix && link.fileCurrent;
    printGnu(link, current ? link.currentFile.c_str() : nullptr,
             current ? link.moduleName : nullptr, kind, format, args);
    return;
  }
  if (prefix) printPrefix(link);
  std::vfprintf(link.out, format, args);
  std::fputc('\n', link.out);
}

// A message the classic layout prints without the file prefix; the editor layout names `file`.
void printUnprefixed(Link& link, const char* file, const char* module, Kind kind,
                     const char* format, va_list args) {
  if (link.gnu) {
    printGnu(link, file, module, kind, format, args);
    return;
  }
  std::vfprintf(link.out, format, args);
  std::fputc('\n', link.out);
}

}  // namespace

void note(Link& link, const char* format, ...) {
  if (!link.verbose) return;
  va_list args;
  va_start(args, format);
  printLine(link, false, KIND_NOTE, format, args);
  va_end(args);
}

void warning(Link& link, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printLine(link, true, KIND_WARNING, format, args);
  va_end(args);
}

void error(Link& link, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printLine(link, true, KIND_ERROR, format, args);
  va_end(args);
  ++link.errors;
}

void errorAt(Link& link, const char* file, const char* module, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printUnprefixed(link, file, module, KIND_ERROR, format, args);
  va_end(args);
  ++link.errors;
}

void fatal(Link& link, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printLine(link, true, KIND_ERROR, format, args);
  va_end(args);
  link.fatal = true;
}

void hint(Link& link, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printUnprefixed(link, nullptr, nullptr, KIND_NOTE, format, args);
  va_end(args);
}
