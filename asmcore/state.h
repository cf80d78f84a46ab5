// The run state of the front end, made of its parts: the options, the reports, the source
// stack, the line and its tokens, the pass, the symbol table, the expression, the object writer,
// the listing, the macros and the checks made at the end of a pass. Each part owns what it holds
// and lets go of it in its destructor. A program supplies its instruction table and classes
// through an AsmMachine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "asmcore/exprtree.h"
#include "asmcore/limits.h"
#include "asmcore/listing.h"
#include "asmcore/macrotable.h"
#include "asmcore/objwrite.h"
#include "asmcore/source.h"
#include "asmcore/symbols.h"

namespace asmcore {

struct AsmState;
// A program's own run state (the 6502 assembler's -C flag, the pseudo-code assembler's squeeze
// table). Each program, and each test machine, defines it once for itself; the front end only
// carries the pointer to it.
struct MachineState;

// How the directives both assemblers share differ between them. The defaults are the 6502
// assembler's rules.
struct DirectiveRules {
  bool byteSelect = true;  // fcb operands may be preceded by '<' or '>'
  // public/ext/func take a list of at least one name, each getting SYMF_GLOBAL added ("Need
  // symbol name." otherwise); else each name's flags become SYMF_GLOBAL and an empty list marks
  // the symbol named last.
  bool namesRequired = false;
  bool bssRedefinitionChecked = false;  // bss of a defined name in the first pass is reported
  // Message for a reserve whose size does not end the statement (the line is skipped); null:
  // the statement fails.
  const char* reserveExtra = nullptr;
  // Inserted files. Each null message means the statement fails without one.
  const char* insertTooDeep = nullptr;   // reported before the name is read; line skipped
  const char* insertBadName = nullptr;   // no delimited name; line skipped
  const char* insertNotFound = nullptr;  // reported, and the statement fails
};

// What a machine made of an option letter.
enum class OptionUse {
  Unknown,    // fatal "Bad option"
  Taken,      // the next letter of the argument is the next option
  TakesRest,  // the rest of the argument is ignored
};

// What a program adds to the shared front end.
struct AsmMachine {
  const char* banner = "";          // printed first, with a newline
  const char* stdinBase = "";       // base of the file names when the source is standard input
  const char* sourceExt = "";       // tried when the source name does not open as typed
  const char* listExt = "";         // extension of the listing
  bool listNameFromObject = false;  // listing named after the object file, not the source
  bool dosErrorNumbers = false;     // open failures of source and object name the DOS error number
  bool registers = false;           // a, x, y after the mnemonic are registers
  bool colonLabels = false;         // a name directly followed by ':' loses the colon
  bool hashTakesNext = false;       // name# also consumes the character after the '#'
  bool equAnywhere = false;         // '=' is the equ token wherever it stands
  DirectiveRules directives;
  // Option letters other than I, L and O (upper case).
  OptionUse (*option)(AsmState& as, char letter) = nullptr;
  // Looks up a lower-case name (in LOWER_NAME_SIZE bytes of storage): its class, with *row set
  // to its table row, or CLASS_NONE.
  int (*lookupOpcode)(const char* name, int length, const void** row) = nullptr;
  // Assembles a statement of a class at or above CLASS_MACHINE; false fails the statement.
  bool (*assembleInstruction)(AsmState& as, int cls, const void* row) = nullptr;
  // Called at each label definition, after the label took its value (may be null).
  void (*onLabel)(AsmState& as, AsmSymbol* symbol) = nullptr;
  // Called after a pass without errors; true asks for another pass over the rewound source
  // (may be null). It also sets what the next pass writes (PassState::writeOutput).
  bool (*betweenPasses)(AsmState& as) = nullptr;
  // Called when another pass was asked for but the source cannot be read again (standard input
  // whose text was not kept): reports why. The run then fails and writes no module.
  void (*rewindFailed)(AsmState& as) = nullptr;
};

// The command line's choices and the files the module is made from.
struct Options {
  bool listing = false;
  bool deleteSource = false;
  bool keepStandardInput = false;  // standard input as source is kept for a second pass
  std::string sourceName;          // as opened
  std::string objectName;
  bool objectFromOption = false;
  bool dependencyFile = false;            // -MD
  std::vector<std::string> dependencies;  // instxt and incbin files, as opened, first use first
};

// Where reports go and how they are laid out.
struct Reports {
  FILE* console = stdout;       // reports; null discards them
  FILE* errorConsole = stderr;  // fatal messages, warnings, and reports in the gnu layout
  // --diagnostics=gnu or SIXKIT_DIAGNOSTICS=gnu: every problem as FILE:LINE:COLUMN: error: or
  // warning: on the error stream, with the source line and a caret.
  bool gnu = false;
  int warningCount = 0;
};

// A forward branch to a label: checked for reach once the pass knows the label.
struct PendingBranch {
  AsmSymbol* symbol;
  uint16_t offset;  // added to the label's value
  uint16_t next;    // location after the displacement byte
  bool inData;
  SourcePlace place;
};

// What is checked at the end of a pass or the run.
struct EndChecks {
  // Where each symbol first used before its definition was used (gnu layout only).
  std::unordered_map<const AsmSymbol*, SourcePlace> firstUses;
  std::vector<PendingBranch> pendingBranches;
};

// The values of the token last read.
struct TokenValues {
  AsmSymbol* symbol = nullptr;  // the symbol of the last name looked up in the run
  uint16_t value = 0;
  int reg = 0;                       // 0 a, 1 x, 2 y
  char text[LINE_BUFFER_SIZE] = {};  // a string
  int textLength = 0;
  char delimiter = 0;
  bool closed = false;        // the string ended at its closing delimiter
  const void* row = nullptr;  // of the mnemonic
  int cls = 0;
};

// The line being assembled and the scan over it.
struct ScanState {
  char line[LINE_STORAGE] = {};
  int lineLength = 0;  // where the line's newline stands
  int pos = 0;
  int listedLineNumber = 0;  // the line's own number, kept for the listing
  bool lineFromMain = true;
  bool lineFromExpansion = false;
  bool atSourceEnd = false;  // the line is the "\tEND\n" put after the main file
  bool errorOnLine = false;
  bool mnemonicSeen = false;
  bool operandStarted = false;
  int pushedToken = TOK_NONE;
  bool stringMode = false;
};

// The pass: its number, what it writes, its errors and the location counters.
struct PassState {
  int number = 1;
  bool redefineLabels = false;  // labels may be defined again (a second pass)
  bool writeOutput = true;      // object items and listing are written in this pass
  int errorCount = 0;
  bool endFlag = false;
  bool stopped = false;  // the run stopped at once (a binary source): no summary
  // A fatal error stopped the run: nothing after it is assembled, written or reported.
  bool fatalStop = false;
  bool tooLarge = false;  // a segment grew past 64 KiB
  uint16_t codeCounter = 0, dataCounter = 0, bssCounter = 0;
  uint16_t location = 0;
  uint16_t lineStart = 0;
  bool inData = false;
};

struct AsmState {
  const AsmMachine* machine = nullptr;
  MachineState* state = nullptr;  // the program's own run state
  Options options;
  Reports reports;
  SourceStack sources;
  ScanState scan;
  TokenValues token;
  PassState pass;
  SymbolTable symbols;
  Expression expr;
  ObjectWriter object;
  Listing listing;
  MacroState macros;
  EndChecks checks;

  AsmState() = default;
  explicit AsmState(const AsmMachine& m) : machine(&m) {}
};

}  // namespace asmcore
