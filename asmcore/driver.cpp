// The driver: command line, files, the loop over source lines, error reports, the listing and
// the end of the run.
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "asmcore/asmcore.h"
#include "objfmt/filename.h"
#include "platform/cli.h"
#include "platform/files.h"

void asmPrint(AsmState& as, const char* format, ...) {
  if (!as.console) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(as.console, format, args);
  va_end(args);
}

namespace {

// A run that stops leaves no object module or listing behind, not even an empty one. Only the
// files this run created go (they are still under their temporary names): an earlier module or
// listing of the name stays as it was.
void discardObject(AsmState& as) {
  if (as.objectFile) platform::discardFile(as.objectFile);
  as.objectFile = nullptr;
  if (as.listingFile) platform::discardFile(as.listingFile);
  as.listingFile = nullptr;
  platform::discardHeld();
}

}  // namespace

void fatalError(AsmState& as, const char* format, ...) {
  discardObject(as);
  if (as.console) std::fflush(as.console);
  FILE* err = as.errorConsole ? as.errorConsole : stderr;
  if (as.gnuDiagnostics)
    std::fprintf(err, "%s: fatal error: ", as.machine->stdinBase);
  else
    std::fputs("FATAL ERROR: ", err);
  va_list args;
  va_start(args, format);
  std::vfprintf(err, format, args);
  va_end(args);
  std::fputs("\n", err);
  std::fflush(err);
  throw AsmFatalStop{};
}

void symbolStorageExhausted(AsmState& as) {
  reportRunError(as, "Not enough memory for symbol table.");
  if (as.console) std::fflush(as.console);
  discardObject(as);
  throw AsmFatalStop{};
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
  if (as.gnuDiagnostics) {
    FILE* err = as.errorConsole ? as.errorConsole : stderr;
    if (as.console) std::fflush(as.console);
    std::fprintf(err, "%s:%d:%d: %s: %s\n", file, line, pos + 1, warning ? "warning" : "error",
                 message);
    printLineAndCaret(err, text, pos);
    return;
  }
  FILE* out = warning ? as.errorConsole : as.console;
  if (!out) return;
  if (warning && as.console) std::fflush(as.console);
  printLineAndCaret(out, text, pos);
  std::fprintf(out, warning ? "%d: ***WARNING - %s\n" : "%d: ***ERROR - %s\n", line, message);
}

}  // namespace

SourcePlace currentPlace(const AsmState& as) {
  SourcePlace p;
  if (!as.files.empty()) p.file = as.files.back().name;
  p.line = as.lineNumber;
  p.column = as.pos;
  p.text = as.line;
  return p;
}

void reportError(AsmState& as, const char* message) {
  if (as.errorOnLine) return;
  as.errorOnLine = true;
  ++as.errorCount;
  const char* file = as.files.empty() ? "<stdin>" : shownName(as.files.back().name);
  printReport(as, false, file, as.lineNumber, as.pos, as.line, message);
}

void reportWarning(AsmState& as, const char* message) {
  if (!as.writeOutput) return;  // a first pass that writes nothing says nothing either
  ++as.warningCount;
  const char* file = as.files.empty() ? "<stdin>" : shownName(as.files.back().name);
  printReport(as, true, file, as.lineNumber, as.pos, as.line, message);
}

void reportErrorAt(AsmState& as, const SourcePlace& place, const char* message) {
  ++as.errorCount;
  printReport(as, false, shownName(place.file), place.line, place.column, place.text.c_str(),
              message);
}

void reportRunError(AsmState& as, const char* message) {
  if (!as.gnuDiagnostics) {
    asmPrint(as, "%s\n", message);
    return;
  }
  if (as.console) std::fflush(as.console);
  FILE* err = as.errorConsole ? as.errorConsole : stderr;
  std::string file =
      as.files.empty() ? std::string(as.machine->stdinBase) : shownName(as.files[0].name);
  std::fprintf(err, "%s: error: %s\n", file.c_str(), message);
}

