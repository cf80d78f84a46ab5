#include <cstring>

#include "objfmt/library.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "sixlink/input.h"
#include "sixlink/link.h"

// Bucket of a name: FNV-1a over every character. Names are unique in the table, so which
// bucket a name falls into changes no lookup's result.
uint32_t symbolBucket(const char* name, size_t length) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < length; ++i) {
    h ^= static_cast<uint8_t>(name[i]);
    h *= 16777619u;
  }
  return (h ^ (h >> 16)) & (SYMBOL_BUCKETS - 1);
}

LinkSymbol* lookupSymbol(Link& link, const char* name, size_t length) {
  for (LinkSymbol* s = link.buckets[symbolBucket(name, length)]; s; s = s->hashNext)
    if (s->name.size() == length && std::memcmp(s->name.data(), name, length) == 0) return s;
  return nullptr;
}

LinkSymbol* lookupSymbol(Link& link, const std::string& name) {
  return lookupSymbol(link, name.data(), name.size());
}

void appendToList(Link& link, LinkSymbol* s, SymbolListId list) {
  LinkSymbol* tail = link.tails[list];
  s->prev = tail->prev;
  s->next = tail;
  tail->prev->next = s;
  tail->prev = s;
}

void removeFromList(LinkSymbol* s) {
  if (!s->prev) return;
  s->prev->next = s->next;
  s->next->prev = s->prev;
  s->prev = s->next = nullptr;
}

