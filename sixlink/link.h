// The linker's state and its passes: command line, pass one (symbols, libraries, placement),
// the output image and pass two, and the symbol files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "objfmt/items.h"
#include "objfmt/module.h"
#include "platform/opened.h"

// One global name.
struct LinkSymbol {
  uint8_t type = 0;   // the type byte as read
  uint8_t flags = 0;  // the flags as read
  uint16_t value = 0;
  uint16_t segment = 0;
  LinkSymbol* hashNext = nullptr;
  LinkSymbol* next = nullptr;
  LinkSymbol* prev = nullptr;
  std::string name;
  // Where the symbol was first referred to (a reference or a common block), for the editor
  // layout of "Undefined symbol": an index into Link::fileNames, and the module's name.
  uint32_t useFile = NO_FILE;
  char useModule[objfmt::MODULE_NAME_SIZE] = {};
  static constexpr uint32_t NO_FILE = UINT32_MAX;
};

// A module as the map shows it: its file and name, and its code, data and udata as offsets
// from their starts (turned into addresses when the map is written) and sizes.
struct MapModule {
  uint32_t file;
  char name[objfmt::MODULE_NAME_SIZE + 1];
  uint32_t code;
  uint16_t codeSize, data, dataSize, udata, udataSize;
};

enum SymbolListId { LIST_CODE, LIST_DATA, LIST_UDATA, LIST_ABSOLUTE, LIST_UNDEFINED, LIST_COUNT };

// Names are hashed over all their characters: programs often name their symbols with one
// common prefix, which a hash of the first few characters would put into a single chain.
constexpr uint32_t SYMBOL_BUCKETS = 1u << 14;
constexpr int MAX_AREAS = 5;
constexpr int MAX_HOLES = 4;
constexpr int PAGE_SIZE = 1024;
constexpr int PAGE_COUNT = 1024;  // files up to 1 MiB
constexpr int PAGE_BUFFERS = 30;

struct Area {
  uint32_t low;
  uint32_t high;
  uint32_t resume;
};

// Pass-two work list: a file to open, or a module at an offset of the file opened last.
// A file record keeps the file's bytes as pass one read them, so pass two need not open and
// read every file again.
struct WorkRecord {
  bool isFile;
  uint32_t file;  // a file record's name: an index into Link::fileNames
  uint32_t offset;
  std::vector<uint8_t> bytes;
};

enum OutputFormat { FORMAT_DEFAULT, FORMAT_OVERLAY, FORMAT_IMAGE };
enum CodeModel { MODEL_NONE, MODEL_ORDINARY, MODEL_PARAGRAPH };

struct PageBuffer {
  int page = -1;  // -1: never held a page
  int length = 0;
  uint64_t stamp = 0;
  uint8_t data[PAGE_SIZE];
};

struct PageEntry {
  int buffer = -1;  // -1: none
  int length = 0;   // 0: never written to the file
};

struct Link {
  FILE* out = stdout;  // every message goes here
  FILE* err = stderr;  // except in the editor layout (--diagnostics=gnu), where problems go here
  bool gnu = false;

  // Options.
  uint16_t base = 0, codeStart = 0, dataStart = 0, udataStart = 0, stackTop = 0;
  uint16_t memryCode = 0, memryData = 0;
  bool baseGiven = false, codeGiven = false, dataGiven = false, udataGiven = false;
  bool stackGiven = false, xNonZero = false;
  bool verbose = false, quietCommons = false, linkDespiteErrors = false;
  bool writeSym = false, writeRsm = false;
  std::string outputName, firstInput, libraryPrefix;
  std::string mapName;  // -m NAME.map or --map=NAME: the map file, "" for none
  int holes = 0;
  // Every file read (modules, libraries, command files) by its device and inode at open, with
  // the name it was read under: an output is checked against them all with one stat.
  std::unordered_map<platform::FileId, uint32_t, platform::FileIdHash> inputs;  // -> fileNames

  // Messages.
  bool fileCurrent = false;
  std::string currentFile;
  char moduleName[objfmt::MODULE_NAME_SIZE + 1] = {};
  unsigned errors = 0;
  bool fatal = false;

