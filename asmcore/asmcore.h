// The assembler front end shared by the 6502 assembler and the pseudo-code assembler: the run
// state, the lexer, symbols, expressions, directives, the object writer and the driver. A program
// supplies its instruction table and classes through an AsmMachine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "objfmt/module.h"
#include "platform/bytes.h"

// Assemblers' own flag: the symbol was defined by a label.
constexpr uint8_t SYMF_LABEL = 0x40;

constexpr int LINE_MAX_CHARS = 118;    // characters kept of a source line
constexpr int LINE_BUFFER_SIZE = 120;  // + newline + terminating zero
// The line reader stores 16 bytes at a time, and the lexer reads names 8 bytes at a time: the
// line's storage reaches that far past its newline.
constexpr int LINE_STORAGE = LINE_BUFFER_SIZE + 16;
constexpr int NAME_MAX_CHARS = 63;  // characters kept of a name
// The lower-case name a machine's opcode look-up gets: zero-terminated, and never less than 8
// bytes of storage, so that short names can be read as one word.
constexpr int LOWER_NAME_SIZE = NAME_MAX_CHARS + 8;
constexpr int EXPR_POOL_SIZE = 50;     // nodes of one expression
constexpr int EXPR_BUFFER_SIZE = 128;  // bytes of one encoded expression
constexpr int PENDING_MAX = 16;        // absolute bytes gathered behind one item byte
constexpr int INSERT_DEPTH_MAX = 5;    // inserted files open at once
constexpr int INCLUDE_DIRS_MAX = 16;
constexpr int LISTED_BYTES_MAX = 128;    // more than any 118-character line can emit
constexpr size_t INSERT_PATH_MAX = 255;  // longest directory + '/' + name tried for instxt

// Tokens. Characters 0..127 stand for themselves (punctuation); a mnemonic is TOK_CLASS + class.
constexpr int TOK_NONE = -1;  // no pushed-back token
constexpr int TOK_EOL = 256;
constexpr int TOK_LABEL = 257;
constexpr int TOK_SYMBOL = 258;
constexpr int TOK_REGISTER = 259;
constexpr int TOK_NUMBER = 260;
constexpr int TOK_STRING = 261;
constexpr int TOK_ERROR = 262;
constexpr int TOK_CLASS = 512;

// Statement classes of the directives both assemblers share. A machine's instruction classes
// start at CLASS_MACHINE.
enum : int {
  CLASS_EQU = 1,
  CLASS_WEAK,
  CLASS_CSEG,
  CLASS_DSEG,
  CLASS_BSS,
  CLASS_GLOBAL,
  CLASS_PUBLIC,  // public, ext, func
  CLASS_FCB,
  CLASS_FDB,
  CLASS_FCC,
  CLASS_RMB,
  CLASS_ENTRY,
  CLASS_INSTXT,
  CLASS_END,
  // Recognised in the mnemonic position only, so that no older source changes meaning.
  CLASS_MACRO,
  CLASS_ENDM,
  CLASS_IF,
  CLASS_ELSE,
  CLASS_ENDIF,
  CLASS_IFDEF,
  CLASS_IFNDEF,
  CLASS_INCBIN,
  CLASS_MACROCALL,  // a defined macro's name (no table row: the lexer finds it)
  CLASS_MACHINE = 32,
};

struct AsmSymbol {
  AsmSymbol* chain;  // next in the same hash bucket
  AsmSymbol* link;   // next in the reference list holding this one
  uint32_t hash;
  int32_t index;  // position in its reference list, -1 while not numbered
  uint16_t value;
  uint16_t branchIndex;  // squeezable branches before the label's definition (pseudo-code)
  uint8_t flags;
  uint8_t kind;
  uint8_t nameLength;
  char name[NAME_MAX_CHARS + 1];  // only nameLength + 1 bytes are allocated
};

enum : uint8_t { EXPR_NODE_CONSTANT, EXPR_NODE_SYMBOL, EXPR_NODE_BINARY, EXPR_NODE_NEGATE };