namespace {

LinkSymbol* newSymbol(Link& link, const char* name, size_t length, bool hashed) {
  link.storage.emplace_back();
  LinkSymbol* s = &link.storage.back();
  s->name.assign(name, length);
  if (hashed) {
    const uint32_t b = symbolBucket(name, length);
    s->hashNext = link.buckets[b];
    link.buckets[b] = s;
  }
  return s;
}

LinkSymbol* sentinel(Link& link, const char* name, uint8_t type) {
  LinkSymbol* s = newSymbol(link, name, std::strlen(name), name[0] != 0);
  s->type = type;
  return s;
}

void defineSymbol(Link& link, LinkSymbol* s, const objfmt::SymbolEntry& e, int kind,
                  const Placement& place) {
  s->type = e.type;
  s->flags = e.flags;
  s->value = e.value;
  s->segment = 0;
  SymbolListId list = LIST_ABSOLUTE;
  switch (kind) {
    case objfmt::SYM_CODE:
      s->value = static_cast<uint16_t>(s->value + place.codeBase);
      s->segment = place.codeSegment;
      list = LIST_CODE;
      break;
    case objfmt::SYM_DATA:
      s->value = static_cast<uint16_t>(s->value + link.dataOffset);
      list = LIST_DATA;
      break;
    case objfmt::SYM_UDATA:
      s->value = static_cast<uint16_t>(s->value + link.udataOffset);
      list = LIST_UDATA;
      break;
    case objfmt::SYM_COMMON:
    case objfmt::SYM_UNDEFINED: list = LIST_UNDEFINED; break;
    case objfmt::SYM_FIXED: {
      const int t = e.type & 0x0F;
      if (t == objfmt::SYM_CODE) {
        s->segment = place.codeSegment;
        list = LIST_CODE;
      } else if (t == objfmt::SYM_DATA || t == objfmt::SYM_UDATA) {
        list = LIST_DATA;
      } else {
        s->segment = objfmt::SEGMENT_ABSOLUTE;
      }
      break;
    }
    default:  // absolute, relative, weak
      s->segment = objfmt::SEGMENT_ABSOLUTE;
      break;
  }
  appendToList(link, s, list);
}

enum Action : uint8_t { KEEP, WARN, WARN_M, REPLACE, WARN_REPLACE, COMMON, LARGER };

// Rows: kind of the new entry (1..9); columns: type of the existing symbol (1..9).
constexpr Action decisionTable[9][9] = {
    {WARN, WARN, WARN, WARN_REPLACE, WARN, REPLACE, REPLACE, REPLACE, WARN},
    {WARN, WARN, WARN, WARN, WARN, REPLACE, REPLACE, REPLACE, WARN},
    {WARN, WARN, WARN, WARN_REPLACE, WARN, WARN, REPLACE, REPLACE, WARN},
    {WARN_M, WARN, WARN_M, COMMON, WARN, WARN_M, COMMON, REPLACE, WARN_M},
    {WARN, WARN, WARN, WARN, WARN, WARN, REPLACE, REPLACE, WARN},
    {KEEP, KEEP, WARN, REPLACE, WARN, WARN, REPLACE, REPLACE, WARN},
    {KEEP, KEEP, KEEP, COMMON, KEEP, KEEP, LARGER, KEEP, KEEP},
    {KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, REPLACE, KEEP, KEEP},
    {WARN, WARN, WARN, WARN_REPLACE, WARN, WARN, REPLACE, REPLACE, WARN},
};

void multiplyDefined(Link& link, const LinkSymbol* s) {
  warning(link, "%s multiply defined", s->name.c_str());
}

bool enterNamedEntry(Link& link, objfmt::ByteSource& f, const Placement& place) {
  objfmt::SymbolEntry e;
  const int rc = objfmt::readSymbolEntry(f, e, true);
  if (rc != objfmt::OBJ_READ_OK) {  // a long name, or the file ends inside the named table
    symbolReadFailed(link, rc);
    return false;
  }
  if (!(e.flags & objfmt::SYMF_GLOBAL)) return true;
  int kind = e.type & 0x0F;
  if (kind == objfmt::SYM_UNDEFINED && e.value != 0) kind = objfmt::SYM_COMMON;
  if (kind == 0 || kind > 9) {
    fatal(link, "Unsupported symbol type for %s.", e.name);
    return false;
  }
  if (e.flags & objfmt::SYMF_FIXED) kind = objfmt::SYM_FIXED;
  LinkSymbol* s = lookupSymbol(link, e.name, e.nameLength);
  const bool fresh = s == nullptr;
  if (fresh) {
    s = newSymbol(link, e.name, e.nameLength, true);
    defineSymbol(link, s, e, kind, place);
  }
  if ((kind == objfmt::SYM_UNDEFINED || kind == objfmt::SYM_COMMON) &&
      s->useFile == LinkSymbol::NO_FILE) {
    s->useFile = static_cast<uint32_t>(link.fileNames.size() - 1);
    std::memcpy(s->useModule, link.moduleName, objfmt::MODULE_NAME_SIZE);
  }
  if (fresh) return true;
  int column = s->type & 0x0F;
  if (column < 1 || column > 9) column = objfmt::SYM_ABSOLUTE;  // cannot happen: kinds are checked
  switch (decisionTable[kind - 1][column - 1]) {
    case KEEP: break;
    case WARN: multiplyDefined(link, s); break;
    case WARN_M:
      if (!link.quietCommons) multiplyDefined(link, s);
      break;
    case WARN_REPLACE:
      if (!link.quietCommons) multiplyDefined(link, s);
      [[fallthrough]];
    case REPLACE:
      removeFromList(s);
      defineSymbol(link, s, e, kind, place);
      break;
    case COMMON:
      if (!link.quietCommons && e.value != 0 && s->value != 0) multiplyDefined(link, s);
      [[fallthrough]];
    case LARGER:
      if (e.value > s->value) s->value = e.value;
      break;
  }
  return true;
}

bool readModule(Link& link, objfmt::ByteSource& f, uint32_t offset, const objfmt::ModuleHeader& h) {
  setModuleName(link, h);
  const bool para = h.magic == objfmt::OBJ_MAGIC_PARA;
  if (link.model == MODEL_NONE) {
    link.model = para ? MODEL_PARAGRAPH : MODEL_ORDINARY;
  } else if (para != (link.model == MODEL_PARAGRAPH)) {
    fatal(link, "Mixed code models");
    return false;
  }
  // A table that lies past the end of the file is bad only when it has entries to read.
  if (!f.seek(static_cast<size_t>(offset) + h.symbolOffset) && h.namedCount > 0) {
    fatal(link, "Object file is bad!");
    return false;
  }
  if (h.namedCount > link.maxNamed) link.maxNamed = h.namedCount;
  if (h.unnamedCount > link.maxUnnamed) link.maxUnnamed = h.unnamedCount;
  const bool root = h.magic == objfmt::RSM_MAGIC;
  Placement place;
  if (!placeModule(link, root ? 0 : h.codeSize, place)) return false;
  for (unsigned i = 0; i < h.namedCount; ++i)
    if (!enterNamedEntry(link, f, place)) return false;
  if (root) {
    link.haveRoot = true;
    link.rootCodeEnd = h.codeSize;
    link.rootDataSpan = h.dataSize;
    link.rootUdata = h.udataSize;
    link.defaultExtension = ".ovr";
    return true;
  }
  link.work.push_back({false, 0, offset, {}});
  // Kept for a map whether or not one is asked for yet: -m may come after the modules.
  MapModule m{static_cast<uint32_t>(link.fileNames.size() - 1),
              {},
              link.areas[place.area].low,
              h.codeSize,
              link.dataOffset,
              h.dataSize,
              link.udataOffset,
              h.udataSize};
  std::memcpy(m.name, link.moduleName, objfmt::MODULE_NAME_SIZE);
  link.mapModules.push_back(m);
  link.areas[place.area].low += h.codeSize;
  link.dataOffset = static_cast<uint16_t>(link.dataOffset + ((h.dataSize + 1u) & ~1u));
  link.udataOffset = static_cast<uint16_t>(link.udataOffset + ((h.udataSize + 1u) & ~1u));
  link.codeExtent = link.areas.back().low;
  return true;
}

bool scanLibrary(Link& link, objfmt::ByteSource& f) {
  uint8_t dictionary[objfmt::LIB_DICTIONARY_SIZE];
  if (!f.seek(0)) {
    fatal(link, "library format is invalid!");
    return false;
  }
  const size_t length = f.read(dictionary, sizeof dictionary);
  size_t position = objfmt::LIB_DICTIONARY_START;
  long lastBlock = -1;
  for (;;) {
    objfmt::LibraryEntry e;
    const int rc = objfmt::nextLibraryEntry(dictionary, length, position, e);
    if (rc == objfmt::LIB_END) return true;
    if (rc == objfmt::LIB_NAME_TOO_LONG) {
      fatal(link, "Symbol name too long.");
      return false;
    }
    if (rc != objfmt::LIB_ENTRY) {
      // The dictionary must end within its 2048 bytes; a library that does not is damaged.
      fatal(link, "library format is invalid!");
      return false;
    }
    if (e.block == lastBlock) continue;
    const LinkSymbol* s = lookupSymbol(link, e.name, e.nameLength);
    if (!s) continue;
    const int kind = s->type & 0x0F;
    if (!(kind == objfmt::SYM_UNDEFINED || (kind == objfmt::SYM_COMMON && s->value == 0))) continue;
    lastBlock = e.block;
    const uint32_t offset = static_cast<uint32_t>(e.block) * objfmt::LIB_BLOCK_SIZE;
    objfmt::ModuleHeader h;
    if (objfmt::readModuleHeader(f, offset, h) != 0 || !objfmt::isModuleMagic(h.magic)) {
      fatal(link, "library format is invalid!");
      return false;
    }
    if (!readModule(link, f, offset, h)) return false;
    link.moduleName[0] = 0;
  }
}

}  // namespace

