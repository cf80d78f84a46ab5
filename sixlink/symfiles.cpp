#include "objfmt/filename.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "sixlink/link.h"

namespace {
constexpr SymbolListId fileOrder[] = {LIST_ABSOLUTE, LIST_CODE, LIST_DATA, LIST_UDATA};
}

// NAME.sym: one text line per named symbol on the absolute, code, data and udata lists,
// "%04X name" (paragraph model "%04x:%04x name"), each ending in CR LF.
bool writeSymbolFile(Link& link) {
  const std::string name = replaceExtension(link.outputName, ".sym");
  FILE* f = createFile(name);
  if (!f) {
    fatal(link, "Cannot create symbol table output %s", name.c_str());
    return false;
  }
  for (SymbolListId list : fileOrder) {
    for (const LinkSymbol* s = link.heads[list]; s; s = s->next) {
      if (s->name.empty()) continue;
      const int n = link.model == MODEL_PARAGRAPH
                        ? std::fprintf(f, "%04x:%04x %s\r\n", s->segment, s->value,
                                       s->name.c_str())
                        : std::fprintf(f, "%04X %s\r\n", s->value, s->name.c_str());
      if (n < 0) {
        discardFile(f);
        fatal(link, "Out of disk space!");
        return false;
      }
    }
  }
  if (closeWritten(f, true) != 0) {
    fatal(link, "Out of disk space!");
    return false;
  }
  return true;
}

// NAME.rsm: a module with RSM_MAGIC whose header carries the root's code end, data span and
// udata size (offsets 10, 12, 14), the named table right after the header (offset 16 = 30):
// ".ovbgn" as a reference, then every global symbol as a fixed entry (flags 0x28) at its
// final value; at P the end item, zero bytes up to (P + 256) & 0xFF00.
bool writeRootSymbolModule(Link& link) {
  const std::string name = replaceExtension(link.outputName, ".rsm");
  FILE* f = createFile(name);
  if (!f) {
    fatal(link, "Cannot create overlay symbol table output %s", name.c_str());
    return false;
  }
  std::vector<uint8_t> body(MODULE_HEADER_SIZE, 0);
  appendSymbolEntry(body, SYM_UNDEFINED, SYMF_GLOBAL, 0, ".ovbgn");
  uint32_t count = 1;
  for (SymbolListId list : fileOrder) {
    for (const LinkSymbol* s = link.heads[list]; s; s = s->next) {
      if (!(s->flags & SYMF_GLOBAL)) continue;
      appendSymbolEntry(body, s->type, SYMF_GLOBAL | SYMF_FIXED, s->value, s->name.c_str());
      ++count;
    }
  }
  const uint32_t p = static_cast<uint32_t>(body.size());
  const uint32_t end = (p + 256) & ~0xFFu;
  body.resize(end, 0);  // the end item at P and the padding
  ModuleHeader h;
  h.magic = RSM_MAGIC;
  h.codeSize = static_cast<uint16_t>((link.codeStart + link.codeExtent + 1) & ~1u);
  h.dataSize = static_cast<uint16_t>(link.udataStart - link.dataStart);
  h.udataSize = link.udataOffset;
  h.symbolOffset = MODULE_HEADER_SIZE;
  h.namedCount = static_cast<uint16_t>(count);
  h.unnamedOffset = static_cast<uint16_t>(p);
  h.unnamedCount = 0;
  h.tablesEnd = static_cast<uint16_t>(p);
  h.moduleSize = static_cast<uint16_t>(end);
  encodeModuleHeader(h, body.data());
  const bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
  if (closeWritten(f, ok) != 0) {
    fatal(link, "Out of disk space!");
    return false;
  }
  return true;
}
