/*
 * Writes the linked program once pass one has settled what goes into it. chooseFormat picks the
 * output format from the name's extension and fills in start addresses that were not given;
 * checkAddresses then works out the image size. runPassTwo needs both of them and finishPassOne
 * done first. It replays the work records, turning each module's symbol tables into index pairs
 * and running its loader items, which move a location counter and write bytes at the matching
 * place in the file. The MEMRY word, the jump and the header come after the modules.
 */
#include "sixlink/pass2.h"

#include <cctype>
#include <cstring>

#include "objfmt/filename.h"
#include "objfmt/items.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "sixlink/image.h"
#include "sixlink/input.h"
#include "sixlink/pass1.h"

namespace sixlink {

// A location outside the file: the next byte written there stops the link.
constexpr int64_t OUTSIDE_IMAGE = int64_t{1} << 20;

// Options marked as given are left alone. The code extent comes from pass one, so the modules must
// have been read already, and the starts set here are the ones finishPassOne adds to the symbols.
void chooseFormat(Link& link) {
  std::string ext = objfmt::fileExtension(link.opt.outputName);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext.empty() || ext == "ovr") {
    link.format.kind = ext.empty() ? OutputFormat::Default : OutputFormat::Overlay;
    note(link.msg, "Format '%s' (%d),  Cpuid: %d", ext.c_str(), 0, 2);
  } else {
    link.format.kind = OutputFormat::Image;
    note(link.msg, "Format '%s' not matched in table. Image used.", ext.c_str());
  }
  switch (link.format.kind) {
    case OutputFormat::Default:
      link.format.headerLength = 4;
      if (!link.opt.baseGiven) link.opt.base = 0x800;
      // Three bytes stay free at the base for the jump that writeOutput puts there.
      if (!link.opt.codeGiven) link.opt.codeStart = static_cast<uint16_t>(link.opt.base + 3);
      // Data follows the code at the next even address: code at 0x803 with an extent of 0x10 ends
      // at 0x813, so data starts at 0x814.
      if (!link.opt.dataGiven)
        link.opt.dataStart =
            static_cast<uint16_t>((link.opt.codeStart + link.layout.codeExtent + 1) & ~1u);
      // writeOutput adds only memryData to the MEMRY word, so the other amount is folded in here.
      // A second call would add it twice.
      link.opt.memryData = static_cast<uint16_t>(link.opt.memryData + link.opt.memryCode);
      link.format.jumpOp = 0x4C;
      link.format.callOp = 0x20;
      break;
    case OutputFormat::Overlay:
      link.format.headerLength = 10;
      // By default an overlay begins past the root's code, data and udata, whose sizes readModule
      // noted from the root module.
      if (!link.opt.baseGiven)
        link.opt.base = static_cast<uint16_t>(link.layout.rootCodeEnd + link.layout.rootDataSpan +
                                              link.layout.rootUdata);
      if (!link.opt.codeGiven) link.opt.codeStart = link.opt.base;
      if (!link.opt.dataGiven)
        link.opt.dataStart =
            static_cast<uint16_t>((link.opt.codeStart + link.layout.codeExtent + 1) & ~1u);
      link.format.callOp = 0x20;
      link.format.headerUdata = link.layout.udataOffset;
      break;
    // There is no header, and the data start is not worked out from the code: it keeps the
    // option's value.
    case OutputFormat::Image:
      link.format.headerLength = 0;
      if (!link.opt.codeGiven) link.opt.codeStart = link.opt.base;
      link.format.callOp = 0x00;
      break;
  }
}

