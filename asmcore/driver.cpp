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

// What every pass starts from; the symbol table and the reference lists carry over.
void resetPassState(AsmState& as) {
  as.codeCounter = as.dataCounter = as.bssCounter = 0;
  as.location = 0;
  as.inData = false;
  as.errorCount = 0;
  as.sources.lineNumber = 0;
  as.endFlag = false;
  as.tooLarge = false;
  as.object.pendingCount = 0;
  resetMacroPass(as);
}

void listLine(AsmState& as) {
  if (!as.listing.file || !as.lineFromMain || !as.writeOutput) return;
  if (!as.listing.writeLine(as.line, as.listedLineNumber, as.lineFromExpansion, as.lineStart))
    fatalError(as, "Error writing to listing file.");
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
  as.stopped = true;
  as.endFlag = true;
  ++as.errorCount;
}

// The next line of the current file, going back to the outer file at the end of an inserted
// one; at the main file's end the line "\tEND\n". False when the run stops.
bool nextLine(AsmState& as) {
  as.lineFromExpansion = false;
  if (!as.macros.expansions.empty() && nextExpansionLine(as)) {
    as.lineFromExpansion = true;
    as.lineFromMain = as.sources.files.size() == 1;
    return true;
  }
  if (as.endFlag) return false;  // the expansions stopped the pass
  for (;;) {
    bool got = readSourceLine(as.sources.files.back(), as.line, as.lineLength);
    if (as.sources.files.back().binary) {
      refuseBinary(as, as.sources.files.back());
      return false;
    }
    if (got) break;
    if (as.sources.files.size() > 1) {
      as.sources.popInserted();
      // An expansion that inserted the file goes on where it was.
      if (!as.macros.expansions.empty() && nextExpansionLine(as)) {
        as.lineFromExpansion = true;
        as.lineFromMain = as.sources.files.size() == 1;
        return true;
      }
      continue;
    }
    std::strcpy(as.line, "\tEND\n");
    as.lineLength = 4;
    as.atSourceEnd = true;
    break;
  }
  as.lineFromMain = as.sources.files.size() == 1;
  return true;
}

