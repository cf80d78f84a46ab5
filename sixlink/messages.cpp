#include <cstdarg>

#include "sixlink/link.h"

namespace {

void printPrefix(Link& link) {
  if (!link.fileCurrent) return;
  std::fprintf(link.out, "file: %s", link.currentFile.c_str());
  if (link.moduleName[0]) std::fprintf(link.out, "(%.8s)", link.moduleName);
  std::fputc(' ', link.out);
}

void printLine(Link& link, bool prefix, const char* format, va_list args) {
  if (prefix) printPrefix(link);
  std::vfprintf(link.out, format, args);
  std::fputc('\n', link.out);
}

}  // namespace

void note(Link& link, const char* format, ...) {
  if (!link.verbose) return;
  va_list args;
  va_start(args, format);
  printLine(link, false, format, args);
  va_end(args);
}

void warning(Link& link, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printLine(link, true, format, args);
  va_end(args);
}

void error(Link& link, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printLine(link, true, format, args);
  va_end(args);
  ++link.errors;
}

void errorNoPrefix(Link& link, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printLine(link, false, format, args);
  va_end(args);
  ++link.errors;
}

void fatal(Link& link, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printLine(link, true, format, args);
  va_end(args);
  link.fatal = true;
}