namespace {

// What every pass starts from; the symbol table and the reference lists carry over.
void resetPassState(AsmState& as) {
  as.codeCounter = as.dataCounter = as.bssCounter = 0;
  as.location = 0;
  as.inData = false;
  as.errorCount = 0;
  as.lineNumber = 0;
  as.endFlag = false;
  as.tooLarge = false;
  as.pendingCount = 0;
  resetMacroPass(as);
}

}  // namespace

void initAssembler(AsmState& as, const AsmMachine& machine) {
  as.machine = &machine;
  initSymbols(as);
  resetPassState(as);
  as.outCount = 0;
  as.outPosition = 0;
  drainObject(as);  // sizes the output buffer
}

void freeAssembler(AsmState& as) {
  closeInsertedFiles(as);
  freeSymbols(as);
}

namespace {

// The listing file is written in text mode: every newline becomes CR LF.
void listText(AsmState& as, const char* text) {
  char buf[4 * LINE_BUFFER_SIZE + 64];
  size_t n = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') buf[n++] = '\r';
    buf[n++] = *p;
  }
  if (std::fwrite(buf, 1, n, as.listingFile) != n || std::ferror(as.listingFile))
    fatalError(as, "Error writing to listing file.");
}

void appendFields(char* buf, size_t& n, const int16_t* bytes, int count, bool pad) {
  for (int i = 0; i < count; ++i) {
    if (bytes[i] < 0)
      n += std::snprintf(buf + n, 8, "xx ");
    else
      n += std::snprintf(buf + n, 8, "%02x ", bytes[i]);
  }
  if (pad)
    for (int i = count; i < 6; ++i) n += std::snprintf(buf + n, 8, "   ");
}

void listLine(AsmState& as) {
  if (!as.listingFile || !as.lineFromMain || !as.writeOutput) return;
  char buf[LINE_BUFFER_SIZE + 96];
  size_t n = 0;
  if (std::fputc(' ', as.listingFile) == EOF) fatalError(as, "Error writing to listing file.");
  // A line of a macro's expansion stands under its call, marked "+" for a line number.
  if (as.lineFromExpansion)
    n += std::snprintf(buf + n, 32, "%5s %04x:  ", "+", as.lineStart);
  else
    n += std::snprintf(buf + n, 32, "%5d %04x:  ", as.listedLineNumber, as.lineStart);
  int first = as.listedCount < 6 ? as.listedCount : 6;
  appendFields(buf, n, as.listed, first, true);
  n += std::snprintf(buf + n, sizeof buf - n, "  %s", as.line);
  listText(as, buf);
  for (int i = 6; i < as.listedCount; i += 6) {
    int count = as.listedCount - i < 6 ? as.listedCount - i : 6;
    n = std::snprintf(buf, 32, "       %04x:  ", static_cast<uint16_t>(as.lineStart + i));
    appendFields(buf, n, as.listed + i, count, false);
    buf[n++] = '\n';
    buf[n] = 0;
    listText(as, buf);
  }
}

// A file that holds NUL bytes is no source text (a linked program or an object module named by
// mistake): the run stops, naming it, with the source's likely name when that exists.
void refuseBinary(AsmState& as, const SourceFile& src) {
  std::string hint;
  if (&src == &as.files[0] && !src.name.empty()) {
    std::string text = objfmt::replaceExtension(src.name, as.machine->sourceExt);
    if (text != src.name && platform::fileExists(text)) hint = "; the source is " + text;
  }
  std::string name = src.name.empty() ? "The standard input" : src.name;
  if (as.console) std::fflush(as.console);
  FILE* err = as.errorConsole ? as.errorConsole : stderr;
  std::fprintf(err, "FATAL ERROR: %s holds binary data, not source text%s.\n", name.c_str(),
               hint.c_str());
  as.stopped = true;
  as.endFlag = true;
  ++as.errorCount;
}

