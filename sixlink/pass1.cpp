/*
 * Takes in the object files and libraries of a link and decides where their code, data and symbols
 * go. startPassOne must come first, then addHole for ranges to keep free and readInputFile for the
 * inputs in order; finishPassOne closes the pass. They share the Link: readModule takes places
 * from the area table and the running data and udata offsets, enters the global names against
 * them, and queues a work record for pass two. Relocatable symbol values stay offsets until
 * finishPassOne adds the start addresses, so the options holding those starts must be settled
 * before it runs.
 */
#include "sixlink/pass1.h"

#include <cstring>

#include "objfmt/items.h"
#include "objfmt/library.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "sixlink/input.h"

namespace sixlink {

namespace {

// An entry's value is relative to its module, so the module's place is added here: a code value of
// 0x10 in a module based at 0x200 becomes 0x210. kind picks the list, while the type stored is the
// entry's own, so the two can differ for commons and fixed names.
void defineSymbol(Link& link, LinkSymbol* s, const objfmt::SymbolEntry& e, int kind,
                  const Placement& place) {
  s->type = e.type;
  s->flags = e.flags;
  s->value = e.value;
  s->segment = 0;
  SymbolList list = SymbolList::Absolute;
  switch (kind) {
    case objfmt::SYM_CODE:
      s->value = static_cast<uint16_t>(s->value + place.codeBase);
      s->segment = place.codeSegment;
      list = SymbolList::Code;
      break;
    case objfmt::SYM_DATA:
      s->value = static_cast<uint16_t>(s->value + link.layout.dataOffset);
      list = SymbolList::Data;
      break;
    case objfmt::SYM_UDATA:
      s->value = static_cast<uint16_t>(s->value + link.layout.udataOffset);
      list = SymbolList::Udata;
      break;
    case objfmt::SYM_COMMON:
    // A common keeps its size in value and shares the list with undefined names; finishPassOne
    // tells them apart by a value other than zero.
    case objfmt::SYM_UNDEFINED: list = SymbolList::Undefined; break;
    // A fixed value gets no base here, and finishPassOne skips it when it moves the lists.
    case objfmt::SYM_FIXED: {
      const int t = e.type & 0x0F;
      if (t == objfmt::SYM_CODE) {
        s->segment = place.codeSegment;
        list = SymbolList::Code;
      } else if (t == objfmt::SYM_DATA || t == objfmt::SYM_UDATA) {
        list = SymbolList::Data;
      } else {
        s->segment = objfmt::SEGMENT_ABSOLUTE;
      }
      break;
    }
    default:  // absolute, relative, weak
      s->segment = objfmt::SEGMENT_ABSOLUTE;
      break;
  }
  appendToList(link.symbols, s, list);
}

// What a global entry met again does to the symbol already there.
enum class Action : uint8_t { Keep, Warn, WarnM, Replace, WarnReplace, Common, Larger };

// Rows: kind of the new entry (1..9); columns: type of the existing symbol (1..9).
Action decision(int kind, int column) {
  using enum Action;
  // clang-format off
  static constexpr Action table[9][9] = {
      {Warn,  Warn, Warn,  WarnReplace, Warn, Replace, Replace, Replace, Warn},
      {Warn,  Warn, Warn,  Warn,        Warn, Replace, Replace, Replace, Warn},
      {Warn,  Warn, Warn,  WarnReplace, Warn, Warn,    Replace, Replace, Warn},
      {WarnM, Warn, WarnM, Common,      Warn, WarnM,   Common,  Replace, WarnM},
      {Warn,  Warn, Warn,  Warn,        Warn, Warn,    Replace, Replace, Warn},
      {Keep,  Keep, Warn,  Replace,     Warn, Warn,    Replace, Replace, Warn},
      {Keep,  Keep, Keep,  Common,      Keep, Keep,    Larger,  Keep,    Keep},
      {Keep,  Keep, Keep,  Keep,        Keep, Keep,    Replace, Keep,    Keep},
      {Warn,  Warn, Warn,  WarnReplace, Warn, Warn,    Replace, Replace, Warn},
  };
  // clang-format on
  return table[kind - 1][column - 1];
}

void multiplyDefined(Link& link, const LinkSymbol* s) {
  warning(link.msg, "%s multiply defined", s->name.c_str());
}

// A new name is defined on the spot; one seen before is settled by the decision table. Returns
// false when the entry cannot be read or has a type that cannot be linked.
bool enterNamedEntry(Link& link, objfmt::ByteSource& f, const Placement& place) {
  objfmt::SymbolEntry e;
  const objfmt::SymbolRead rc = objfmt::readSymbolEntry(f, e, true);
  if (rc != objfmt::SymbolRead::Ok) {  // a long name, or the file ends inside the named table
    symbolReadFailed(link.msg, rc);
    return false;
  }
  // Names that are not global matter only inside their module; pass two resolves them from the
  // entry itself.
  if (!(e.flags & objfmt::SYMF_GLOBAL)) return true;
  int kind = e.type & 0x0F;
  // An undefined entry with a value asks for that many bytes of common space.
  if (kind == objfmt::SYM_UNDEFINED && e.value != 0) kind = objfmt::SYM_COMMON;
  // This keeps kind within 1 to 9, which decision uses as a row number without a test of its own.
  if (kind == 0 || kind > 9) {
    fatal(link.msg, "Unsupported symbol type for %s.", e.name);
    return false;
  }
  if (e.flags & objfmt::SYMF_FIXED) kind = objfmt::SYM_FIXED;
  LinkSymbol* s = lookupSymbol(link.symbols, e.name, e.nameLength);
  const bool fresh = s == nullptr;
  if (fresh) {
    s = addSymbol(link.symbols, e.name, e.nameLength);
    defineSymbol(link, s, e, kind, place);
  }
  // Only the first module to want the name is remembered, for the undefined symbol message of
  // finishPassOne. The current file is the last in names because readInputFile adds it before it
  // reads any module.
  if ((kind == objfmt::SYM_UNDEFINED || kind == objfmt::SYM_COMMON) &&
      s->useFile == LinkSymbol::NO_FILE) {
    s->useFile = static_cast<uint32_t>(link.inputs.names.size() - 1);
    std::memcpy(s->useModule, link.msg.moduleName, objfmt::MODULE_NAME_SIZE);
  }
  if (fresh) return true;
  int column = s->type & 0x0F;
  if (column < 1 || column > 9) column = objfmt::SYM_ABSOLUTE;  // cannot happen: kinds are checked
  switch (decision(kind, column)) {
    case Action::Keep: break;
    case Action::Warn: multiplyDefined(link, s); break;
    case Action::WarnM:
      if (!link.opt.quietCommons) multiplyDefined(link, s);
      break;
    // The option silences the warning, but the replacement takes place either way.
    case Action::WarnReplace:
      if (!link.opt.quietCommons) multiplyDefined(link, s);
      [[fallthrough]];
    case Action::Replace:
      // The symbol must leave its list first, since defineSymbol appends it to one again, perhaps
      // a different one.
      removeFromList(s);
      defineSymbol(link, s, e, kind, place);
      break;
    // Two values other than zero draw a warning, yet the larger wins: 2 bytes met again as 6 end
    // up as 6. A bare reference has value 0 and changes nothing.
    case Action::Common:
      if (!link.opt.quietCommons && e.value != 0 && s->value != 0) multiplyDefined(link, s);
      [[fallthrough]];
    case Action::Larger:
      if (e.value > s->value) s->value = e.value;
      break;
  }
  return true;
}

// Entries need the place and the data offsets as they stand before this module, so placing comes
// first and the offsets grow only after the last entry is in.
bool readModule(Link& link, objfmt::ByteSource& f, uint32_t offset, const objfmt::ModuleHeader& h) {
  setModuleName(link.msg, h);
  const bool para = h.magic == objfmt::OBJ_MAGIC_PARA;
  // The first module sets the code model for the whole link and later ones must agree; a root
  // module counts as ordinary.
  if (link.layout.model == CodeModel::None) {
    link.layout.model = para ? CodeModel::Paragraph : CodeModel::Ordinary;
  } else if (para != (link.layout.model == CodeModel::Paragraph)) {
    fatal(link.msg, "Mixed code models");
    return false;
  }
  // A table that lies past the end of the file is bad only when it has entries to read.
  if (!f.seek(static_cast<size_t>(offset) + h.symbolOffset) && h.namedCount > 0) {
    fatal(link.msg, "Object file is bad!");
    return false;
  }
  // The largest table sizes let pass two reserve its index tables once.
  if (h.namedCount > link.layout.maxNamed) link.layout.maxNamed = h.namedCount;
  if (h.unnamedCount > link.layout.maxUnnamed) link.layout.maxUnnamed = h.unnamedCount;
  // A root module gives only its symbols and sizes. It is placed with a code size of 0, takes no
  // room and gets no work record, so pass two never runs it.
  const bool root = h.magic == objfmt::RSM_MAGIC;
  Placement place;
  if (!placeModule(link, root ? 0 : h.codeSize, place)) return false;
  for (unsigned i = 0; i < h.namedCount; ++i)
    if (!enterNamedEntry(link, f, place)) return false;
  if (root) {
    link.layout.haveRoot = true;
    link.layout.rootCodeEnd = h.codeSize;
    link.layout.rootDataSpan = h.dataSize;
    link.layout.rootUdata = h.udataSize;
    link.layout.defaultExtension = ".ovr";
    return true;
  }
  // Pass two replays these records in the same order, which is what lets it arrive at the same
  // addresses.
  link.inputs.work.push_back({false, 0, offset, {}});
  // Kept for a map whether or not one is asked for yet: -m may come after the modules.
  MapModule m{static_cast<uint32_t>(link.inputs.names.size() - 1),
              {},
              link.layout.areas[place.area].low,
              h.codeSize,
              link.layout.dataOffset,
              h.dataSize,
              link.layout.udataOffset,
              h.udataSize};
  std::memcpy(m.name, link.msg.moduleName, objfmt::MODULE_NAME_SIZE);
  link.layout.mapModules.push_back(m);
  link.layout.areas[place.area].low += h.codeSize;
  // Sizes are rounded up to even, so 5 bytes of data move the offset by 6. runModule must round in
  // the same way.
  link.layout.dataOffset =
      static_cast<uint16_t>(link.layout.dataOffset + ((h.dataSize + 1u) & ~1u));
  link.layout.udataOffset =
      static_cast<uint16_t>(link.layout.udataOffset + ((h.udataSize + 1u) & ~1u));
  // The last area's low mark is taken even when the module went into an earlier area, so a hole
  // counts as part of the code extent.
  link.layout.codeExtent = link.layout.areas.back().low;
  return true;
}

// Goes through the dictionary once, front to back, and loads a member as soon as one of its names
// is wanted. A loaded member can make more names wanted, but those are found only in entries still
// ahead, so the dictionary's order matters.
bool scanLibrary(Link& link, objfmt::ByteSource& f) {
  uint8_t dictionary[objfmt::LIB_DICTIONARY_SIZE];
  if (!f.seek(0)) {
    fatal(link.msg, "library format is invalid!");
    return false;
  }
  const size_t length = f.read(dictionary, sizeof dictionary);
  size_t position = objfmt::LIB_DICTIONARY_START;
  long lastBlock = -1;
  for (;;) {
    objfmt::LibraryEntry e;
    const objfmt::DictionaryStep step = objfmt::nextLibraryEntry(dictionary, length, position, e);
    if (step == objfmt::DictionaryStep::End) return true;
    if (step == objfmt::DictionaryStep::NameTooLong) {
      fatal(link.msg, "Symbol name too long.");
      return false;
    }
    if (step != objfmt::DictionaryStep::Entry) {
      // The dictionary must end within its 2048 bytes; a library that does not is damaged.
      fatal(link.msg, "library format is invalid!");
      return false;
    }
    // The member loaded last is not read again for its other names.
    if (e.block == lastBlock) continue;
    const LinkSymbol* s = lookupSymbol(link.symbols, e.name, e.nameLength);
    if (!s) continue;
    const int kind = s->type & 0x0F;
    // A name is wanted while its type is undefined, or common with no size; one that is already
    // defined does not bring in a member.
    if (!(kind == objfmt::SYM_UNDEFINED || (kind == objfmt::SYM_COMMON && s->value == 0))) continue;
    lastBlock = e.block;
    const uint32_t offset = static_cast<uint32_t>(e.block) * objfmt::LIB_BLOCK_SIZE;
    objfmt::ModuleHeader h;
    if (objfmt::readModuleHeader(f, offset, h) != objfmt::HeaderRead::Ok ||
        !objfmt::isModuleMagic(h.magic)) {
      fatal(link.msg, "library format is invalid!");
      return false;
    }
    if (!readModule(link, f, offset, h)) return false;
    link.msg.moduleName[0] = 0;
  }
}

}  // namespace

// One area spans the whole range at first. Its marks count from the code start, which may not be
// settled yet.
void startPassOne(Link& link) {
  startSymbols(link.symbols);
  link.layout.areas.assign(1, Area{0, 0xFFFF, 0xFFFF});
}

// The first area with enough room wins, so a small module can still fill space left before a hole
// after a larger one has gone past it.
bool placeModule(Link& link, uint16_t codeSize, Placement& place) {
  place.area = -1;
  for (size_t i = 0; i < link.layout.areas.size() && place.area < 0; ++i)
    if (link.layout.areas[i].low + codeSize <= link.layout.areas[i].high)
      place.area = static_cast<int>(i);
  if (place.area < 0) {
    // Code that fits in no area would run past the end of the address space.
    fatal(link.msg, "Program is too large to link.");
    return false;
  }
  const uint32_t address = link.layout.areas[static_cast<size_t>(place.area)].low;
  if (link.layout.model == CodeModel::Paragraph) {
    // Address 0x1234 becomes segment 0x123 and base 4.
    place.codeSegment = static_cast<uint16_t>(address / 16);
    place.codeBase = static_cast<uint16_t>(address % 16);
  } else {
    place.codeSegment = 0;
    place.codeBase = static_cast<uint16_t>(address);
  }
  return true;
}

// Splits the area that contains start: a hole from 0x100 to 0x200 in 0 to 0xFFFF leaves 0 to 0x100
// and 0x200 to 0xFFFF, and resume tells where the next area begins. A start inside no area, or
// right at an area's low mark, changes nothing and still returns true.
bool addHole(Link& link, uint16_t start, uint16_t end) {
  for (size_t i = 0; i < link.layout.areas.size(); ++i) {
    Area& a = link.layout.areas[i];
    if (a.low < start && start < a.high) {
      // The second half must be copied before high and resume are overwritten.
      const Area after{end, a.high, a.resume};
      a.high = start;
      a.resume = end;
      link.layout.areas.insert(link.layout.areas.begin() + static_cast<long>(i) + 1, after);
      return true;
    }
  }
  return true;
}

bool readInputFile(Link& link, const std::string& name) {
  enterFile(link.msg, name);
  InputFile input;
  if (!openInput(name, link.inputs.ahead, input)) {
    fatal(link.msg, "Can't open.");
    return false;
  }
  const uint32_t file = static_cast<uint32_t>(link.inputs.names.size());
  link.inputs.ids.emplace(input.id, file);
  link.inputs.names.push_back(name);
  objfmt::ByteSource& f = input.source;
  objfmt::ModuleHeader h;
  const bool ok = objfmt::readModuleHeader(f, 0, h) == objfmt::HeaderRead::Ok;
  if (!ok || !(objfmt::isModuleMagic(h.magic) || h.magic == objfmt::LIB_MAGIC)) {
    closeInput(input);
    fatal(link.msg, "Not an object file!");
    return false;
  }
  // The file's record goes ahead of those of its modules, because pass two opens a file on meeting
  // this record and runs the module records after it from there.
  link.inputs.work.push_back({true, file, 0, {}});
  // An index is kept because readModule adds more records to work.
  const size_t record = link.inputs.work.size() - 1;
  bool result = true;
  if (h.magic == objfmt::LIB_MAGIC) {
    note(link.msg, "pass1 library: %s", name.c_str());
    result = scanLibrary(link, f);
  } else {
    note(link.msg, "pass1 module: %s", name.c_str());
    // Modules may follow one another in a file, each header found by adding moduleSize. Whatever
    // is not a module header there ends the file without a message.
    uint32_t offset = 0;
    for (;;) {
      if (!readModule(link, f, offset, h)) {
        result = false;
        break;
      }
      // A module size of 0 cannot lead to another module: it ends the file.
      if (h.moduleSize == 0) break;
      offset += h.moduleSize;
      if (objfmt::readModuleHeader(f, offset, h) != objfmt::HeaderRead::Ok ||
          !objfmt::isModuleMagic(h.magic))
        break;
    }
  }
  // The bytes stay with the record so that pass two need not read the file again. They are moved
  // only now, after the last read through f.
  link.inputs.work[record].bytes = std::move(input.bytes);
  closeInput(input);
  if (result) {
    link.msg.fileCurrent = false;
    link.msg.moduleName[0] = 0;
  }
  return result;
}

bool finishPassOne(Link& link) {
  link.msg.fileCurrent = false;
  // Udata follows the data at an even address: data at 0x1001 with 0x34 bytes ends at 0x1035, so
  // udata starts at 0x1036.
  if (!link.opt.udataGiven)
    link.opt.udataStart =
        static_cast<uint16_t>((link.opt.dataStart + link.layout.dataOffset + 1u) & ~1u);
  LinkSymbol* head = link.symbols.head(SymbolList::Undefined);
  LinkSymbol* tail = link.symbols.tail(SymbolList::Undefined);
  // Each turn takes the first symbol off the list, so the loop ends when head and tail meet. This
  // must come before the udata symbols are moved, as commons join that list here.
  while (head->next != tail) {
    LinkSymbol* s = head->next;
    removeFromList(s);
    if (s->value != 0) {
      // An even size starts at an even offset: with the offset at 5, a common of 2 bytes gets 6
      // and leaves the offset at 8. An odd size goes wherever the offset stands.
      if ((s->value & 1) == 0 && (link.layout.udataOffset & 1) != 0) ++link.layout.udataOffset;
      s->type = objfmt::SYM_UDATA;
      const uint16_t size = s->value;
      s->value = link.layout.udataOffset;
      link.layout.udataOffset = static_cast<uint16_t>(link.layout.udataOffset + size);
      appendToList(link.symbols, s, SymbolList::Udata);
    } else if (s->name == "STKTOP") {
      s->type = objfmt::SYM_ABSOLUTE;
      s->value = link.opt.stackTop;
      s->segment = objfmt::SEGMENT_ABSOLUTE;
      appendToList(link.symbols, s, SymbolList::Absolute);
    } else {
      const bool used = s->useFile != LinkSymbol::NO_FILE;
      // One byte longer than the name field and zeroed, so the copied name always ends in a null.
      char module[objfmt::MODULE_NAME_SIZE + 1] = {};
      if (used) std::memcpy(module, s->useModule, objfmt::MODULE_NAME_SIZE);
      errorAt(link.msg, used ? link.inputs.names[s->useFile].c_str() : nullptr, module,
              "Undefined symbol: %s", s->name.c_str());
    }
  }
  LinkSymbol* codeEnd = link.symbols.tail(SymbolList::Code);
  if (link.layout.model == CodeModel::Paragraph) {
    codeEnd->value = static_cast<uint16_t>(link.layout.codeExtent % 16);
    codeEnd->segment = static_cast<uint16_t>(link.layout.codeExtent / 16);
  } else {
    // The tail symbol marks the end of the code. It gets the bare extent here, and the loop below
    // reaches it too and adds the start.
    codeEnd->value = static_cast<uint16_t>(link.layout.codeExtent);
    for (LinkSymbol* s = link.symbols.head(SymbolList::Code); s; s = s->next)
      if (!(s->flags & objfmt::SYMF_FIXED))
        s->value = static_cast<uint16_t>(s->value + link.opt.codeStart);
  }
  link.symbols.tail(SymbolList::Data)->value = link.layout.dataOffset;
  for (LinkSymbol* s = link.symbols.head(SymbolList::Data); s; s = s->next)
    if (!(s->flags & objfmt::SYMF_FIXED))
      s->value = static_cast<uint16_t>(s->value + link.opt.dataStart);
  link.symbols.tail(SymbolList::Udata)->value = link.layout.udataOffset;
  for (LinkSymbol* s = link.symbols.head(SymbolList::Udata); s; s = s->next)
    if (!(s->flags & objfmt::SYMF_FIXED))
      s->value = static_cast<uint16_t>(s->value + link.opt.udataStart);
  // Read after the move, so this is an address and not an offset; pass two builds the MEMRY word
  // from it.
  link.layout.udataEnd = link.symbols.tail(SymbolList::Udata)->value;

  // Pass one left the low marks at the end of the placed code. They are set back and moved to real
  // addresses so that pass two can place the modules afresh: with code at 0x800 and a hole from
  // 0x100 to 0x200, the areas start at 0x800 and 0xA00.
  link.layout.areas[0].low = link.opt.codeStart;
  for (size_t i = 0; i + 1 < link.layout.areas.size(); ++i) {
    link.layout.areas[i].high += link.opt.codeStart;
    link.layout.areas[i].resume += link.opt.codeStart;
    link.layout.areas[i + 1].low = link.layout.areas[i].resume;
  }
  return true;
}

}  // namespace sixlink
