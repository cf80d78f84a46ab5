// The driver: command line, files, the loop over source lines, the listing and the end of the
// run.
#include "asmcore/driver.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "asmcore/emit.h"
#include "asmcore/lexer.h"
#include "asmcore/macros.h"
#include "asmcore/report.h"
#include "asmcore/statement.h"
#include "objfmt/filename.h"
#include "objfmt/module.h"
#include "platform/cli.h"
#include "platform/files.h"

namespace asmcore {
namespace {

constexpr size_t SOURCE_BYTES_PER_SYMBOL = 64;
constexpr long EXPECT_FROM_SIZE = 1 << 20;

// What every pass starts from; the symbol table and the reference lists carry over.
void resetPassState(AsmState& as) {
  as.pass.codeCounter = as.pass.dataCounter = as.pass.bssCounter = 0;
  as.pass.location = 0;
  as.pass.inData = false;
  as.pass.errorCount = 0;
  as.sources.lineNumber = 0;
  as.pass.endFlag = false;
  as.pass.tooLarge = false;
  as.object.pendingCount = 0;
  resetMacroPass(as);
}

Flow listLine(AsmState& as) {
  if (!as.listing.file || !as.scan.lineFromMain || !as.pass.writeOutput) return Flow::Go;
  if (!as.listing.writeLine(as.scan.line, as.scan.listedLineNumber, as.scan.lineFromExpansion,
                            as.pass.lineStart))
    return fatalError(as, "Error writing to listing file.");
  return Flow::Go;
}

// A file that holds NUL bytes is no source text (a linked program or an object module named by
// mistake): the run stops, naming it, with the source's likely name when that exists.
void refuseBinary(AsmState& as, const SourceFile& src) {
  std::string hint;
  if (&src == &as.sources.files[0] && !src.name.empty()) {
    std::string text = objfmt::replaceExtension(src.name, as.machine->sourceExt);
    if (text != src.name && platform::fileExists(text)) hint = "; the source is " + text;
  }
  std::string name = src.name.empty() ? "The standard input" : src.name;
  if (as.reports.console) std::fflush(as.reports.console);
  FILE* err = as.reports.errorConsole ? as.reports.errorConsole : stderr;
  std::fprintf(err, "FATAL ERROR: %s holds binary data, not source text%s.\n", name.c_str(),
               hint.c_str());
  as.pass.stopped = true;
  as.pass.endFlag = true;
  ++as.pass.errorCount;
}

// The next line of the current file, going back to the outer file at the end of an inserted
// one; at the main file's end the line "\tEND\n". False when the run stops.
bool nextLine(AsmState& as) {
  as.scan.lineFromExpansion = false;
  if (!as.macros.expansions.empty() && nextExpansionLine(as)) {
    as.scan.lineFromExpansion = true;
    as.scan.lineFromMain = as.sources.files.size() == 1;
    return true;
  }
  if (as.pass.endFlag) return false;  // the expansions stopped the pass
  for (;;) {
    bool got = readSourceLine(as.sources.files.back(), as.scan.line, as.scan.lineLength);
    if (as.sources.files.back().binary) {
      refuseBinary(as, as.sources.files.back());
      return false;
    }
    if (got) {
      const char* name;
      int length;
      if (as.symbols.large() && labelAhead(as.sources.files.back(), name, length))
        as.symbols.prefetch(name, length);
      break;
    }
    if (as.sources.files.size() > 1) {
      as.sources.popInserted();
      // An expansion that inserted the file goes on where it was.
      if (!as.macros.expansions.empty() && nextExpansionLine(as)) {
        as.scan.lineFromExpansion = true;
        as.scan.lineFromMain = as.sources.files.size() == 1;
        return true;
      }
      continue;
    }
    std::strcpy(as.scan.line, "\tEND\n");
    as.scan.lineLength = 4;
    as.scan.atSourceEnd = true;
    break;
  }
  as.scan.lineFromMain = as.sources.files.size() == 1;
  return true;
}

// Stop: a fatal error during a line; nothing after that line is assembled, listed or ended.
Flow runPass(AsmState& as) {
  while (!as.pass.endFlag) {
    resetLine(as);
    // An empty or comment line of a file, where no listing, macro definition or
    // skipped conditional looks at its text, is stepped over unread: it would assemble to
    // nothing.
    if (SourceFile& src = as.sources.files.back(); quietLineNext(src)) {
      if (!as.listing.file && as.macros.expansions.empty() && !as.macros.defining &&
          as.macros.conditionals.empty() && skipQuietLine(src)) {
        ++as.sources.lineNumber;
        as.listing.count = 0;
        as.pass.lineStart = as.pass.location;
        const char* name;
        int length;
        if (as.symbols.large() && labelAhead(src, name, length)) as.symbols.prefetch(name, length);
        continue;
      }
    }
    if (!nextLine(as)) break;
    as.scan.pos = 0;
    if (!as.scan.lineFromExpansion)
      ++as.sources.lineNumber;  // expansion lines report their call's line
    as.scan.listedLineNumber = as.sources.lineNumber;
    as.scan.errorOnLine = false;
    HeldLine held = as.macros.defining || !as.macros.conditionals.empty() ? interceptLine(as)
                                                                          : HeldLine::Assembled;
    if (held == HeldLine::Assembled) {
      if (!assembleStatement(as)) reportError(as, "SYNTAX ERROR");
    } else {
      as.listing.count = 0;
      as.pass.lineStart = as.pass.location;
    }
    if (as.pass.fatalStop) return Flow::Stop;  // symbol storage ran out during the line
    if (held != HeldLine::Skipped && listLine(as) == Flow::Stop) return Flow::Stop;
  }
  emitEnd(as);
  if (as.pass.inData)
    as.pass.dataCounter = as.pass.location;
  else
    as.pass.codeCounter = as.pass.location;
  return Flow::Go;
}

// Forward branches whose label turned out to be of their own module and segment, and too far.
void checkPendingBranches(AsmState& as) {
  for (const PendingBranch& b : as.checks.pendingBranches) {
    if (b.symbol->kind != (b.inData ? objfmt::SYM_DATA : objfmt::SYM_CODE)) continue;
    uint16_t target = static_cast<uint16_t>(b.symbol->value + b.offset);
    int d = static_cast<int16_t>(static_cast<uint16_t>(target - b.next));
    if (d > 127 || d < -128) reportErrorAt(as, b.place, "Branch out of range");
  }
  as.checks.pendingBranches.clear();
}

}  // namespace

int assembleSource(AsmState& as) {
  for (;;) {
    if (runPass(as) == Flow::Stop) return 1;
    closeOpenBlocks(as);
    checkPendingBranches(as);
    if (as.pass.errorCount || !as.machine->betweenPasses || !as.machine->betweenPasses(as)) break;
    if (!as.sources.rewind()) {
      // Another pass was asked for and cannot be made: the run fails, it never finishes the
      // module from the first pass alone.
      if (as.machine->rewindFailed)
        as.machine->rewindFailed(as);
      else
        reportRunError(as, "The source cannot be read a second time.");
      ++as.pass.errorCount;
      break;
    }
    ++as.pass.number;
    as.pass.redefineLabels = true;
    resetPassState(as);
  }
  if (as.pass.errorCount == 0) finishModule(as);
  as.object.drain();
  if (as.object.failed()) {
    reportRunError(as, "Error writing to output file.");
    ++as.pass.errorCount;
  }
  return as.pass.errorCount ? 1 : 0;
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

Flow addIncludeDir(AsmState& as, const std::string& dir) {
  if (as.sources.includeDirs.size() == INCLUDE_DIRS_MAX)
    return fatalError(as, "Too many -I options");
  as.sources.includeDirs.push_back(dir);
  return Flow::Go;
}

// An output that is the same file as the source, however it is named, would destroy it: the run
// stops before the output's final name is touched. `fromFile`: the source is a named file, else
// standard input.
Flow refuseOverwrite(AsmState& as, const std::string& output, bool fromFile) {
  bool same = fromFile ? platform::sameFile(output, as.options.sourceName)
                       : platform::isStandardInput(output);
  if (same)
    return fatalError(as, "Output file %s is the source file; nothing written.", output.c_str());
  return Flow::Go;
}

// The source as typed, else with the machine's extension; fatal (no file) when neither opens.
OwnedFile openSource(AsmState& as, const std::string& word) {
  const AsmMachine& machine = *as.machine;
  errno = 0;
  FILE* source = platform::openRead(word);
  std::string opened = word;
  if (!source) {
    opened = objfmt::replaceExtension(word, machine.sourceExt);
    errno = 0;
    source = platform::openRead(opened);
  }
  if (!source && (platform::isSpecialFile(word) || platform::isSpecialFile(opened))) {
    (void)fatalError(as, "Can't open input file %s: not a regular file.", word.c_str());
    return OwnedFile();
  }
  if (!source) {
    int err = platform::fileExists(opened) ? (errno ? errno : EACCES) : ENOENT;
    if (machine.dosErrorNumbers)
      (void)fatalError(as, "Can't open input file %s. %d", word.c_str(), dosError(err, false));
    else
      (void)fatalError(as, "Can't open input file %s.", word.c_str());
    return OwnedFile();
  }
  OwnedFile file(source);
  as.options.sourceName = opened;
  // An -O file named earlier must not be the source.
  if (as.options.objectFromOption && refuseOverwrite(as, as.options.objectName, true) == Flow::Stop)
    return OwnedFile();
  return file;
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
Flow addDefine(AsmState& as, const std::string& definition) {
  size_t eq = definition.find('=');
  std::string name = definition.substr(0, eq);
  uint16_t value = 1;
  auto nameStart = [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '.' || c == '_';
  };
  bool good = !name.empty() && name.size() <= NAME_MAX_CHARS && nameStart(name[0]);
  for (char c : name) good = good && (nameStart(c) || std::isdigit(static_cast<unsigned char>(c)));
  if (!good) return fatalError(as, "Bad symbol name in -D %s.", definition.c_str());
  if (eq != std::string::npos && !parseDefineValue(definition.substr(eq + 1), value))
    return fatalError(as, "Bad value in -D %s (a number from 0 to 65535: 12, $0C, 0x0C, %%1100).",
                      definition.c_str());
  AsmSymbol* s = symbolOf(as, name.data(), static_cast<int>(name.size()));
  if (!s) return Flow::Stop;
  s->kind = objfmt::SYM_ABSOLUTE;  // a later -D of the same name wins
  s->value = value;
  return Flow::Go;
}

// What the command line names: a source file, the standard input, or a fatal stop.
enum class [[nodiscard]] SourceNamed{File, StandardInput, Stop};

// -O FILE (the next word): the object file, created at once. `w` moves past FILE.
Flow optionO(AsmState& as, const std::vector<std::string>& words, size_t& w, bool haveSource) {
  if (as.options.objectFromOption) return fatalError(as, "More than one output file.");
  if (w + 1 >= words.size()) return fatalError(as, "No output file name after -O.");
  as.options.objectName = words[++w];
  as.options.objectFromOption = true;
  if (haveSource && refuseOverwrite(as, as.options.objectName, true) == Flow::Stop)
    return Flow::Stop;
  as.object.file.reset(platform::createFile(as.options.objectName));
  if (!as.object.file)
    return fatalError(as, "Can't open output file %s.", as.options.objectName.c_str());
  return Flow::Go;
}

// The command line: options, the -O file (created at once) and the source (opened at once);
// then INCL65. A named source becomes the run's main file at once.
SourceNamed readCommandLine(AsmState& as, const std::vector<std::string>& args) {
  const AsmMachine& machine = *as.machine;
  // Each argument is one word as the shell gave it, blanks and all.
  const std::vector<std::string>& words = args;
  bool haveSource = false, sawStandardInput = false;
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string& word = words[w];
    if (word == "-ZAP") {
      as.options.deleteSource = true;
      continue;
    }
    if (word == "-MD") {
      as.options.dependencyFile = true;
      continue;
    }
    if (word.starts_with("--diagnostics=")) {
      std::string layout = word.substr(14);
      if (layout != "gnu" && layout != "classic") {
        (void)fatalError(as, "Unknown diagnostics layout %s (gnu or classic).", layout.c_str());
        return SourceNamed::Stop;
      }
      as.reports.gnu = layout == "gnu";
      continue;
    }
    if (word[0] == '-') {
      for (size_t i = 1; i < word.size(); ++i) {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
        if (letter == 'I') {
          // An empty directory adds nothing, as an empty INCL65 entry does.
          if (i + 1 < word.size() && addIncludeDir(as, word.substr(i + 1)) == Flow::Stop)
            return SourceNamed::Stop;
          break;
        }
        if (letter == 'D') {
          // -DNAME[=VALUE] or -D NAME[=VALUE]: the rest of the argument, else the next one.
          std::string definition = word.substr(i + 1);
          if (definition.empty()) {
            if (w + 1 >= words.size()) {
              (void)fatalError(as, "No symbol name after -D.");
              return SourceNamed::Stop;
            }
            definition = words[++w];
          }
          if (addDefine(as, definition) == Flow::Stop) return SourceNamed::Stop;
          break;
        }
        if (letter == 'L') {
          as.options.listing = true;
        } else if (letter == 'O') {
          if (optionO(as, words, w, haveSource) == Flow::Stop) return SourceNamed::Stop;
        } else {
          OptionUse use = machine.option ? machine.option(as, letter) : OptionUse::Unknown;
          if (use == OptionUse::Unknown) {
            (void)fatalError(as, "Bad option: %c.", word[i]);
            return SourceNamed::Stop;
          }
          if (use == OptionUse::TakesRest) break;
        }
      }
      continue;
    }
    if (haveSource || sawStandardInput) {
      (void)fatalError(as, "More than one input file, using first.");
      return SourceNamed::Stop;
    }
    // /dev/stdin (or /dev/fd/0) is the standard input itself, read as if no source were named,
    // so the module is named after the assembler, not "/dev/stdin.r".
    if (platform::namesStandardInput(word)) {
      sawStandardInput = true;
      continue;
    }
    haveSource = true;
    OwnedFile source = openSource(as, word);
    if (!source) return SourceNamed::Stop;
    as.sources.push(std::move(source), as.options.sourceName);
  }
  std::string incl = platform::getEnv("INCL65");
  for (size_t i = 0; i < incl.size();) {
    size_t semi = incl.find(';', i);
    if (semi == std::string::npos) semi = incl.size();
    if (semi > i && addIncludeDir(as, incl.substr(i, semi - i)) == Flow::Stop)
      return SourceNamed::Stop;
    i = semi + 1;
  }
  return haveSource ? SourceNamed::File : SourceNamed::StandardInput;
}

// The default object file and the listing, then the header's place in the object file, written
// even when a first pass is to write nothing else.
Flow openOutputs(AsmState& as, const std::string& base) {
  const AsmMachine& machine = *as.machine;
  bool fromFile = !as.options.sourceName.empty();
  if (as.options.objectFromOption && !fromFile &&
      refuseOverwrite(as, as.options.objectName, false) == Flow::Stop)
    return Flow::Stop;
  if (!as.options.objectFromOption) {
    as.options.objectName = objfmt::replaceExtension(base, ".r");
    if (refuseOverwrite(as, as.options.objectName, fromFile) == Flow::Stop) return Flow::Stop;
    errno = 0;
    as.object.file.reset(platform::createFile(as.options.objectName));
    if (!as.object.file) {
      if (machine.dosErrorNumbers)
        return fatalError(as, "Unable to create output file, %s. %d", as.options.objectName.c_str(),
                          dosError(errno, true));
      return fatalError(as, "Unable to create output file, %s.", as.options.objectName.c_str());
    }
  }
  if (as.options.dependencyFile &&
      refuseOverwrite(as, objfmt::replaceExtension(as.options.objectName, ".d"), fromFile) ==
          Flow::Stop)
    return Flow::Stop;
  if (as.options.listing) {
    as.listing.name = objfmt::replaceExtension(
        machine.listNameFromObject ? as.options.objectName : base, machine.listExt);
    if (refuseOverwrite(as, as.listing.name, fromFile) == Flow::Stop) return Flow::Stop;
    as.listing.file.reset(platform::createFile(as.listing.name));
    if (!as.listing.file)
      return fatalError(as, "Unable to create listing file, %s.", as.listing.name.c_str());
  }
  putHeaderPlace(as);
  return Flow::Go;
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
  std::string rule = makeName(as.options.objectName) + ":";
  if (!as.options.sourceName.empty()) rule += " " + makeName(as.options.sourceName);
  for (const std::string& d : as.options.dependencies) rule += " \\\n " + makeName(d);
  rule += "\n";
  std::string name = objfmt::replaceExtension(as.options.objectName, ".d");
  FILE* f = platform::createFile(name);
  if (!f) return false;
  bool ok = std::fwrite(rule.data(), 1, rule.size(), f) == rule.size();
  return platform::closeHeld(f, ok) == 0;
}

// Closes every file of the run. The module, held under its temporary name, takes its final
// name only when the run succeeded; the source goes with -ZAP. Returns the exit status (1 with
// as.pass.fatalStop set when a fatal error stopped the run).
int finishRun(AsmState& as, int status) {
  // The header goes in last, so its bytes may still wait in the buffer when the file closes.
  bool closed = platform::closeHeld(as.object.file.release(), true) == 0;
  if (!closed && status == 0) {
    reportRunError(as, "Error writing to output file.");
    ++as.pass.errorCount;
    status = 1;
  }
  if (as.pass.stopped) as.listing.file.reset();  // a run that read no source text lists nothing
  if (as.listing.file) {
    bool listed = platform::closeWritten(as.listing.file.release(), true) == 0;
    if (!listed) {
      platform::discardHeld();  // the run fails: no module
      (void)fatalError(as, "Error writing to listing file.");
      return 1;
    }
  }
  as.sources.files.clear();
  if (status != 0) {
    if (!as.pass.stopped)
      asmPrint(as, "%d errors, maxpc=%04x\n", as.pass.errorCount, as.pass.location);
    if (as.reports.console) std::fflush(as.reports.console);
    platform::discardHeld();
    return 1;
  }
  if (as.options.dependencyFile && !writeDependencies(as)) {
    platform::discardHeld();
    (void)fatalError(as, "Unable to write dependency file %s.",
                     objfmt::replaceExtension(as.options.objectName, ".d").c_str());
    return 1;
  }
  if (platform::commitHeld() != 0) {
    reportRunError(as, "Error writing to output file.");
    return 1;
  }
  if (as.options.deleteSource) platform::deleteFile(as.options.sourceName);
  if (as.reports.console) std::fflush(as.reports.console);
  return 0;
}

// The end of a run: its exit status, or the fatal stop (exit status 1).
struct [[nodiscard]] RunEnd {
  int status;
  Flow flow;
};

RunEnd runCommandLine(AsmState& as, const std::vector<std::string>& args) {
  const AsmMachine& machine = *as.machine;
  // The environment sets the default layout; --diagnostics on the command line wins.
  as.reports.gnu = platform::getEnv("SIXKIT_DIAGNOSTICS") == "gnu";
  if (!platform::quietRun()) asmPrint(as, "%s\n", machine.banner);
  SourceNamed named = readCommandLine(as, args);
  if (named == SourceNamed::Stop) return {1, Flow::Stop};
  bool fromStdin = named == SourceNamed::StandardInput;
  if (fromStdin) {
    as.options.deleteSource = false;
    // Said on the error stream, so that it never mixes with a module or listing on the output.
    if (platform::standardInputIsTerminal())
      std::fprintf(as.reports.errorConsole,
                   "%s: reading the source from the terminal; end it with Ctrl-D (--help for the "
                   "usage).\n",
                   machine.stdinBase);
  }
  if (openOutputs(as, fromStdin ? std::string(machine.stdinBase) : as.options.sourceName) ==
      Flow::Stop)
    return {1, Flow::Stop};
  if (fromStdin) as.sources.pushBorrowed(stdin, as.options.sourceName);
  // Sources hold about one symbol in 64 bytes (labels, and names used before their definition).
  // A smaller source starts from the small table: growing it costs less there than clearing one
  // sized from an estimate that comments inflate.
  long size = platform::fileLength(as.sources.files[0].file);
  if (size >= EXPECT_FROM_SIZE)
    as.symbols.expect(static_cast<size_t>(size) / SOURCE_BYTES_PER_SYMBOL);
  as.sources.files[0].retain = fromStdin && as.options.keepStandardInput;
  int status = assembleSource(as);
  if (as.pass.fatalStop) return {1, Flow::Stop};  // stopped during a line
  status = finishRun(as, status);
  return {status, as.pass.fatalStop ? Flow::Stop : Flow::Go};
}

}  // namespace

// A run that stops leaves no object module or listing behind, not even an empty one: the state's
// parts remove the files this run created (still under their temporary names) as they go, and
// the held outputs are discarded; an earlier module or listing of the name stays as it was.
int runAssembler(const AsmMachine& machine, const std::vector<std::string>& args,
                 MachineState* state, FILE* console, FILE* errors) {
  RunEnd end{1, Flow::Go};
  {
    AsmState as(machine);
    as.state = state;
    as.reports.console = console;
    as.reports.errorConsole = errors;
    end = runCommandLine(as, args);
  }
  if (end.flow == Flow::Stop) platform::discardHeld();
  if (console) std::fflush(console);
  return end.status;
}

}  // namespace asmcore