struct ExprNode {
  uint16_t value;  // constant, or the operator character
  uint8_t type;
  AsmSymbol* symbol;  // symbol reference
  ExprNode* left;
  ExprNode* right;  // also the operand of a negation
};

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
  // Option letters other than I, L and O (upper case): 0 unknown (fatal "Bad option"),
  // 1 taken, 2 taken and the rest of the argument is ignored.
  int (*option)(AsmState& as, char letter) = nullptr;
  // Looks up a lower-case name (in LOWER_NAME_SIZE bytes of storage): its class, with *row set
  // to its table row, or -1.
  int (*lookupOpcode)(const char* name, int length, const void** row) = nullptr;
  // Assembles a statement of a class at or above CLASS_MACHINE; false fails the statement.
  bool (*assembleInstruction)(AsmState& as, int cls, const void* row) = nullptr;
  // Called at each label definition, after the label took its value (may be null).
  void (*onLabel)(AsmState& as, AsmSymbol* symbol) = nullptr;
  // Called after a pass without errors; true asks for another pass over the rewound source
  // (may be null). It also sets what the next pass writes (AsmState::writeOutput).
  bool (*betweenPasses)(AsmState& as) = nullptr;
  // Called when another pass was asked for but the source cannot be read again (standard input
  // whose text was not kept): reports why. The run then fails and writes no module.
  void (*rewindFailed)(AsmState& as) = nullptr;
};
struct SourceFile {
  FILE* file = nullptr;
  bool ownsFile = false;
  int lineNumber = 0;
  std::string name;
  bool retain = false;  // every byte read stays in the buffer, so the file can be read again
  bool binary = false;  // a NUL byte was read: this is no source text
  // Bytes read ahead from the file, filtered lazily. The buffer holds `capacity` bytes and 16
  // more, and the 16 bytes behind the last one read are zeros.
  size_t pos = 0, len = 0;
  bool eof = false;
  std::unique_ptr<uint8_t[]> buffer;
  size_t capacity = 0;
};

// Where a problem was found, kept for a report made later (an undefined symbol at the end, a
// branch whose label comes after it).
struct SourcePlace {
  std::string file;  // as the file was opened
  int line = 0;
  int column = 0;    // scan position in the line, from 0
  std::string text;  // the line with its newline
};

// A forward branch to a label: checked for reach once the pass knows the label.
struct PendingBranch {
  AsmSymbol* symbol;
  uint16_t offset;  // added to the label's value
  uint16_t next;    // location after the displacement byte
  bool inData;
  SourcePlace place;
};

constexpr int MACRO_PARAMS_MAX = 9;
constexpr int MACRO_DEPTH_MAX = 32;  // expansions open at once (a macro calling itself stops here)
// Lines all expansions of a pass may give: a macro that calls itself twice would otherwise make
// 2^32 of them.
constexpr uint32_t EXPANDED_LINES_MAX = 1u << 20;

struct MacroDef {
  std::string name;                 // lower case: called in any case, as mnemonics are
  std::vector<std::string> params;  // named parameters, \NAME in the body (also \1 to \9)
  std::vector<std::string> body;    // the lines as written, each with its newline
  SourcePlace place;                // the macro line
  int pass = 0;                     // the pass that defined it
};

struct Expansion {
  const MacroDef* macro;
  size_t next = 0;  // body line to read next
  std::vector<std::string> args;
  unsigned serial;   // \@: unique to this expansion within the pass
  size_t fileDepth;  // inserted files open at the call
};

struct Conditional {
  bool taking;        // lines are assembled
  bool parentTaking;  // the enclosing lines are
  bool done;          // a branch of this if was taken
  bool elseSeen;
  SourcePlace place;  // the if line
};

struct AsmState {
  const AsmMachine* machine = nullptr;
  FILE* console = stdout;       // reports; null discards them
  FILE* errorConsole = stderr;  // fatal messages, warnings, and reports in the gnu layout
  // --diagnostics=gnu or SIXKIT_DIAGNOSTICS=gnu: every problem as FILE:LINE:COLUMN: error: or
  // warning: on the error stream, with the source line and a caret.
  bool gnuDiagnostics = false;
  int warningCount = 0;

