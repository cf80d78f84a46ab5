// Reports: the classic and the gnu layout of line errors and warnings, run errors, fatal stops.
// A run that stops leaves no object module or listing behind: their owners remove them as the
// run's state goes. After a fatal stop nothing more is reported.
#include "asmcore/report.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace asmcore {

void asmPrint(AsmState& as, const char* format, ...) {
  if (!as.reports.console || as.pass.fatalStop) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(as.reports.console, format, args);
  va_end(args);
}

Flow fatalError(AsmState& as, const char* format, ...) {
  if (as.reports.console) std::fflush(as.reports.console);
  FILE* err = as.reports.errorConsole ? as.reports.errorConsole : stderr;
  if (as.reports.gnu)
    std::fprintf(err, "%s: fatal error: ", as.machine->stdinBase);
  else
    std::fputs("FATAL ERROR: ", err);
  va_list args;
  va_start(args, format);
  std::vfprintf(err, format, args);
  va_end(args);
  std::fputs("\n", err);
  std::fflush(err);
  as.pass.fatalStop = true;
  return Flow::Stop;
}

void symbolStorageExhausted(AsmState& as) {
  reportRunError(as, "Not enough memory for symbol table.");
  if (as.reports.console) std::fflush(as.reports.console);
  as.pass.fatalStop = true;
}

namespace {

// The line as it was read, then a caret line under the scan position. The caret line keeps the
// line's tabs so that it lines up under any tab width.
void printLineAndCaret(FILE* out, const char* text, int pos) {
  std::fputs(text, out);
  char marker[LINE_BUFFER_SIZE + 2];
  int n = 0;
  for (int i = 0; i < pos && text[i] && text[i] != '\n' && n < LINE_BUFFER_SIZE; ++i)
    marker[n++] = text[i] == '\t' ? '\t' : ' ';
  marker[n++] = '^';
  marker[n++] = '\n';
  marker[n] = 0;
  std::fputs(marker, out);
}

const char* shownName(const std::string& name) { return name.empty() ? "<stdin>" : name.c_str(); }

// One report in the layout of the run. Classic errors go to the console as they always did;
// warnings, and everything in the gnu layout, to the error stream.
void printReport(AsmState& as, bool warning, const char* file, int line, int pos, const char* text,
                 const char* message) {
  if (as.reports.gnu) {
    FILE* err = as.reports.errorConsole ? as.reports.errorConsole : stderr;
    if (as.reports.console) std::fflush(as.reports.console);
    std::fprintf(err, "%s:%d:%d: %s: %s\n", file, line, pos + 1, warning ? "warning" : "error",
                 message);
    printLineAndCaret(err, text, pos);
    return;
  }
  FILE* out = warning ? as.reports.errorConsole : as.reports.console;
  if (!out) return;
  if (warning && as.reports.console) std::fflush(as.reports.console);
  printLineAndCaret(out, text, pos);
  std::fprintf(out, warning ? "%d: ***WARNING - %s\n" : "%d: ***ERROR - %s\n", line, message);
}

}  // namespace

SourcePlace currentPlace(const AsmState& as) {
  SourcePlace p;
  if (!as.sources.files.empty()) p.file = as.sources.files.back().name;
  p.line = as.sources.lineNumber;
  p.column = as.scan.pos;
  p.text = as.scan.line;
  return p;
}

void reportError(AsmState& as, const char* message) {
  if (as.scan.errorOnLine || as.pass.fatalStop) return;
  as.scan.errorOnLine = true;
  ++as.pass.errorCount;
  const char* file = as.sources.files.empty() ? "<stdin>" : shownName(as.sources.files.back().name);
  printReport(as, false, file, as.sources.lineNumber, as.scan.pos, as.scan.line, message);
}

void reportWarning(AsmState& as, const char* message) {
  // A first pass that writes nothing says nothing either.
  if (!as.pass.writeOutput || as.pass.fatalStop) return;
  ++as.reports.warningCount;
  const char* file = as.sources.files.empty() ? "<stdin>" : shownName(as.sources.files.back().name);
  printReport(as, true, file, as.sources.lineNumber, as.scan.pos, as.scan.line, message);
}

void reportErrorAt(AsmState& as, const SourcePlace& place, const char* message) {
  if (as.pass.fatalStop) return;
  ++as.pass.errorCount;
  printReport(as, false, shownName(place.file), place.line, place.column, place.text.c_str(),
              message);
}

void reportRunError(AsmState& as, const char* message) {
  if (as.pass.fatalStop) return;
  if (!as.reports.gnu) {
    asmPrint(as, "%s\n", message);
    return;
  }
  if (as.reports.console) std::fflush(as.reports.console);
  FILE* err = as.reports.errorConsole ? as.reports.errorConsole : stderr;
  std::string file = as.sources.files.empty() ? std::string(as.machine->stdinBase)
                                              : shownName(as.sources.files[0].name);
  std::fprintf(err, "%s: error: %s\n", file.c_str(), message);
}

}  // namespace asmcore