void startPassOne(Link& link) {
  const char* const named[] = {"_Corg_", "_Cend_", "_Dorg_", "_Dend_", "_Uorg_", "_Uend_"};
  const uint8_t types[] = {2, 2, 3, 3, 9, 9};
  for (int i = 0; i < 6; ++i) {
    LinkSymbol* s = sentinel(link, named[i], types[i]);
    if (i % 2 == 0)
      link.heads[i / 2] = s;
    else
      link.tails[i / 2] = s;
  }
  link.heads[LIST_ABSOLUTE] = sentinel(link, "", objfmt::SYM_ABSOLUTE);
  link.tails[LIST_ABSOLUTE] = sentinel(link, "", objfmt::SYM_ABSOLUTE);
  link.heads[LIST_UNDEFINED] = sentinel(link, "", objfmt::SYM_UNDEFINED);
  link.tails[LIST_UNDEFINED] = sentinel(link, "", objfmt::SYM_UNDEFINED);
  for (int i = 0; i < LIST_COUNT; ++i) {
    link.heads[i]->next = link.tails[i];
    link.tails[i]->prev = link.heads[i];
  }
  link.areas.assign(1, Area{0, 0xFFFF, 0xFFFF});
}

void setModuleName(Link& link, const objfmt::ModuleHeader& h) {
  std::memcpy(link.moduleName, h.name, objfmt::MODULE_NAME_SIZE);
  link.moduleName[objfmt::MODULE_NAME_SIZE] = 0;
}

