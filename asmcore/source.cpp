// Source lines: the 7-bit text reader, 118-character lines, and the stack of inserted files.
#include <bit>
#include <cstdint>
#include <cstring>

#include "asmcore/asmcore.h"
#include "platform/files.h"

namespace {

constexpr size_t READ_CHUNK = 1 << 16;

// Reads the next chunk of the file into the buffer; false at the end of the file. A retained
// file's chunks are added behind the bytes already read, which all stay.
bool readChunk(SourceFile& src) {
  if (src.eof || !src.file) return false;
  size_t at = src.retain ? src.len : 0;
  if (src.buffer.size() < at + READ_CHUNK) src.buffer.resize(at + READ_CHUNK);
  size_t got = std::fread(src.buffer.data() + at, 1, READ_CHUNK, src.file);
  if (got == 0) {
    src.eof = true;
    return false;
  }
  src.pos = at;
  src.len = at + got;
  if (std::memchr(src.buffer.data() + at, 0, got)) src.binary = true;
  // The end seen once is the end: a terminal gives it for one Ctrl-D, and reading again would
  // wait for more.
  if (got < READ_CHUNK && std::feof(src.file)) src.eof = true;
  return true;
}

// One byte of the file, -1 at its end.
inline int rawByte(SourceFile& src) {
  if (src.pos == src.len && !readChunk(src)) return -1;
  return src.buffer[src.pos++];
}

// One character as the DOS text reader gives it: high bit cleared, NUL and CR dropped,
// Ctrl-Z the end of the file. -1 at the end.
inline int textChar(SourceFile& src) {
  for (;;) {
    int c = rawByte(src);
    if (c < 0) return -1;
    c &= 0x7F;
    if (c == 0 || c == '\r') continue;
    if (c == 0x1A) {
      src.eof = true;
      src.pos = src.len;
      return -1;
    }
    return c;
  }
}

}  // namespace

void pushSourceFile(AsmState& as, FILE* file, bool owns, const std::string& name) {
  if (!as.files.empty()) as.files.back().lineNumber = as.lineNumber;
  SourceFile src;
  src.file = file;
  src.ownsFile = owns;
  src.name = name;
  as.files.push_back(std::move(src));
  as.lineNumber = 0;
}

namespace {

// Bytes that go into a line as they are: printable 7-bit characters and tab.
struct PlainBytes {
  bool plain[256];
  constexpr PlainBytes() : plain() {
    for (int c = 0x20; c < 0x7F; ++c) plain[c] = true;
    plain[static_cast<int>('\t')] = true;
  }
};
constexpr PlainBytes PLAIN;

// Eight bytes at once: a mask with the high bit of every byte that is not plain (anything below
// a blank but the tab, DEL, and every byte with its high bit set).
inline uint64_t nonPlainBytes(uint64_t x) {
  constexpr uint64_t ONES = 0x0101010101010101u, LOW7 = ONES * 0x7F, HIGH = ONES * 0x80;
  // Tabs become ')' first: a byte is a tab when x ^ 0x09 is zero.
  uint64_t t = x ^ (ONES * 0x09);
  uint64_t tabs = ~(((t & LOW7) + LOW7) | t) & HIGH;
  x |= tabs >> 2;
  uint64_t low = x & LOW7;  // no sum below carries out of its byte
  return (x | (low + ONES) | ~(low + ONES * 0x60)) & HIGH;
}

}  // namespace

bool readSourceLine(AsmState& as, SourceFile& src) {
  char* line = as.line;
  int n = 0;
  for (;;) {
    // Fast path: runs of plain characters straight from the read-ahead buffer.
    if (src.pos < src.len) {
      const uint8_t* p = src.buffer.data() + src.pos;
      const uint8_t* end = src.buffer.data() + src.len;
      int room = LINE_MAX_CHARS - n;
      if (end - p > room) end = p + room;
      if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
          uint64_t x;
          std::memcpy(&x, p, 8);
          std::memcpy(line + n, p, 8);  // room for all eight, even when fewer are kept
          if (uint64_t bad = nonPlainBytes(x)) {
            int k = std::countr_zero(bad) >> 3;
            n += k;
            p += k;
            break;
          }
          n += 8;
          p += 8;
        }
      }
      while (p < end && PLAIN.plain[*p]) line[n++] = static_cast<char>(*p++);
      src.pos = static_cast<size_t>(p - src.buffer.data());
      if (n == LINE_MAX_CHARS) goto full;
    }
    {
      int c = textChar(src);
      if (c < 0) return false;  // a last line without its newline is not assembled
      if (c == '\n') {
        line[n] = '\n';
        line[n + 1] = 0;
        return true;
      }
      line[n++] = static_cast<char>(c);
      if (n == LINE_MAX_CHARS) goto full;
    }
  }
full:
  line[n] = '\n';
  line[n + 1] = 0;
  // The rest of the physical line is dropped.
  for (;;) {
    int c = textChar(src);
    if (c < 0 || c == '\n') break;
  }
  return true;
}

void closeInsertedFiles(AsmState& as) {
  while (as.files.size() > 1) {
    SourceFile& src = as.files.back();
    if (src.ownsFile && src.file) std::fclose(src.file);
    as.files.pop_back();
    as.lineNumber = as.files.back().lineNumber;
  }
}

namespace {

FILE* tryOpen(AsmState& as, const std::string& name) {
  if (name.empty() || name.size() > INSERT_PATH_MAX) return nullptr;
  return as.openFile ? as.openFile(name) : openRead(name);
}

}  // namespace

FILE* openInserted(AsmState& as, std::string& name, bool currentFirst) {
  if (as.includeDirs.empty() || (name.size() >= 2 && name[1] == ':') ||
      (!name.empty() && (name[0] == '/' || name[0] == '\\')))
    return tryOpen(as, name);
  if (currentFirst) {
    if (FILE* f = tryOpen(as, name)) return f;
  }
  for (const std::string& dir : as.includeDirs) {
    std::string path = dir + "/" + name;
    if (FILE* f = tryOpen(as, path)) {
      name = path;
      return f;
    }
  }
  return nullptr;
}

bool rewindSource(AsmState& as) {
  closeInsertedFiles(as);
  SourceFile& src = as.files[0];
  if (src.retain) {
    // Read to the end first, so that the second pass sees the whole text even where the first
    // stopped early; the end of the text is then the end of the buffer.
    while (readChunk(src)) {
    }
    src.eof = true;
    src.pos = 0;
  } else {
    if (!src.file || src.file == stdin || std::fseek(src.file, 0, SEEK_SET) != 0) return false;
    src.pos = src.len = 0;
    src.eof = false;
  }
  as.lineNumber = 0;
  return true;
}
