#include "sixlink/symfiles.h"

#include <algorithm>

#include "objfmt/filename.h"
#include "objfmt/items.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace sixlink {

namespace {
constexpr SymbolList fileOrder[] = {SymbolList::Absolute, SymbolList::Code, SymbolList::Data,
                                    SymbolList::Udata};
}

// NAME.sym: one text line per named symbol on the absolute, code, data and udata lists,
// "%04X name" (paragraph model "%04x:%04x name"), each ending in CR LF.
bool writeSymbolFile(Link& link) {
  const std::string name = objfmt::replaceExtension(link.opt.outputName, ".sym");
  FILE* f = platform::createFile(name);
  if (!f) {
    fatal(link.msg, "Cannot create symbol table output %s", name.c_str());
    return false;
  }
  for (SymbolList list : fileOrder) {
    for (const LinkSymbol* s = link.symbols.head(list); s; s = s->next) {
      if (s->name.empty()) continue;
      const int n = link.layout.model == CodeModel::Paragraph
                        ? std::fprintf(f, "%04x:%04x %s\r\n", s->segment, s->value, s->name.c_str())
                        : std::fprintf(f, "%04X %s\r\n", s->value, s->name.c_str());
      if (n < 0) {
        platform::discardFile(f);
        fatal(link.msg, "Out of disk space!");
        return false;
      }
    }
  }
  if (platform::closeWritten(f, true) != 0) {
    fatal(link.msg, "Out of disk space!");
    return false;
  }
  return true;
}

// NAME.rsm: a module with RSM_MAGIC whose header carries the root's code end, data span and
// udata size (offsets 10, 12, 14), the named table right after the header (offset 16 = 30):
// ".ovbgn" as a reference, then every global symbol as a fixed entry (flags 0x28) at its
// final value; at P the end item, zero bytes up to (P + 256) & 0xFF00.
bool writeRootSymbolModule(Link& link) {
  const std::string name = objfmt::replaceExtension(link.opt.outputName, ".rsm");
  FILE* f = platform::createFile(name);
  if (!f) {
    fatal(link.msg, "Cannot create overlay symbol table output %s", name.c_str());
    return false;
  }
  std::vector<uint8_t> body(objfmt::MODULE_HEADER_SIZE, 0);
  objfmt::appendSymbolEntry(body, objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, ".ovbgn");
  uint32_t count = 1;
  for (SymbolList list : fileOrder) {
    for (const LinkSymbol* s = link.symbols.head(list); s; s = s->next) {
      if (!(s->flags & objfmt::SYMF_GLOBAL)) continue;
      objfmt::appendSymbolEntry(body, s->type, objfmt::SYMF_GLOBAL | objfmt::SYMF_FIXED, s->value,
                                s->name.c_str());
      ++count;
    }
  }
  const uint32_t p = static_cast<uint32_t>(body.size());
  const uint32_t end = (p + 256) & ~0xFFu;
  body.resize(end, 0);  // the end item at P and the padding
  objfmt::ModuleHeader h;
  h.magic = objfmt::RSM_MAGIC;
  h.codeSize = static_cast<uint16_t>((link.opt.codeStart + link.layout.codeExtent + 1) & ~1u);
  h.dataSize = static_cast<uint16_t>(link.opt.udataStart - link.opt.dataStart);
  h.udataSize = link.layout.udataOffset;
  h.symbolOffset = objfmt::MODULE_HEADER_SIZE;
  h.namedCount = static_cast<uint16_t>(count);
  h.unnamedOffset = static_cast<uint16_t>(p);
  h.unnamedCount = 0;
  h.tablesEnd = static_cast<uint16_t>(p);
  h.moduleSize = static_cast<uint16_t>(end);
  objfmt::encodeModuleHeader(h, body.data());
  const bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
  if (platform::closeWritten(f, ok) != 0) {
    fatal(link.msg, "Out of disk space!");
    return false;
  }
  return true;
}

// The map (-m NAME.map, --map=NAME), a text file with CR LF line ends:
//   "Modules" and a line per module placed, in link order:
//     "FILE(MODULE)  code ADDR size SIZE  data ADDR size SIZE  udata ADDR size SIZE"
//   "Symbols by address": "ADDR NAME" for every global symbol, by address, then by name
//   "Symbols by name": the same lines, by name
// Addresses and sizes in four upper-case hex digits (a code address past 0xFFFF in the
// paragraph model in five); written from the values of pass one, as NAME.sym is.
bool writeMapFile(Link& link) {
  FILE* f = platform::createFile(link.opt.mapName);
  if (!f) {
    fatal(link.msg, "Cannot create map file %s", link.opt.mapName.c_str());
    return false;
  }
  bool ok = std::fprintf(f, "Modules\r\n") > 0;
  for (const MapModule& m : link.layout.mapModules) {
    const unsigned long code = link.opt.codeStart + static_cast<unsigned long>(m.code);
    const uint16_t data = static_cast<uint16_t>(link.opt.dataStart + m.data);
    const uint16_t udata = static_cast<uint16_t>(link.opt.udataStart + m.udata);
    std::string where = link.inputs.names[m.file];
    if (m.name[0]) where += "(" + std::string(m.name) + ")";
    ok = ok &&
         std::fprintf(f,
                      "%s  code %04lX size %04X  data %04X size %04X  udata %04X size "
                      "%04X\r\n",
                      where.c_str(), code, m.codeSize, data, m.dataSize, udata, m.udataSize) > 0;
  }
  std::vector<const LinkSymbol*> symbols;
  for (SymbolList list : fileOrder)
    for (const LinkSymbol* s = link.symbols.head(list); s; s = s->next)
      if ((s->flags & objfmt::SYMF_GLOBAL) && !s->name.empty()) symbols.push_back(s);
  const auto address = [&](const LinkSymbol* s) {
    return link.layout.model == CodeModel::Paragraph && s->segment != objfmt::SEGMENT_ABSOLUTE
               ? static_cast<uint32_t>(s->segment) * 16 + s->value
               : static_cast<uint32_t>(s->value);
  };
  std::sort(symbols.begin(), symbols.end(),
            [](const LinkSymbol* a, const LinkSymbol* b) { return a->name < b->name; });
  std::vector<const LinkSymbol*> byAddress = symbols;
  std::stable_sort(
      byAddress.begin(), byAddress.end(),
      [&](const LinkSymbol* a, const LinkSymbol* b) { return address(a) < address(b); });
  for (int pass = 0; pass < 2; ++pass) {
    ok = ok &&
         std::fprintf(f, pass == 0 ? "\r\nSymbols by address\r\n" : "\r\nSymbols by name\r\n") > 0;
    for (const LinkSymbol* s : pass == 0 ? byAddress : symbols)
      ok = ok && std::fprintf(f, "%04X %s\r\n", address(s), s->name.c_str()) > 0;
  }
  if (platform::closeWritten(f, ok) != 0) {
    fatal(link.msg, "Out of disk space!");
    return false;
  }
  return true;
}

}  // namespace sixlink