// The next line of the current file, going back to the outer file at the end of an inserted
// one; at the main file's end the line "\tEND\n". False when the run stops.
bool nextLine(AsmState& as) {
  as.lineFromExpansion = false;
  if (!as.expansions.empty() && nextExpansionLine(as)) {
    as.lineFromExpansion = true;
    as.lineFromMain = as.files.size() == 1;
    return true;
  }
  if (as.endFlag) return false;  // the expansions stopped the pass
  for (;;) {
    bool got = readSourceLine(as, as.files.back());
    if (as.files.back().binary) {
      refuseBinary(as, as.files.back());
      return false;
    }
    if (got) break;
    if (as.files.size() > 1) {
      SourceFile& src = as.files.back();
      if (src.ownsFile && src.file) std::fclose(src.file);
      as.files.pop_back();
      as.lineNumber = as.files.back().lineNumber;
      // An expansion that inserted the file goes on where it was.
      if (!as.expansions.empty() && nextExpansionLine(as)) {
        as.lineFromExpansion = true;
        as.lineFromMain = as.files.size() == 1;
        return true;
      }
      continue;
    }
    std::strcpy(as.line, "\tEND\n");
    as.lineLength = 4;
    as.atSourceEnd = true;
    break;
  }
  as.lineFromMain = as.files.size() == 1;
  return true;
}

void runPass(AsmState& as) {
  while (!as.endFlag) {
    resetLine(as);
    if (!nextLine(as)) break;
    as.pos = 0;
    if (!as.lineFromExpansion) ++as.lineNumber;  // expansion lines report their call's line
    as.listedLineNumber = as.lineNumber;
    as.errorOnLine = false;
    int held = as.defining || !as.conditionals.empty() ? interceptLine(as) : 0;
    if (held == 0) {
      if (!assembleStatement(as)) reportError(as, "SYNTAX ERROR");
    } else {
      as.listedCount = 0;
      as.lineStart = as.location;
    }
    if (held != 2) listLine(as);
  }
  emitEnd(as);
  if (as.inData)
    as.dataCounter = as.location;
  else
    as.codeCounter = as.location;
}

// Forward branches whose label turned out to be of their own module and segment, and too far.
void checkPendingBranches(AsmState& as) {
  for (const PendingBranch& b : as.pendingBranches) {
    if (b.symbol->kind != (b.inData ? objfmt::SYM_DATA : objfmt::SYM_CODE)) continue;
    uint16_t target = static_cast<uint16_t>(b.symbol->value + b.offset);
    int d = static_cast<int16_t>(static_cast<uint16_t>(target - b.next));
    if (d > 127 || d < -128) reportErrorAt(as, b.place, "Branch out of range");
  }
  as.pendingBranches.clear();
}

}  // namespace

int assembleSource(AsmState& as) {
  for (;;) {
    runPass(as);
    closeOpenBlocks(as);
    checkPendingBranches(as);
    if (as.errorCount || !as.machine->betweenPasses || !as.machine->betweenPasses(as)) break;
    if (!rewindSource(as)) {
      // Another pass was asked for and cannot be made: the run fails, it never finishes the
      // module from the first pass alone.
      if (as.machine->rewindFailed)
        as.machine->rewindFailed(as);
      else
        reportRunError(as, "The source cannot be read a second time.");
      ++as.errorCount;
      break;
    }
    ++as.pass;
    as.redefineLabels = true;
    resetPassState(as);
  }
  if (as.errorCount == 0) finishModule(as);
  drainObject(as);
  if (as.outFailed) {
    reportRunError(as, "Error writing to output file.");
    ++as.errorCount;
  }
  return as.errorCount ? 1 : 0;
}