  // Options and files.
  bool listing = false;
  bool deleteSource = false;
  bool keepStandardInput = false;  // standard input as source is kept for a second pass
  std::vector<std::string> includeDirs;
  std::string sourceName;  // as opened
  std::string objectName;
  std::string listingName;
  FILE* objectFile = nullptr;
  FILE* listingFile = nullptr;
  bool objectFromOption = false;
  // Opens inserted files (empty: openRead). Lets a caller serve them from elsewhere.
  std::function<FILE*(const std::string& name)> openFile;
  MachineState* state = nullptr;  // the program's own run state

  // Source files: [0] is the main file, the rest are inserted ones.
  std::vector<SourceFile> files;

  // Line state.
  char line[LINE_STORAGE] = {};
  int lineLength = 0;  // where the line's newline stands
  int pos = 0;
  int lineNumber = 0;        // of the current file
  int listedLineNumber = 0;  // the line's own number, kept for the listing
  bool lineFromMain = true;
  bool errorOnLine = false;
  bool mnemonicSeen = false;
  bool operandStarted = false;
  int pushedToken = TOK_NONE;
  bool stringMode = false;

  // Token values.
  AsmSymbol* currentSymbol = nullptr;  // the symbol of the last name looked up in the run
  uint16_t tokenValue = 0;
  int tokenRegister = 0;  // 0 a, 1 x, 2 y
  char stringText[LINE_BUFFER_SIZE] = {};
  int stringLength = 0;
  char stringDelimiter = 0;
  bool stringClosed = false;  // the string ended at its closing delimiter
  const void* currentRow = nullptr;
  int currentClass = 0;

  // Run state.
  int pass = 1;
  bool redefineLabels = false;  // labels may be defined again (a second pass)
  bool writeOutput = true;      // object items and listing are written in this pass
  int errorCount = 0;
  bool endFlag = false;
  bool stopped = false;   // the run stopped at once (a binary source): no summary
  bool tooLarge = false;  // a segment grew past 64 KiB
  uint16_t codeCounter = 0, dataCounter = 0, bssCounter = 0;
  uint16_t location = 0;
  uint16_t lineStart = 0;
  bool inData = false;

  // Symbol table.
  std::vector<AsmSymbol*> buckets;
  uint32_t symbolCount = 0;
  std::vector<uint8_t*> blocks;
  uint8_t* blockNext = nullptr;
  size_t blockLeft = 0;
  size_t storageUsed = 0;
  AsmSymbol* namedHead = nullptr;
  AsmSymbol* namedTail = nullptr;
  AsmSymbol* localHead = nullptr;
  AsmSymbol* localTail = nullptr;
  // '*' is the line-start offset from a hidden label at offset 0 of its segment (code, data),
  // made at the first use; a name no source can write, kept in the unnamed table.
  AsmSymbol* segmentStart[2] = {nullptr, nullptr};
  // The segment start the expression last parsed numbered, and the unnamed list's tail before
  // that, so that an expression that is never written leaves the table as it was.
  AsmSymbol* startNumbered = nullptr;
  AsmSymbol* tailBeforeStart = nullptr;

  // Expression.
  ExprNode pool[EXPR_POOL_SIZE];
  int poolUsed = 0;
  ExprNode* exprTree = nullptr;  // the folded tree of the expression last parsed
  uint8_t exprBuffer[EXPR_BUFFER_SIZE];
  int exprLength = 0;
  bool exprOverflow = false;

  // Object output.
  uint8_t pending[PENDING_MAX] = {};
  int pendingCount = 0;
  std::unique_ptr<uint8_t[]> outBuffer;
  size_t outCapacity = 0;
  size_t outCount = 0;       // bytes of outBuffer not yet written to the file
  uint32_t outPosition = 0;  // file position of the next byte
  bool outFailed = false;

  // Where each symbol first used before its definition was used (gnu layout only), and the
  // forward branches to check at the end of the pass.
  std::unordered_map<const AsmSymbol*, SourcePlace> firstUses;
  std::vector<PendingBranch> pendingBranches;