// Only a start below the base returns false. An overlap is reported as an error, and the size is
// still worked out.
bool checkAddresses(Link& link) {
  if (link.opt.codeStart < link.opt.base || link.opt.dataStart < link.opt.base) {
    fatal(link.msg, "-C or -D value less than base address");
    return false;
  }
  const uint32_t codeStart = link.opt.codeStart, dataStart = link.opt.dataStart;
  uint32_t size;
  // The image runs from the base to the end of whichever region starts higher. With base 0x800,
  // code at 0x803 and 6 bytes of data at 0x814, the size is 0x1A.
  if (codeStart < dataStart) {
    if (codeStart + link.layout.codeExtent > dataStart)
      error(link.msg, "Code and data regions overlap");
    size = dataStart + link.layout.dataOffset - link.opt.base;
  } else {
    if (dataStart + link.layout.dataOffset > codeStart)
      error(link.msg, "Code and data regions overlap");
    size = codeStart + link.layout.codeExtent - link.opt.base;
  }
  if (size & 1) ++size;
  link.format.imageSize = size;
  // Udata counts in the printed total but not in imageSize, as it takes no space in the file.
  std::fprintf(link.msg.out, "Base: %04x   Code: %04lx  Data: %04x  Udata: %04x  Total: %06lx\n",
               link.opt.base, static_cast<unsigned long>(link.layout.codeExtent),
               link.layout.dataOffset, link.layout.udataOffset,
               static_cast<unsigned long>(link.layout.udataOffset + size));
  return true;
}