namespace {

// DOS error numbers for failed opens: 2 file not found, 3 path not found, 4 too many open
// files, 5 access denied.
int dosError(int err, bool creating) {
  switch (err) {
    case ENOENT: return creating ? 3 : 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return 5;
    default: return err ? err : 2;
  }
}

void addIncludeDir(AsmState& as, const std::string& dir) {
  if (as.includeDirs.size() == INCLUDE_DIRS_MAX) fatalError(as, "Too many -I options");
  as.includeDirs.push_back(dir);
}

// An output that is the same file as the source, however it is named, would destroy it: the run
// stops before the output's final name is touched. `fromFile`: the source is a named file, else
// standard input.
void refuseOverwrite(AsmState& as, const std::string& output, bool fromFile) {
  bool same =
      fromFile ? platform::sameFile(output, as.sourceName) : platform::isStandardInput(output);
  if (same) fatalError(as, "Output file %s is the source file; nothing written.", output.c_str());
}

// The source as typed, else with the machine's extension; fatal when neither opens.
FILE* openSource(AsmState& as, const std::string& word) {
  const AsmMachine& machine = *as.machine;
  errno = 0;
  FILE* source = platform::openRead(word);
  std::string opened = word;
  if (!source) {
    opened = objfmt::replaceExtension(word, machine.sourceExt);
    errno = 0;
    source = platform::openRead(opened);
  }
  if (!source && (platform::isSpecialFile(word) || platform::isSpecialFile(opened)))
    fatalError(as, "Can't open input file %s: not a regular file.", word.c_str());
  if (!source) {
    int err = platform::fileExists(opened) ? (errno ? errno : EACCES) : ENOENT;
    if (machine.dosErrorNumbers)
      fatalError(as, "Can't open input file %s. %d", word.c_str(), dosError(err, false));
    fatalError(as, "Can't open input file %s.", word.c_str());
  }
  as.sourceName = opened;
  // An -O file named earlier must not be the source.
  if (as.objectFromOption) refuseOverwrite(as, as.objectName, true);
  return source;
}

// A number of -D: decimal, $ or 0x hexadecimal, % binary.
bool parseDefineValue(const std::string& text, uint16_t& value) {
  int radix = 10;
  size_t i = 0;
  if (text.starts_with("$")) {
    radix = 16;
    i = 1;
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    radix = 16;
    i = 2;
  } else if (text.starts_with("%")) {
    radix = 2;
    i = 1;
  }
  if (i == text.size()) return false;
  unsigned long v = 0;
  for (; i < text.size(); ++i) {
    int c = std::tolower(static_cast<unsigned char>(text[i]));
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
    if (d >= radix) return false;
    v = v * radix + d;
    if (v > 0xFFFF) return false;
  }
  value = static_cast<uint16_t>(v);
  return true;
}

// -D NAME[=VALUE]: NAME is an equate of VALUE (1 without one) before the first line.
void addDefine(AsmState& as, const std::string& definition) {
  size_t eq = definition.find('=');
  std::string name = definition.substr(0, eq);
  uint16_t value = 1;
  auto nameStart = [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '.' || c == '_';
  };
  bool good = !name.empty() && name.size() <= NAME_MAX_CHARS && nameStart(name[0]);
  for (char c : name) good = good && (nameStart(c) || std::isdigit(static_cast<unsigned char>(c)));
  if (!good) fatalError(as, "Bad symbol name in -D %s.", definition.c_str());
  if (eq != std::string::npos && !parseDefineValue(definition.substr(eq + 1), value))
    fatalError(as, "Bad value in -D %s (a number from 0 to 65535: 12, $0C, 0x0C, %%1100).",
               definition.c_str());
  AsmSymbol* s = lookupSymbol(as, name.data(), static_cast<int>(name.size()));
  s->kind = objfmt::SYM_ABSOLUTE;  // a later -D of the same name wins
  s->value = value;
}

// The command line: options, the -O file (created at once) and the source (opened at once);
// then INCL65. A named source becomes the run's main file at once; false when there is none.
bool readCommandLine(AsmState& as, const std::vector<std::string>& args) {
  const AsmMachine& machine = *as.machine;
  // Each argument is one word as the shell gave it, blanks and all.
  const std::vector<std::string>& words = args;
  bool haveSource = false, sawStandardInput = false;
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string& word = words[w];
    if (word == "-ZAP") {
      as.deleteSource = true;
      continue;
    }
    if (word == "-MD") {
      as.dependencyFile = true;
      continue;
    }
    if (word.starts_with("--diagnostics=")) {
      std::string layout = word.substr(14);
      if (layout != "gnu" && layout != "classic")
        fatalError(as, "Unknown diagnostics layout %s (gnu or classic).", layout.c_str());
      as.gnuDiagnostics = layout == "gnu";
      continue;
    }
    if (word[0] == '-') {
      for (size_t i = 1; i < word.size(); ++i) {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
        if (letter == 'I') {
          // An empty directory adds nothing, as an empty INCL65 entry does.
          if (i + 1 < word.size()) addIncludeDir(as, word.substr(i + 1));
          break;
        }
        if (letter == 'D') {
          // -DNAME[=VALUE] or -D NAME[=VALUE]: the rest of the argument, else the next one.
          std::string definition = word.substr(i + 1);
          if (definition.empty()) {
            if (w + 1 >= words.size()) fatalError(as, "No symbol name after -D.");
            definition = words[++w];
          }
          addDefine(as, definition);
          break;
        }
        if (letter == 'L') {
          as.listing = true;
        } else if (letter == 'O') {
          if (as.objectFromOption) fatalError(as, "More than one output file.");
          if (w + 1 >= words.size()) fatalError(as, "No output file name after -O.");
          as.objectName = words[++w];
          as.objectFromOption = true;
          if (haveSource) refuseOverwrite(as, as.objectName, true);
          as.objectFile = platform::createFile(as.objectName);
          if (!as.objectFile) fatalError(as, "Can't open output file %s.", as.objectName.c_str());
        } else {
          int taken = machine.option ? machine.option(as, letter) : 0;
          if (taken == 0) fatalError(as, "Bad option: %c.", word[i]);
          if (taken == 2) break;
        }
      }
      continue;
    }
    if (haveSource || sawStandardInput) fatalError(as, "More than one input file, using first.");
    // /dev/stdin (or /dev/fd/0) is the standard input itself, read as if no source were named,
    // so the module is named after the assembler, not "/dev/stdin.r".
    if (platform::namesStandardInput(word)) {
      sawStandardInput = true;
      continue;
    }
    haveSource = true;
    pushSourceFile(as, openSource(as, word), true, as.sourceName);
  }
  std::string incl = platform::getEnv("INCL65");
  for (size_t i = 0; i < incl.size();) {
    size_t semi = incl.find(';', i);
    if (semi == std::string::npos) semi = incl.size();
    if (semi > i) addIncludeDir(as, incl.substr(i, semi - i));
    i = semi + 1;
  }
  return haveSource;
}