  // Macros, conditional assembly and what the module was made from.
  std::vector<std::unique_ptr<MacroDef>> macros;
  std::unordered_map<std::string, MacroDef*> macroByName;
  MacroDef* defining = nullptr;  // lines are kept for this macro until its endm
  std::vector<Expansion> expansions;
  unsigned macroSerial = 0;
  uint32_t expandedLines = 0;
  bool lineFromExpansion = false;
  bool atSourceEnd = false;  // the line is the "\tEND\n" put after the main file
  std::vector<Conditional> conditionals;
  // Each if's decision in the first pass, taken again by later passes so that they assemble the
  // same lines (a symbol defined further on is known to a second pass only).
  std::vector<bool> decisions;
  size_t decisionsUsed = 0;
  std::vector<std::pair<std::string, uint16_t>> defines;  // -D NAME=VALUE, in order
  bool dependencyFile = false;                            // -MD
  std::vector<std::string> dependencies;  // instxt and incbin files, as opened, first use first

  // Bytes of the line for the listing: value, or -1 for a byte the linker fills in.
  int16_t listed[LISTED_BYTES_MAX];
  int listedCount = 0;
};

// ---- driver (driver.cpp) ----
// Thrown by fatalError and symbolStorageExhausted once the message is out and the run's
// outputs are removed; runAssembler turns it into exit status 1.
struct AsmFatalStop {};

// Runs the whole assembler on a command line (arguments without the program name): prints
// the banner, assembles, writes the module and the listing. Returns the exit status. `state` is
// the machine's own run state (may be null); reports go to `console`, fatal messages to
// `errors`.
int runAssembler(const AsmMachine& machine, const std::vector<std::string>& args,
                 MachineState* state, FILE* console = stdout, FILE* errors = stderr);
// Assembles an already opened source into an already opened object file (null: nothing
// written): every pass, the end, the tables and header. Returns the exit status (0 or 1);
// does not delete files. May throw AsmFatalStop.
int assembleSource(AsmState& as);
// Sets up the state for a run (symbol table, counters).
void initAssembler(AsmState& as, const AsmMachine& machine);
void freeAssembler(AsmState& as);
void reportError(AsmState& as, const char* message);
// A warning on the error stream (both layouts); it never changes the module.
void reportWarning(AsmState& as, const char* message);
// The current line's place, for a report made later.
SourcePlace currentPlace(const AsmState& as);
// A line error at a kept place: counted as reportError counts.
void reportErrorAt(AsmState& as, const SourcePlace& place, const char* message);
// A problem of the whole run (no line of its own): in the classic layout MESSAGE on the console
// as it always was, in the gnu layout "FILE: error: MESSAGE" on the error stream.
void reportRunError(AsmState& as, const char* message);
[[noreturn, gnu::format(printf, 2, 3)]] void fatalError(AsmState& as, const char* format, ...);
// Symbol storage is used up: says so, removes the half-written object file, stops the run.
[[noreturn]] void symbolStorageExhausted(AsmState& as);
[[gnu::format(printf, 2, 3)]] void asmPrint(AsmState& as, const char* format, ...);

// ---- source lines (source.cpp) ----
void pushSourceFile(AsmState& as, FILE* file, bool owns, const std::string& name);
// Reads the next line of the current file into as.line; false at the end of that file.
bool readSourceLine(AsmState& as, SourceFile& source);
// Closes inserted files down to the main file, restoring its line number.
void closeInsertedFiles(AsmState& as);
// Opens an inserted file by the search rules; null when not found.
FILE* openInserted(AsmState& as, std::string& name, bool currentFirst);
// Rewinds the main file for another pass (false when it cannot be rewound: standard input or a
// pipe whose text was not kept).
bool rewindSource(AsmState& as);

// ---- lexer (lexer.cpp) ----
void resetLine(AsmState& as);
int nextToken(AsmState& as);
inline void ungetToken(AsmState& as, int token) { as.pushedToken = token; }
inline bool endsStatement(int token) { return token == TOK_EOL; }

// ---- symbols (symbols.cpp) ----
void initSymbols(AsmState& as);
void freeSymbols(AsmState& as);
AsmSymbol* lookupSymbol(AsmState& as, const char* name, int length);
void numberNamed(AsmState& as, AsmSymbol* symbol);
void numberLocal(AsmState& as, AsmSymbol* symbol);
bool isLocalName(const AsmSymbol* symbol);
// The label at offset 0 of the code or the data segment that '*' counts from.
AsmSymbol* segmentStartSymbol(AsmState& as, bool data);