void symbolReadFailed(Link& link, int rc) {
  fatal(link, rc == objfmt::OBJ_NAME_TOO_LONG ? "Symbol name too long." : "Object file is bad!");
}

bool placeModule(Link& link, uint16_t codeSize, Placement& place) {
  place.area = -1;
  for (size_t i = 0; i < link.areas.size() && place.area < 0; ++i)
    if (link.areas[i].low + codeSize <= link.areas[i].high) place.area = static_cast<int>(i);
  if (place.area < 0) {
    // Code that fits in no area would run past the end of the address space.
    fatal(link, "Program is too large to link.");
    return false;
  }
  const uint32_t address = link.areas[static_cast<size_t>(place.area)].low;
  if (link.model == MODEL_PARAGRAPH) {
    place.codeSegment = static_cast<uint16_t>(address / 16);
    place.codeBase = static_cast<uint16_t>(address % 16);
  } else {
    place.codeSegment = 0;
    place.codeBase = static_cast<uint16_t>(address);
  }
  return true;
}

bool addHole(Link& link, uint16_t start, uint16_t end) {
  for (size_t i = 0; i < link.areas.size(); ++i) {
    Area& a = link.areas[i];
    if (a.low < start && start < a.high) {
      const Area after{end, a.high, a.resume};
      a.high = start;
      a.resume = end;
      link.areas.insert(link.areas.begin() + static_cast<long>(i) + 1, after);
      return true;
    }
  }
  return true;
}

bool readInputFile(Link& link, const std::string& name) {
  link.fileCurrent = true;
  link.currentFile = name;
  link.moduleName[0] = 0;
  InputFile input;
  if (!openInput(name, input)) {
    fatal(link, "Can't open.");
    return false;
  }
  const uint32_t file = static_cast<uint32_t>(link.fileNames.size());
  link.inputs.emplace(input.id, file);
  link.fileNames.push_back(name);
  objfmt::ByteSource& f = input.source;
  objfmt::ModuleHeader h;
  const bool ok = objfmt::readModuleHeader(f, 0, h) == 0;
  if (!ok || !(objfmt::isModuleMagic(h.magic) || h.magic == objfmt::LIB_MAGIC)) {
    closeInput(input);
    fatal(link, "Not an object file!");
    return false;
  }
  link.work.push_back({true, file, 0, {}});
  const size_t record = link.work.size() - 1;
  bool result = true;
  if (h.magic == objfmt::LIB_MAGIC) {
    note(link, "pass1 library: %s", name.c_str());
    result = scanLibrary(link, f);
  } else {
    note(link, "pass1 module: %s", name.c_str());
    uint32_t offset = 0;
    for (;;) {
      if (!readModule(link, f, offset, h)) {
        result = false;
        break;
      }
      // A module size of 0 cannot lead to another module: it ends the file.
      if (h.moduleSize == 0) break;
      offset += h.moduleSize;
      if (objfmt::readModuleHeader(f, offset, h) != 0 || !objfmt::isModuleMagic(h.magic)) break;
    }
  }
  link.work[record].bytes = std::move(input.bytes);
  closeInput(input);
  if (result) {
    link.fileCurrent = false;
    link.moduleName[0] = 0;
  }
  return result;
}