// The default object file and the listing, then the header's place in the object file, written
// even when a first pass is to write nothing else.
void openOutputs(AsmState& as, const std::string& base) {
  const AsmMachine& machine = *as.machine;
  if (as.objectFromOption && as.sourceName.empty()) refuseOverwrite(as, as.objectName, false);
  if (!as.objectFromOption) {
    as.objectName = objfmt::replaceExtension(base, ".r");
    refuseOverwrite(as, as.objectName, !as.sourceName.empty());
    errno = 0;
    as.objectFile = platform::createFile(as.objectName);
    if (!as.objectFile) {
      if (machine.dosErrorNumbers)
        fatalError(as, "Unable to create output file, %s. %d", as.objectName.c_str(),
                   dosError(errno, true));
      fatalError(as, "Unable to create output file, %s.", as.objectName.c_str());
    }
  }
  if (as.dependencyFile)
    refuseOverwrite(as, objfmt::replaceExtension(as.objectName, ".d"), !as.sourceName.empty());
  if (as.listing) {
    as.listingName = objfmt::replaceExtension(machine.listNameFromObject ? as.objectName : base,
                                              machine.listExt);
    refuseOverwrite(as, as.listingName, !as.sourceName.empty());
    as.listingFile = platform::createFile(as.listingName);
    if (!as.listingFile)
      fatalError(as, "Unable to create listing file, %s.", as.listingName.c_str());
  }
  static const uint8_t placeholder[objfmt::MODULE_HEADER_SIZE] = {};
  bool writing = as.writeOutput;
  as.writeOutput = true;
  putObjectBytes(as, placeholder, sizeof placeholder);
  as.writeOutput = writing;
}

// A name as make reads it in a rule: blanks, '#' and '\\' before them escaped, '$' doubled.
std::string makeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '#') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