// ---- expressions (expression.cpp) ----
// Parses, folds and encodes an expression; returns the token that ended it (TOK_EOL, ')' or
// ','), or TOK_ERROR.
int parseExpression(AsmState& as);
// An absolute value is encoded as the literal word: 0x11, low byte, high byte.
inline bool exprIsAbsolute(const AsmState& as) { return (as.exprBuffer[0] >> 4) == 1; }
inline uint16_t exprValue(const AsmState& as) { return platform::readWord(as.exprBuffer + 1); }
// The expression last parsed as a symbol plus a constant (sums and differences of constants and
// one symbol counted once): false for any other form, absolute ones included.
bool exprSymbolPlusConstant(const AsmState& as, AsmSymbol** symbol, uint16_t* offset);
// The expression last parsed as '*' plus or minus constants: its offset in the current segment,
// which a distance within that segment needs no link for.
bool exprLineLocation(const AsmState& as, uint16_t* offset);
// The expression last parsed is not written to the module after all (a branch whose distance
// is known): the segment start it numbered leaves the unnamed table again.
void forgetLineLocation(AsmState& as);
inline bool exprIsZeroPage(const AsmState& as) {
  return exprIsAbsolute(as) && exprValue(as) < 0x100;
}

// ---- object writer (objwrite.cpp) ----
void putObjectByte(AsmState& as, uint8_t b);
void putObjectBytes(AsmState& as, const uint8_t* bytes, size_t n);
// Moves the location counter on by N bytes, marking the module too large when the segment's
// size would pass 64 KiB.
inline void advanceLocation(AsmState& as, uint16_t n) {
  if (uint32_t{as.location} + n > 0xFFFF) as.tooLarge = true;  // the segment's size would wrap
  as.location = static_cast<uint16_t>(as.location + n);
}
// Records a byte for the listing (-1: one the linker fills in).
inline void recordListed(AsmState& as, int value) {
  if (as.listedCount < LISTED_BYTES_MAX) as.listed[as.listedCount++] = static_cast<int16_t>(value);
}
void flushBytes(AsmState& as);
// One absolute byte of the program, gathered with the bytes before it into one item.
inline void emitByte(AsmState& as, uint8_t b) {
  as.pending[as.pendingCount++] = b;
  recordListed(as, b);
  advanceLocation(as, 1);
  if (as.pendingCount == PENDING_MAX) flushBytes(as);
}
void emitValueByte(AsmState& as, bool high);
void emitValueWord(AsmState& as);
void emitBranchItem(AsmState& as);
void emitSegmentItem(AsmState& as, bool data);
void emitReserve(AsmState& as, uint16_t size);
void emitEntry(AsmState& as);
void emitEnd(AsmState& as);
// Writes both symbol tables, the padding and the header; counts undefined symbols.
void finishModule(AsmState& as);
// Writes buffered object bytes to the file.
void drainObject(AsmState& as);

// ---- statements and directives (statement.cpp) ----
bool assembleStatement(AsmState& as);
// Shared directives, callable from a machine's own classes.
bool assembleDirective(AsmState& as, int cls);
bool directiveSegment(AsmState& as, bool data);
bool directiveEnd(AsmState& as);
bool directiveRmb(AsmState& as);
bool directiveBytes(AsmState& as, bool words, bool allowSelect);
bool directiveInstxt(AsmState& as);

// ---- macros, conditional assembly, binary includes (macros.cpp) ----
// The new directives and macro calls.
bool assembleMacroDirective(AsmState& as, int cls);
// A line read while a macro is being defined or lines are skipped: 0 when it is to be assembled,
// 1 when it was kept in a macro's body (listed without bytes), 2 when it is skipped (not listed).
int interceptLine(AsmState& as);
// The next line of the innermost expansion into as.line; false when there is none to read now.
bool nextExpansionLine(AsmState& as);
// At the end of a pass: a macro without endm, an if without endif, reported at their lines.
void closeOpenBlocks(AsmState& as);
// What the pass starts from.
void resetMacroPass(AsmState& as);
// Looks up a macro by its lower-case name.
MacroDef* findMacro(AsmState& as, const char* lower, int length);
// Records a file the module was made from (for -MD).
void noteDependency(AsmState& as, const std::string& name);