bool finishPassOne(Link& link) {
  link.fileCurrent = false;
  if (!link.udataGiven)
    link.udataStart = static_cast<uint16_t>((link.dataStart + link.dataOffset + 1u) & ~1u);
  LinkSymbol* head = link.heads[LIST_UNDEFINED];
  LinkSymbol* tail = link.tails[LIST_UNDEFINED];
  while (head->next != tail) {
    LinkSymbol* s = head->next;
    removeFromList(s);
    if (s->value != 0) {
      if ((s->value & 1) == 0 && (link.udataOffset & 1) != 0) ++link.udataOffset;
      s->type = objfmt::SYM_UDATA;
      const uint16_t size = s->value;
      s->value = link.udataOffset;
      link.udataOffset = static_cast<uint16_t>(link.udataOffset + size);
      appendToList(link, s, LIST_UDATA);
    } else if (s->name == "STKTOP") {
      s->type = objfmt::SYM_ABSOLUTE;
      s->value = link.stackTop;
      s->segment = objfmt::SEGMENT_ABSOLUTE;
      appendToList(link, s, LIST_ABSOLUTE);
    } else {
      const bool used = s->useFile != LinkSymbol::NO_FILE;
      char module[objfmt::MODULE_NAME_SIZE + 1] = {};
      if (used) std::memcpy(module, s->useModule, objfmt::MODULE_NAME_SIZE);
      errorAt(link, used ? link.fileNames[s->useFile].c_str() : nullptr, module,
              "Undefined symbol: %s", s->name.c_str());
    }
  }
  LinkSymbol* codeEnd = link.tails[LIST_CODE];
  if (link.model == MODEL_PARAGRAPH) {
    codeEnd->value = static_cast<uint16_t>(link.codeExtent % 16);
    codeEnd->segment = static_cast<uint16_t>(link.codeExtent / 16);
  } else {
    codeEnd->value = static_cast<uint16_t>(link.codeExtent);
    for (LinkSymbol* s = link.heads[LIST_CODE]; s; s = s->next)
      if (!(s->flags & objfmt::SYMF_FIXED))
        s->value = static_cast<uint16_t>(s->value + link.codeStart);
  }
  link.tails[LIST_DATA]->value = link.dataOffset;
  for (LinkSymbol* s = link.heads[LIST_DATA]; s; s = s->next)
    if (!(s->flags & objfmt::SYMF_FIXED))
      s->value = static_cast<uint16_t>(s->value + link.dataStart);
  link.tails[LIST_UDATA]->value = link.udataOffset;
  for (LinkSymbol* s = link.heads[LIST_UDATA]; s; s = s->next)
    if (!(s->flags & objfmt::SYMF_FIXED))
      s->value = static_cast<uint16_t>(s->value + link.udataStart);
  link.udataEnd = link.tails[LIST_UDATA]->value;

  link.areas[0].low = link.codeStart;
  for (size_t i = 0; i + 1 < link.areas.size(); ++i) {
    link.areas[i].high += link.codeStart;
    link.areas[i].resume += link.codeStart;
    link.areas[i + 1].low = link.areas[i].resume;
  }
  return true;
}