// -MD: OBJECT.d holds the rule "OBJECT: SOURCE FILE..." naming every file the module was made
// from, as compilers write one for make. Lines end in a plain newline, as make expects on
// every system it runs on. Held with the module, so both appear or neither.
bool writeDependencies(AsmState& as) {
  std::string rule = makeName(as.objectName) + ":";
  if (!as.sourceName.empty()) rule += " " + makeName(as.sourceName);
  for (const std::string& d : as.dependencies) rule += " \\\n " + makeName(d);
  rule += "\n";
  std::string name = objfmt::replaceExtension(as.objectName, ".d");
  FILE* f = platform::createFile(name);
  if (!f) return false;
  bool ok = std::fwrite(rule.data(), 1, rule.size(), f) == rule.size();
  return platform::closeHeld(f, ok) == 0;
}

// Closes every file of the run. The module, held under its temporary name, takes its final
// name only when the run succeeded; the source goes with -ZAP. Returns the exit status.
int finishRun(AsmState& as, int status) {
  // The header goes in last, so its bytes may still wait in the buffer when the file closes.
  bool closed = platform::closeHeld(as.objectFile, true) == 0;
  as.objectFile = nullptr;
  if (!closed && status == 0) {
    reportRunError(as, "Error writing to output file.");
    ++as.errorCount;
    status = 1;
  }
  if (as.listingFile && as.stopped) {
    platform::discardFile(as.listingFile);  // a run that read no source text lists nothing
    as.listingFile = nullptr;
  }
  if (as.listingFile) {
    bool listed = platform::closeWritten(as.listingFile, true) == 0;
    as.listingFile = nullptr;
    if (!listed) {
      platform::discardHeld();  // the run fails: no module
      fatalError(as, "Error writing to listing file.");
    }
  }
  closeInsertedFiles(as);
  if (as.files[0].ownsFile) std::fclose(as.files[0].file);
  as.files.clear();
  if (status != 0) {
    if (!as.stopped) asmPrint(as, "%d errors, maxpc=%04x\n", as.errorCount, as.location);
    if (as.console) std::fflush(as.console);
    platform::discardHeld();
    return 1;
  }
  if (as.dependencyFile && !writeDependencies(as)) {
    platform::discardHeld();
    fatalError(as, "Unable to write dependency file %s.",
               objfmt::replaceExtension(as.objectName, ".d").c_str());
  }
  if (platform::commitHeld() != 0) {
    reportRunError(as, "Error writing to output file.");
    return 1;
  }
  if (as.deleteSource) platform::deleteFile(as.sourceName);
  if (as.console) std::fflush(as.console);
  return 0;
}

int runCommandLine(AsmState& as, const std::vector<std::string>& args) {
  const AsmMachine& machine = *as.machine;
  // The environment sets the default layout; --diagnostics on the command line wins.
  as.gnuDiagnostics = platform::getEnv("SIXKIT_DIAGNOSTICS") == "gnu";
  if (!platform::quietRun()) asmPrint(as, "%s\n", machine.banner);
  bool fromStdin = !readCommandLine(as, args);
  if (fromStdin) {
    as.deleteSource = false;
    // Said on the error stream, so that it never mixes with a module or listing on the output.
    if (platform::standardInputIsTerminal())
      std::fprintf(as.errorConsole,
                   "%s: reading the source from the terminal; end it with Ctrl-D (--help for the "
                   "usage).\n",
                   machine.stdinBase);
  }
  openOutputs(as, fromStdin ? std::string(machine.stdinBase) : as.sourceName);
  if (fromStdin) pushSourceFile(as, stdin, false, as.sourceName);
  as.files[0].retain = fromStdin && as.keepStandardInput;
  return finishRun(as, assembleSource(as));
}

}  // namespace

int runAssembler(const AsmMachine& machine, const std::vector<std::string>& args,
                 MachineState* state, FILE* console, FILE* errors) {
  AsmState as;
  as.state = state;
  as.console = console;
  as.errorConsole = errors;
  initAssembler(as, machine);
  int status = 1;
  try {
    status = runCommandLine(as, args);
  } catch (const AsmFatalStop&) {
    // The outputs are gone already; close what is still open.
    closeInsertedFiles(as);
    if (!as.files.empty() && as.files[0].ownsFile) std::fclose(as.files[0].file);
    as.files.clear();
  }
  freeSymbols(as);
  if (console) std::fflush(console);
  return status;
}