void runPass(AsmState& as) {
  while (!as.endFlag) {
    resetLine(as);
    if (!nextLine(as)) break;
    as.pos = 0;
    if (!as.lineFromExpansion) ++as.sources.lineNumber;  // expansion lines report their call's line
    as.listedLineNumber = as.sources.lineNumber;
    as.errorOnLine = false;
    HeldLine held = as.macros.defining || !as.macros.conditionals.empty() ? interceptLine(as)
                                                                          : HeldLine::Assembled;
    if (held == HeldLine::Assembled) {
      if (!assembleStatement(as)) reportError(as, "SYNTAX ERROR");
    } else {
      as.listing.count = 0;
      as.lineStart = as.location;
    }
    if (held != HeldLine::Skipped) listLine(as);
  }
  emitEnd(as);
  if (as.inData)
    as.dataCounter = as.location;
  else
    as.codeCounter = as.location;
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
    runPass(as);
    closeOpenBlocks(as);
    checkPendingBranches(as);
    if (as.errorCount || !as.machine->betweenPasses || !as.machine->betweenPasses(as)) break;
    if (!as.sources.rewind()) {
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
  as.object.drain();
  if (as.object.failed()) {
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
  if (as.sources.includeDirs.size() == INCLUDE_DIRS_MAX) fatalError(as, "Too many -I options");
  as.sources.includeDirs.push_back(dir);
}

// An output that is the same file as the source, however it is named, would destroy it: the run
// stops before the output's final name is touched. `fromFile`: the source is a named file, else
// standard input.
void refuseOverwrite(AsmState& as, const std::string& output, bool fromFile) {
  bool same = fromFile ? platform::sameFile(output, as.options.sourceName)
                       : platform::isStandardInput(output);
  if (same) fatalError(as, "Output file %s is the source file; nothing written.", output.c_str());
}

// The source as typed, else with the machine's extension; fatal when neither opens.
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
  if (!source && (platform::isSpecialFile(word) || platform::isSpecialFile(opened)))
    fatalError(as, "Can't open input file %s: not a regular file.", word.c_str());
  if (!source) {
    int err = platform::fileExists(opened) ? (errno ? errno : EACCES) : ENOENT;
    if (machine.dosErrorNumbers)
      fatalError(as, "Can't open input file %s. %d", word.c_str(), dosError(err, false));
    fatalError(as, "Can't open input file %s.", word.c_str());
  }
  as.options.sourceName = opened;
  // An -O file named earlier must not be the source.
  if (as.options.objectFromOption) refuseOverwrite(as, as.options.objectName, true);
  return OwnedFile(source);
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
  AsmSymbol* s = symbolOf(as, name.data(), static_cast<int>(name.size()));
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
      as.options.deleteSource = true;
      continue;
    }
    if (word == "-MD") {
      as.options.dependencyFile = true;
      continue;
    }
    if (word.starts_with("--diagnostics=")) {
      std::string layout = word.substr(14);
      if (layout != "gnu" && layout != "classic")
        fatalError(as, "Unknown diagnostics layout %s (gnu or classic).", layout.c_str());
      as.reports.gnu = layout == "gnu";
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
          as.options.listing = true;
        } else if (letter == 'O') {
          if (as.options.objectFromOption) fatalError(as, "More than one output file.");
          if (w + 1 >= words.size()) fatalError(as, "No output file name after -O.");
          as.options.objectName = words[++w];
          as.options.objectFromOption = true;
          if (haveSource) refuseOverwrite(as, as.options.objectName, true);
          as.object.file.reset(platform::createFile(as.options.objectName));
          if (!as.object.file)
            fatalError(as, "Can't open output file %s.", as.options.objectName.c_str());
        } else {
          OptionUse use = machine.option ? machine.option(as, letter) : OptionUse::Unknown;
          if (use == OptionUse::Unknown) fatalError(as, "Bad option: %c.", word[i]);
          if (use == OptionUse::TakesRest) break;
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
    OwnedFile source = openSource(as, word);
    as.sources.push(std::move(source), as.options.sourceName);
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
  if (as.options.objectFromOption && as.options.sourceName.empty())
    refuseOverwrite(as, as.options.objectName, false);
  if (!as.options.objectFromOption) {
    as.options.objectName = objfmt::replaceExtension(base, ".r");
    refuseOverwrite(as, as.options.objectName, !as.options.sourceName.empty());
    errno = 0;
    as.object.file.reset(platform::createFile(as.options.objectName));
    if (!as.object.file) {
      if (machine.dosErrorNumbers)
        fatalError(as, "Unable to create output file, %s. %d", as.options.objectName.c_str(),
                   dosError(errno, true));
      fatalError(as, "Unable to create output file, %s.", as.options.objectName.c_str());
    }
  }
  if (as.options.dependencyFile)
    refuseOverwrite(as, objfmt::replaceExtension(as.options.objectName, ".d"),
                    !as.options.sourceName.empty());
  if (as.options.listing) {
    as.listing.name = objfmt::replaceExtension(
        machine.listNameFromObject ? as.options.objectName : base, machine.listExt);
    refuseOverwrite(as, as.listing.name, !as.options.sourceName.empty());
    as.listing.file.reset(platform::createFile(as.listing.name));
    if (!as.listing.file)
      fatalError(as, "Unable to create listing file, %s.", as.listing.name.c_str());
  }
  putHeaderPlace(as);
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
// name only when the run succeeded; the source goes with -ZAP. Returns the exit status.
int finishRun(AsmState& as, int status) {
  // The header goes in last, so its bytes may still wait in the buffer when the file closes.
  bool closed = platform::closeHeld(as.object.file.release(), true) == 0;
  if (!closed && status == 0) {
    reportRunError(as, "Error writing to output file.");
    ++as.errorCount;
    status = 1;
  }
  if (as.stopped) as.listing.file.reset();  // a run that read no source text lists nothing
  if (as.listing.file) {
    bool listed = platform::closeWritten(as.listing.file.release(), true) == 0;
    if (!listed) {
      platform::discardHeld();  // the run fails: no module
      fatalError(as, "Error writing to listing file.");
    }
  }
  as.sources.files.clear();
  if (status != 0) {
    if (!as.stopped) asmPrint(as, "%d errors, maxpc=%04x\n", as.errorCount, as.location);
    if (as.reports.console) std::fflush(as.reports.console);
    platform::discardHeld();
    return 1;
  }
  if (as.options.dependencyFile && !writeDependencies(as)) {
    platform::discardHeld();
    fatalError(as, "Unable to write dependency file %s.",
               objfmt::replaceExtension(as.options.objectName, ".d").c_str());
  }
  if (platform::commitHeld() != 0) {
    reportRunError(as, "Error writing to output file.");
    return 1;
  }
  if (as.options.deleteSource) platform::deleteFile(as.options.sourceName);
  if (as.reports.console) std::fflush(as.reports.console);
  return 0;
}

int runCommandLine(AsmState& as, const std::vector<std::string>& args) {
  const AsmMachine& machine = *as.machine;
  // The environment sets the default layout; --diagnostics on the command line wins.
  as.reports.gnu = platform::getEnv("SIXKIT_DIAGNOSTICS") == "gnu";
  if (!platform::quietRun()) asmPrint(as, "%s\n", machine.banner);
  bool fromStdin = !readCommandLine(as, args);
  if (fromStdin) {
    as.options.deleteSource = false;
    // Said on the error stream, so that it never mixes with a module or listing on the output.
    if (platform::standardInputIsTerminal())
      std::fprintf(as.reports.errorConsole,
                   "%s: reading the source from the terminal; end it with Ctrl-D (--help for the "
                   "usage).\n",
                   machine.stdinBase);
  }
  openOutputs(as, fromStdin ? std::string(machine.stdinBase) : as.options.sourceName);
  if (fromStdin) as.sources.pushBorrowed(stdin, as.options.sourceName);
  // Sources hold about one symbol in 64 bytes (labels, and names used before their definition).
  long size = platform::fileLength(as.sources.files[0].file);
  if (size > 0) as.symbols.expect(static_cast<size_t>(size) / SOURCE_BYTES_PER_SYMBOL);
  as.sources.files[0].retain = fromStdin && as.options.keepStandardInput;
  return finishRun(as, assembleSource(as));
}

}  // namespace

// A run that stops leaves no object module or listing behind, not even an empty one: the state's
// parts remove the files this run created (still under their temporary names) as they go, and
// the held outputs are discarded; an earlier module or listing of the name stays as it was.
int runAssembler(const AsmMachine& machine, const std::vector<std::string>& args,
                 MachineState* state, FILE* console, FILE* errors) {
  int status = 1;
  bool stopped = false;
  {
    AsmState as(machine);
    as.state = state;
    as.reports.console = console;
    as.reports.errorConsole = errors;
    try {
      status = runCommandLine(as, args);
    } catch (const AsmFatalStop&) {
      stopped = true;
    }
  }
  if (stopped) platform::discardHeld();
  if (console) std::fflush(console);
  return status;
}

}  // namespace asmcore