  // Symbols.
  LinkSymbol* buckets[SYMBOL_BUCKETS] = {};
  std::deque<LinkSymbol> storage;
  LinkSymbol* heads[LIST_COUNT] = {};
  LinkSymbol* tails[LIST_COUNT] = {};

  // Pass one.
  std::vector<Area> areas;
  uint32_t codeExtent = 0;
  uint16_t dataOffset = 0, udataOffset = 0;
  uint16_t maxNamed = 0, maxUnnamed = 0;
  CodeModel model = MODEL_NONE;
  bool haveRoot = false;
  uint16_t rootCodeEnd = 0, rootDataSpan = 0, rootUdata = 0;
  std::string defaultExtension;
  std::vector<WorkRecord> work;
  std::vector<std::string> fileNames;  // every file read, in order (command files too)
  std::vector<MapModule> mapModules;   // every module placed, in order

  // Output format and addresses.
  OutputFormat format = FORMAT_DEFAULT;
  int headerLength = 4;
  uint8_t jumpOp = 0, callOp = 0;
  uint16_t headerUdata = 0;
  uint16_t udataEnd = 0;
  uint32_t imageSize = 0;

  // Pass two.
  std::vector<objfmt::IndexPair> namedIndex, unnamedIndex;
  std::vector<PageBuffer> buffers;
  PageEntry pages[PAGE_COUNT];
  uint64_t clock = 0;
  uint32_t fileLength = 0;
  int lastPage = 0;
  int64_t position = 0;
  int64_t offsetOfZero = 0;  // file offset of address 0
  FILE* output = nullptr;
  uint16_t entry = 0;
};

// Messages (printed on link.out). fatal() marks the run as ended; callers return at once.
[[gnu::format(printf, 2, 3)]] void note(Link& link, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void warning(Link& link, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void error(Link& link, const char* format, ...);
// An error about a file and module other than the current one (file nullptr: none); the classic
// layout prints the message alone.
[[gnu::format(printf, 4, 5)]] void errorAt(Link& link, const char* file, const char* module,
                                           const char* format, ...);
// A line of advice after a failure: on the output, or as a note in the editor layout.
[[gnu::format(printf, 2, 3)]] void hint(Link& link, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void fatal(Link& link, const char* format, ...);

// Symbol table.
uint32_t symbolBucket(const char* name, size_t length);
LinkSymbol* lookupSymbol(Link& link, const char* name, size_t length);
LinkSymbol* lookupSymbol(Link& link, const std::string& name);
void appendToList(Link& link, LinkSymbol* s, SymbolListId list);
void removeFromList(LinkSymbol* s);

// Pass one.
void startPassOne(Link& link);  // predefined symbols, area table
bool readInputFile(Link& link, const std::string& name);
bool addHole(Link& link, uint16_t start, uint16_t end);  // offsets from the code start
// Where a module's code goes: the first area with room for it, its address split into segment
// and base in the paragraph model. Both passes place every module through this, so that they
// agree; the caller advances the area. false after a fatal message when no area has room.
struct Placement {
  int area = -1;
  uint16_t codeBase = 0;
  uint16_t codeSegment = 0;
};
bool placeModule(Link& link, uint16_t codeSize, Placement& place);
// The module of a header becomes the one messages name.
void setModuleName(Link& link, const objfmt::ModuleHeader& h);
// The fatal message for a failed symbol-entry read (OBJ_NAME_TOO_LONG or OBJ_READ_SHORT).
void symbolReadFailed(Link& link, int rc);
bool finishPassOne(Link& link);

// Between the passes and pass two.
void chooseFormat(Link& link);
bool checkAddresses(Link& link);  // prints the summary line
bool runPassTwo(Link& link);

// Symbol files and the map.
bool writeSymbolFile(Link& link);
bool writeMapFile(Link& link);
bool writeRootSymbolModule(Link& link);

// The whole run: the words after the program name; returns the exit code: 0, the number of
// errors counted (255 for a multiple of 256), or this after a fatal message.
constexpr int EXIT_AFTER_FATAL = 10;
int runLink(const std::vector<std::string>& words, FILE* out, FILE* err = stderr);
