/*
 * Formats the linker's messages and records their effect on the run. The public functions collect
 * their arguments and pass them to printLine, which can name the current file, or to
 * printUnprefixed, which takes a file and module from its caller. Both choose between the classic
 * and the editor layout. enterFile and setModuleName set the names that later messages carry.
 */
#include "sixlink/messages.h"

#include <cstdarg>
#include <cstring>

namespace sixlink {

namespace {

enum class Kind { Note, Warning, Error };

// The classic layout: on the output, "file: NAME(MODULE) " while a file is current.
void printPrefix(Messages& m) {
  if (!m.fileCurrent) return;
  std::fprintf(m.out, "file: %s", m.currentFile.c_str());
  if (m.moduleName[0]) std::fprintf(m.out, "(%.8s)", m.moduleName);
  std::fputc(' ', m.out);
}

// The editor layout: one line on the error stream, "NAME(MODULE): error: MESSAGE", the program's
// name where no file is current.
void printGnu(Messages& m, const char* file, const char* module, Kind kind, const char* format,
              va_list args) {
  if (file) {
    std::fputs(file, m.err);
    if (module && module[0]) std::fprintf(m.err, "(%.8s)", module);
  } else {
    std::fputs("sixlink", m.err);
  }
  std::fputs(kind == Kind::Warning ? ": warning: "
             : kind == Kind::Note  ? ": note: "
                                   : ": error: ",
             m.err);
  std::vfprintf(m.err, format, args);
  std::fputc('\n', m.err);
}

void printLine(Messages& m, bool prefix, Kind kind, const char* format, va_list args) {
  // Notes keep the classic layout on the output even when gnu is set; only warnings and errors
  // move to the error stream. Each path uses args once, because a va_list cannot be read again
  // after vfprintf.
  if (m.gnu && kind != Kind::Note) {
    const bool current = prefix && m.fileCurrent;
    printGnu(m, current ? m.currentFile.c_str() : nullptr, current ? m.moduleName : nullptr, kind,
             format, args);
    return;
  }
  if (prefix) printPrefix(m);
  std::vfprintf(m.out, format, args);
  std::fputc('\n', m.out);
}

// A message the classic layout prints without the file prefix; the editor layout names `file`.
void printUnprefixed(Messages& m, const char* file, const char* module, Kind kind,
                     const char* format, va_list args) {
  if (m.gnu) {
    printGnu(m, file, module, kind, format, args);
    return;
  }
  std::vfprintf(m.out, format, args);
  std::fputc('\n', m.out);
}

}  // namespace

void note(Messages& m, const char* format, ...) {
  if (!m.verbose) return;
  va_list args;
  va_start(args, format);
  printLine(m, false, Kind::Note, format, args);
  va_end(args);
}

void warning(Messages& m, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printLine(m, true, Kind::Warning, format, args);
  va_end(args);
}

void error(Messages& m, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printLine(m, true, Kind::Error, format, args);
  va_end(args);
  // The count decides whether pass two runs and becomes the exit code; warnings leave it alone.
  ++m.errors;
}

void errorAt(Messages& m, const char* file, const char* module, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printUnprefixed(m, file, module, Kind::Error, format, args);
  va_end(args);
  ++m.errors;
}

void fatal(Messages& m, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printLine(m, true, Kind::Error, format, args);
  va_end(args);
  // Nothing is thrown and errors is not raised: the caller has to return failure itself, and the
  // word loop stops on this flag.
  m.fatal = true;
}

// Unlike note, this prints without -v, and in the editor layout it goes to the error stream under
// the program's name.
void hint(Messages& m, const char* format, ...) {
  va_list args;
  va_start(args, format);
  printUnprefixed(m, nullptr, nullptr, Kind::Note, format, args);
  va_end(args);
}

void enterFile(Messages& m, const std::string& name) {
  m.fileCurrent = true;
  m.currentFile = name;
  // Without this, a message before the next setModuleName would pair the new file with the
  // previous file's module.
  m.moduleName[0] = 0;
}

void setModuleName(Messages& m, const objfmt::ModuleHeader& h) {
  std::memcpy(m.moduleName, h.name, objfmt::MODULE_NAME_SIZE);
  // The copy has a fixed size and may bring no terminator, so one is added in the extra byte.
  m.moduleName[objfmt::MODULE_NAME_SIZE] = 0;
}

void symbolReadFailed(Messages& m, objfmt::SymbolRead rc) {
  // Call this only after a failed read, since every other value of rc is reported as a bad file.
  fatal(m, rc == objfmt::SymbolRead::NameTooLong ? "Symbol name too long." : "Object file is bad!");
}

}  // namespace sixlink
