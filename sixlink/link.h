// The linker's state, in the parts that own it: the options, the inputs, the symbols, the
// layout pass one works out, the output format, the image and the messages. Each pass has a
// header of its own (pass1.h, pass2.h, symfiles.h); run.h gives the whole run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "objfmt/module.h"
#include "platform/opened.h"
#include "sixlink/image.h"
#include "sixlink/input.h"
#include "sixlink/messages.h"
#include "sixlink/symbols.h"

namespace sixlink {

constexpr int MAX_HOLES = 4;

// What the command line asks for.
struct Options {
  uint16_t base = 0, codeStart = 0, dataStart = 0, udataStart = 0, stackTop = 0;
  uint16_t memryCode = 0, memryData = 0;
  bool baseGiven = false, codeGiven = false, dataGiven = false, udataGiven = false;
  bool stackGiven = false, xNonZero = false;
  bool quietCommons = false, linkDespiteErrors = false;
  bool writeSym = false, writeRsm = false;
  std::string outputName, firstInput, libraryPrefix;
  std::string mapName;  // -m NAME.map or --map=NAME: the map file, "" for none
  int holes = 0;
};

// Pass-two work list: a file to open, or a module at an offset of the file opened last.
// A file record keeps the file's bytes as pass one read them, so pass two need not open and
// read every file again.
struct WorkRecord {
  bool isFile;
  uint32_t file;  // a file record's name: an index into Inputs::names
  uint32_t offset;
  std::vector<uint8_t> bytes;
};

// Every file read (modules, libraries, command files), in order, and what pass two does.
struct Inputs {
  std::vector<std::string> names;
  // Each file by its device and inode at open: an output is checked against them all with
  // one stat.
  std::unordered_map<platform::FileId, uint32_t, platform::FileIdHash> ids;  // -> names
  std::vector<WorkRecord> work;
  FilesAhead ahead;  // the files the command line names, read on other threads
};

// A run of addresses code may be placed in (offsets from the code start until pass one ends):
// from low to high, then on at resume past a hole.
struct Area {
  uint32_t low;
  uint32_t high;
  uint32_t resume;
};

enum class CodeModel { None, Ordinary, Paragraph };

// A module as the map shows it: its file and name, and its code, data and udata as offsets
// from their starts (turned into addresses when the map is written) and sizes.
struct MapModule {
  uint32_t file;
  char name[objfmt::MODULE_NAME_SIZE + 1];
  uint32_t code;
  uint16_t codeSize, data, dataSize, udata, udataSize;
};

// Where pass one puts things: the code areas, the data and udata so far, the root module of
// an overlay, and the modules for the map.
struct Layout {
  std::vector<Area> areas;
  uint32_t codeExtent = 0;
  uint16_t dataOffset = 0, udataOffset = 0;
  uint16_t maxNamed = 0, maxUnnamed = 0;  // the largest tables of a module
  CodeModel model = CodeModel::None;
  bool haveRoot = false;
  uint16_t rootCodeEnd = 0, rootDataSpan = 0, rootUdata = 0;
  std::string defaultExtension;
  std::vector<MapModule> mapModules;  // every module placed, in order
  uint16_t udataEnd = 0;              // set when pass one ends
};

enum class OutputFormat { Default, Overlay, Image };

// The output format the output name chose, and the size of the program.
struct Format {
  OutputFormat kind = OutputFormat::Default;
  int headerLength = 4;
  uint8_t jumpOp = 0, callOp = 0;
  uint16_t headerUdata = 0;
  uint32_t imageSize = 0;
};

struct Link {
  Messages msg;
  Options opt;
  Inputs inputs;
  SymbolTable symbols;
  Layout layout;
  Format format;
  Image image;
};

}  // namespace sixlink