namespace {

// Tells setLocation whether the segment counts: a code position adds segment times 16, a data
// position does not.
enum class Mode { Code, Data };

// What pass two keeps from module to module: the index tables of the module being run (sized
// once for the largest) and the entry point an item named.
struct PassTwo {
  std::vector<objfmt::IndexPair> namedIndex, unnamedIndex;
  // Zero means that no entry point was named, and writeOutput then uses the code start.
  uint16_t entry = 0;
};

// The state of the module being run. Its functions return true to go on and false to stop:
// after a fatal message (link.msg.fatal), or when the file ended inside the items (fileEnded).
struct Runner {
  Link& link;
  PassTwo& pass;
  objfmt::ByteSource& f;
  objfmt::ExprContext context;
  uint32_t counters[3];  // code, data, scratch
  int current;           // index of the current counter
  // The live value of the current counter; its slot in counters is stale until makeCurrent stores
  // it there.
  uint32_t location;
  uint16_t segment;  // segment of the current counter
  Mode mode;
  bool fileEnded = false;
};

// Turns an address into a file position. With base 0x800 and a header of 4 bytes, address 0x803 in
// segment 0 is position 7. An address outside the file is no error yet, so a counter may rest
// there as long as nothing is written.
void setLocation(Runner& r, uint32_t location) {
  Link& link = r.link;
  r.location = location;
  int64_t pos = static_cast<int64_t>(location) + link.image.offsetOfZero;
  if (r.mode == Mode::Code) pos += static_cast<int64_t>(r.segment) * 16;
  if (pos < 0 || pos > static_cast<int64_t>(link.image.fileLength)) pos = OUTSIDE_IMAGE;
  link.image.position = pos;
}

// The old counter is saved before current changes, and segment and mode are set before
// setLocation, which reads both.
void makeCurrent(Runner& r, int counter, uint16_t segment, Mode mode) {
  r.counters[r.current] = r.location;
  r.current = counter;
  r.segment = segment;
  r.mode = mode;
  setLocation(r, r.counters[counter]);
}

// The location moves on only when the byte was accepted, so that it stays in step with the image
// position.
bool putByte(Runner& r, uint8_t b) {
  if (!putImageByte(r.link.image, r.link.msg, b)) return false;
  ++r.location;
  return true;
}

// Words go out low byte first.
bool putWord(Runner& r, uint16_t w) {
  return putByte(r, static_cast<uint8_t>(w)) && putByte(r, static_cast<uint8_t>(w >> 8));
}

// The end of the file sets fileEnded and gives no message; runModule takes it as the end of the
// module and not as a fatal error.
bool readByte(Runner& r, uint8_t& b) {
  const int c = r.f.get();
  if (c < 0) {
    r.fileEnded = true;
    return false;
  }
  b = static_cast<uint8_t>(c);
  return true;
}

bool readWordIn(Runner& r, uint16_t& w) {
  uint8_t bytes[2];
  if (!readByte(r, bytes[0]) || !readByte(r, bytes[1])) return false;
  w = platform::readWord(bytes);
  return true;
}

// Evaluates the expression whose first byte has already been read. A file that ends early only
// sets fileEnded, while an unknown item or any other failure is fatal.
bool expression(Runner& r, uint8_t first, uint16_t& value, uint16_t& segment) {
  uint8_t bad = 0;
  const objfmt::ExprResult rc =
      objfmt::evaluateExpression(r.f, first, r.context, value, segment, bad);
  if (rc == objfmt::ExprResult::Ok) return true;
  if (rc == objfmt::ExprResult::Short)
    r.fileEnded = true;
  else if (rc == objfmt::ExprResult::Unknown)
    fatal(r.link.msg, "Unknown loader item (%02x).", bad);
  else
    fatal(r.link.msg, "Object file is bad!");
  return false;
}

// An expression that begins with the next byte.
bool nextExpression(Runner& r, uint16_t& value, uint16_t& segment) {
  uint8_t first;
  return readByte(r, first) && expression(r, first, value, segment);
}

// Reports an error but does not stop the module.
void checkSegment(Runner& r, uint16_t segment) {
  if (segment != r.segment)
    error(r.link.msg, "Illegal cross segment jump. @pc=%x:%x", r.segment, r.location);
}

// ITEM_BYTES: (T & 15) + 1 bytes copied.
bool copyBytes(Runner& r, uint8_t t) {
  for (int n = (t & 0x0F) + 1; n > 0; --n) {
    uint8_t b;
    if (!readByte(r, b) || !putByte(r, b)) return false;
  }
  return true;
}

// An item byte that starts a value expression: the value written as a word.
bool valueWord(Runner& r, uint8_t t) {
  uint16_t value = 0, segment = 0;
  return expression(r, t, value, segment) && putWord(r, value);
}

// ITEM_SKIP and ITEM_SEGMENT, with K from the next byte.
bool counterItem(Runner& r, uint8_t t) {
  uint8_t next;
  if (!readByte(r, next)) return false;
  const uint16_t k = objfmt::itemK(t, next);
  // One more than K is skipped, so a K of 0 moves on by 1. The bytes passed over are not written
  // here.
  if (t < objfmt::ITEM_SEGMENT) {
    setLocation(r, r.location + k + 1);
    return true;
  }
  // K comes from the file and indexes the named table below, so it must be checked first.
  if (k >= r.context.namedCount) {
    fatal(r.link.msg, "Object file is bad!");
    return false;
  }
  r.counters[2] = 0;
  // The scratch counter takes the segment of the named symbol, and code mode makes that segment
  // count in the file position.
  makeCurrent(r, 2, r.context.named[k].segment, Mode::Code);
  return true;
}

// The items of a code of their own, 0xF0-0xFF (and the invalid 0xE0-0xEF).
bool singleItem(Runner& r, uint8_t t) {
  Link& link = r.link;
  const objfmt::ExprContext& c = r.context;
  uint16_t value = 0, segment = 0, w = 0;
  switch (t) {
    case objfmt::ITEM_SEGDATA: return putWord(r, c.dataSegment);
    case objfmt::ITEM_SEGCODE: return putWord(r, c.codeSegment);
    case objfmt::ITEM_BYTE:
      return nextExpression(r, value, segment) && putByte(r, static_cast<uint8_t>(value));
    case objfmt::ITEM_BRANCH8: {
      if (!nextExpression(r, value, segment)) return false;
      // The distance counts from the byte after this one. At location 0x810, a target of 0x820
      // gives 15 and a target of 0x800 gives -17.
      const int16_t d = static_cast<int16_t>(value - (r.location + 1));
      if (!putByte(r, static_cast<uint8_t>(d))) return false;
      // Tested after the write, so the location in the message is the one past the byte, and the
      // link goes on to find further errors.
      if (d > 127 || d < -128)
        error(link.msg, "Branch out of range @pc=%x:%x", r.segment, r.location);
      checkSegment(r, segment);
      return true;
    }
    // The distance counts from after the word: at 0x810 a target of 0x820 gives 0x0E. No range
    // check is needed, since 16 bits wrap around to reach any offset.
    case objfmt::ITEM_BRANCH16:
      if (!nextExpression(r, value, segment) ||
          !putWord(r, static_cast<uint16_t>(value - (r.location + 2))))
        return false;
      checkSegment(r, segment);
      return true;
    case objfmt::ITEM_WORD: return readWordIn(r, w) && putWord(r, w);
    // Code and data each resume where they left off, because makeCurrent keeps both counters.
    case objfmt::ITEM_CODE: makeCurrent(r, 0, c.codeSegment, Mode::Code); return true;
    case objfmt::ITEM_DATA: makeCurrent(r, 1, c.dataSegment, Mode::Data); return true;
    // The last entry point named in the link wins; its segment is not kept.
    case objfmt::ITEM_ENTRY:
      if (!nextExpression(r, value, segment)) return false;
      r.pass.entry = value;
      return true;
    // The word in the file is an offset within the module's own region: 0x10 with a code base of
    // 0x803 is written as 0x813.
    case objfmt::ITEM_CODEREL16:
    case objfmt::ITEM_DATAREL16:
    case objfmt::ITEM_UDATAREL16: {
      if (!readWordIn(r, w)) return false;
      const uint16_t b = t == objfmt::ITEM_CODEREL16   ? c.codeBase
                         : t == objfmt::ITEM_DATAREL16 ? c.dataBase
                                                       : c.udataBase;
      return putWord(r, static_cast<uint16_t>(b + w));
    }
    // The opcode depends on the output format, so chooseFormat must have set it.
    case objfmt::ITEM_CALLOP: return putByte(r, link.format.callOp);
    // The offset word comes first, then the segment word.
    case objfmt::ITEM_FAR:
      return nextExpression(r, value, segment) && putWord(r, value) && putWord(r, segment);
    case objfmt::ITEM_NOP: return true;
    default:  // 0xE0-0xEF, 0xFC
      fatal(link.msg, "Unknown loader item (%02x).", t);
      return false;
  }
}

// Runs the loader items: true when ITEM_END ends them.
bool runItems(Runner& r) {
  for (;;) {
    uint8_t t;
    if (!readByte(r, t)) return false;
    // What none of these tests claims goes to singleItem, which rejects codes it does not know.
    if (objfmt::isEndItem(t)) return true;
    const bool goOn = objfmt::isBytesItem(t)     ? copyBytes(r, t)
                      : objfmt::isValueItem(t)   ? valueWord(r, t)
                      : objfmt::isCounterItem(t) ? counterItem(r, t)
                                                 : singleItem(r, t);
    if (!goOn) return false;
  }
}

// Resolves one entry of either table into its index pair. Returns false on a fatal error.
bool resolveEntry(Link& link, PassTwo& pass, Runner& r, const objfmt::SymbolEntry& e, bool named,
                  uint16_t udata, objfmt::IndexPair& out) {
  const objfmt::ExprContext& c = r.context;
  // Adds the entry's value to a named pair already resolved. Pairs are filled in table order and
  // start as zero, so a base entry must come earlier in the table for its address to count.
  auto baseEntry = [&](objfmt::IndexPair& pair) {
    if (e.baseIndex >= c.namedCount) {
      fatal(link.msg, "Object file is bad!");
      return false;
    }
    pair = pass.namedIndex[e.baseIndex];
    pair.value = static_cast<uint16_t>(pair.value + e.value);
    return true;
  };
  const bool fixed = e.flags & objfmt::SYMF_FIXED;
  if (named && (e.flags & objfmt::SYMF_GLOBAL)) {
    if (e.type == objfmt::SYM_RELATIVE && !fixed) return baseEntry(out);
    const LinkSymbol* s = lookupSymbol(link.symbols, e.name, e.nameLength);
    if (!s) {
      // The entry still gets a pair, so the module can run on and show further errors.
      error(link.msg, "can't find symbol, %s, on pass two", e.name);
      out = {0, objfmt::SEGMENT_ABSOLUTE};
      return true;
    }
    out = {s->value, s->segment};
    // Works the address out again from this pass's bases and compares it with the one from pass
    // one, which shows when the passes placed a module differently. A second definition that pass
    // one did not take also differs here, unless both give the same type and address.
    if ((e.type == objfmt::SYM_CODE || e.type == objfmt::SYM_DATA || e.type == objfmt::SYM_UDATA) &&
        !fixed) {
      const uint16_t expected =
          static_cast<uint16_t>(e.value + (e.type == objfmt::SYM_CODE   ? c.codeBase
                                           : e.type == objfmt::SYM_DATA ? c.dataBase
                                                                        : udata));
      const uint16_t expectedSegment = e.type == objfmt::SYM_CODE ? c.codeSegment : c.dataSegment;
      if (s->type != e.type) {
        error(link.msg, "symbol type differ on pass two: %s", e.name);
      } else {
        if (s->value != expected)
          error(link.msg, "pass1(%x) and pass2(%x) values differ: %s", s->value, expected, e.name);
        if (s->segment != expectedSegment)
          error(link.msg, "pass1(%x) and pass2(%x) segments differ: %s", s->segment,
                expectedSegment, e.name);
      }
    }
    return true;
  }
  // Names that are not global and unnamed entries are not in the link's symbol table, so their
  // address comes straight from the module's bases.
  switch (e.type) {
    case objfmt::SYM_CODE:
      out = {static_cast<uint16_t>(c.codeBase + e.value), c.codeSegment};
      break;
    case objfmt::SYM_DATA:
      out = {static_cast<uint16_t>(c.dataBase + e.value), c.dataSegment};
      break;
    case objfmt::SYM_UDATA: out = {static_cast<uint16_t>(udata + e.value), c.dataSegment}; break;
    case objfmt::SYM_RELATIVE: return baseEntry(out);
    default: out = {e.value, objfmt::SEGMENT_ABSOLUTE}; break;
  }
  return true;
}

// dataAddress and udataAddress are where this module's regions start; they are moved past it for
// the next one.
bool runModule(Link& link, PassTwo& pass, objfmt::ByteSource& f, uint32_t offset,
               uint16_t& dataAddress, uint16_t& udataAddress) {
  objfmt::ModuleHeader h;
  // Root modules are not accepted, since pass one queues no record for them.
  if (objfmt::readModuleHeader(f, offset, h) != objfmt::HeaderRead::Ok ||
      (h.magic != objfmt::OBJ_MAGIC && h.magic != objfmt::OBJ_MAGIC_PARA)) {
    fatal(link.msg, "Cannot read module on pass2.");
    return false;
  }
  setModuleName(link.msg, h);
  Placement place;
  // The same first-fit search and the same advance as in pass one, on areas that finishPassOne has
  // set back.
  if (!placeModule(link, h.codeSize, place)) return false;
  link.layout.areas[place.area].low += h.codeSize;
  Runner r{link, pass, f, {}, {0, 0, 0}, 0, 0, 0, Mode::Code};
  r.context.codeSegment = place.codeSegment;
  r.context.codeBase = place.codeBase;
  r.context.dataBase = dataAddress;
  r.context.udataBase = udataAddress;
  r.context.dataSegment = 0;
  // Symbols that directly follow the header need no seek, as reading goes straight on to them.
  if (h.symbolOffset != objfmt::MODULE_HEADER_SIZE && h.namedCount + h.unnamedCount > 0 &&
      !f.seek(static_cast<size_t>(offset) + h.symbolOffset)) {
    fatal(link.msg, "Cannot read module on pass2.");
    return false;
  }
  // The context holds bare pointers into these vectors, so they must not be resized while the
  // module runs.
  pass.namedIndex.assign(h.namedCount, objfmt::IndexPair{0, 0});
  pass.unnamedIndex.assign(h.unnamedCount, objfmt::IndexPair{0, 0});
  r.context.named = pass.namedIndex.data();
  r.context.namedCount = h.namedCount;
  r.context.unnamed = pass.unnamedIndex.data();
  r.context.unnamedCount = h.unnamedCount;
  objfmt::SymbolEntry e;
  // The named table goes first, because unnamed entries may be relative to a named one.
  for (int table = 0; table < 2; ++table) {
    const bool named = table == 0;
    const unsigned count = named ? h.namedCount : h.unnamedCount;
    for (unsigned i = 0; i < count; ++i) {
      const objfmt::SymbolRead rc = objfmt::readSymbolEntry(f, e, named);
      if (rc != objfmt::SymbolRead::Ok) {
        symbolReadFailed(link.msg, rc);
        return false;
      }
      objfmt::IndexPair& pair = named ? pass.namedIndex[i] : pass.unnamedIndex[i];
      if (!resolveEntry(link, pass, r, e, named, udataAddress, pair)) return false;
    }
  }
  // The items come after the symbols when those follow the header; otherwise they start right
  // after the header, and reading must go back there.
  if (h.symbolOffset != objfmt::MODULE_HEADER_SIZE &&
      !f.seek(static_cast<size_t>(offset) + objfmt::MODULE_HEADER_SIZE)) {
    fatal(link.msg, "Cannot read module on pass2.");
    return false;
  }
  r.counters[0] = r.context.codeBase;
  r.counters[1] = dataAddress;
  r.current = 0;
  r.segment = r.context.codeSegment;
  r.mode = Mode::Code;
  setLocation(r, r.context.codeBase);
  const bool endMet = runItems(r);
  if (link.msg.fatal) return false;
  if (endMet) {  // a module whose file ends inside its items ends there, without this step
    r.counters[r.current] = r.location;
    // Rounded up to even just as readModule does, or the addresses checked in resolveEntry would
    // drift apart.
    dataAddress = static_cast<uint16_t>(r.context.dataBase + ((h.dataSize + 1u) & ~1u));
    udataAddress = static_cast<uint16_t>(udataAddress + ((h.udataSize + 1u) & ~1u));
  }
  return true;
}

// The header sits at the very start of the file, ahead of the position that the base address maps
// to.
bool writeHeaderBytes(Link& link, const uint8_t* bytes, int n) {
  link.image.position = 0;
  for (int i = 0; i < n; ++i)
    if (!putImageByte(link.image, link.msg, bytes[i])) return false;
  return true;
}

// Pass two proper; runPassTwo removes what it wrote when this ends with a fatal message, so
// that no half-written program is left to be taken for a linked one.
bool writeOutput(Link& link) {
  if (!openImage(link.image, link.msg, link.opt.outputName,
                 static_cast<uint32_t>(link.format.headerLength) + link.format.imageSize))
    return false;
  PassTwo pass;
  pass.namedIndex.reserve(link.layout.maxNamed);
  pass.unnamedIndex.reserve(link.layout.maxUnnamed);
  // The file position that address 0 would have, mostly negative: base 0x800 with a 4-byte header
  // gives -0x7FC, so the base itself lands at 4.
  link.image.offsetOfZero = static_cast<int64_t>(link.format.headerLength) - link.opt.base;
  note(link.msg, "Cbase: %lx,  Dbase: %lx",
       static_cast<unsigned long>(static_cast<uint32_t>(link.image.offsetOfZero)),
       static_cast<unsigned long>(static_cast<uint32_t>(link.image.offsetOfZero)));
  uint16_t dataAddress = link.opt.dataStart, udataAddress = link.opt.udataStart;
  InputFile input;
  bool ok = true;
  for (WorkRecord& w : link.inputs.work) {
    // A file record only switches input; the module records after it read from this source until
    // the next file record.
    if (w.isFile) {
      const std::string& name = link.inputs.names[w.file];
      enterFile(link.msg, name);
      // Bytes kept by pass one are moved out of the record; with none kept, the file is read from
      // disk again.
      if (!w.bytes.empty()) {
        reopenInput(std::move(w.bytes), input);
      } else if (!openInput(name, input)) {
        fatal(link.msg, "Link aborted.");
        ok = false;
        break;
      }
      note(link.msg, "pass2 reading: %s", name.c_str());
    } else if (!runModule(link, pass, input.source, w.offset, dataAddress, udataAddress)) {
      ok = false;
      break;
    }
  }
  closeInput(input);
  if (!ok) return false;
  note(link.msg, "pass2 cleanup");
  // A word at MEMRY receives the end of udata plus memryData. It is written after the modules, so
  // that their own bytes cannot replace it.
  const LinkSymbol* memry = lookupSymbol(link.symbols, std::string("MEMRY"));
  if (memry && (memry->type == objfmt::SYM_CODE || memry->type == objfmt::SYM_DATA) &&
      !(memry->flags & objfmt::SYMF_FIXED)) {
    int64_t pos = static_cast<int64_t>(memry->value) + link.image.offsetOfZero;
    if (memry->type == objfmt::SYM_CODE) pos += static_cast<int64_t>(memry->segment) * 16;
    if (pos < 0 || pos > static_cast<int64_t>(link.image.fileLength)) pos = OUTSIDE_IMAGE;
    link.image.position = pos;
    const uint16_t v = static_cast<uint16_t>(link.layout.udataEnd + link.opt.memryData);
    if (!putImageByte(link.image, link.msg, static_cast<uint8_t>(v)) ||
        !putImageByte(link.image, link.msg, static_cast<uint8_t>(v >> 8)))
      return false;
  }
  const uint16_t entry = pass.entry ? pass.entry : link.opt.codeStart;
  uint8_t header[10];
  bool done = true;
  if (link.format.kind == OutputFormat::Default) {
    // The jump is left out when the code starts less than 3 bytes after the base, where it would
    // overwrite code.
    if (link.opt.codeStart >= link.opt.base + 3u) {
      link.image.position = link.image.offsetOfZero + link.opt.base;
      const uint8_t jump[3] = {link.format.jumpOp, static_cast<uint8_t>(entry),
                               static_cast<uint8_t>(entry >> 8)};
      for (uint8_t b : jump) done = done && putImageByte(link.image, link.msg, b);
    }
    // The size field is a 16-bit word, so only the low 16 bits of imageSize go into it.
    platform::writeWord(header, link.opt.base);
    platform::writeWord(header + 2, static_cast<uint16_t>(link.format.imageSize));
    done = done && writeHeaderBytes(link, header, 4);
  } else if (link.format.kind == OutputFormat::Overlay) {
    const uint16_t words[5] = {0x00F1, link.opt.base, static_cast<uint16_t>(link.format.imageSize),
                               link.format.headerUdata, entry};
    for (int i = 0; i < 5; ++i) platform::writeWord(header + 2 * i, words[i]);
    done = writeHeaderBytes(link, header, 10);
  }
  done = done && flushImage(link.image, link.msg);
  if (!done) return false;
  // A write can still fail when the file is closed, so success is returned only after this.
  if (!closeImage(link.image)) {
    fatal(link.msg, "Out of disk space!");
    return false;
  }
  return true;
}

}  // namespace

// There may be no output yet if opening it failed, so the image is discarded only when it exists.
bool runPassTwo(Link& link) {
  if (writeOutput(link)) return true;
  if (link.image.output) discardImage(link.image);  // an earlier program of the name stays
  return false;
}

}  // namespace sixlink
