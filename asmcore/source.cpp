// Source lines: the 7-bit text reader, 118-character lines, and the stack of inserted files.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__) && !defined(SIXKIT_PORTABLE_SCAN)
#include <emmintrin.h>
#endif

#include "asmcore/source.h"
#include "platform/files.h"

namespace asmcore {
namespace {

constexpr size_t READ_CHUNK = 1 << 16;
constexpr size_t READ_PAD = 16;  // zeros behind the bytes read: wide scans stop there

// Makes room for at least `size` bytes, keeping the `len` bytes read so far. The new bytes are
// not cleared: only bytes read and the zeros behind them are ever looked at.
void growBuffer(SourceFile& src, size_t size) {
  size_t capacity = std::max(size, 2 * src.capacity);
  auto bigger = std::make_unique_for_overwrite<uint8_t[]>(capacity + READ_PAD);
  if (src.len) std::memcpy(bigger.get(), src.buffer.get(), src.len);
  src.buffer = std::move(bigger);
  src.capacity = capacity;
}

// Reads the next chunk of the file into the buffer; false at the end of the file. A retained
// file's chunks are added behind the bytes already read, which all stay.
bool readChunk(SourceFile& src) {
  if (src.eof || !src.file) return false;
  size_t at = src.retain ? src.len : 0;
  if (src.capacity < at + READ_CHUNK) growBuffer(src, at + READ_CHUNK);
  size_t got = std::fread(src.buffer.get() + at, 1, READ_CHUNK, src.file);
  if (got == 0) {
    src.eof = true;
    return false;
  }
  src.pos = at;
  src.len = at + got;
  src.ahead = SIZE_MAX;  // the look-ahead starts again from here
  std::memset(src.buffer.get() + src.len, 0, READ_PAD);
  if (std::memchr(src.buffer.get() + at, 0, got)) src.binary = true;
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

void SourceStack::push(OwnedFile file, const std::string& name) {
  FILE* f = file.get();
  pushBorrowed(f, name);
  files.back().owned = std::move(file);
}

void SourceStack::pushBorrowed(FILE* file, const std::string& name) {
  if (!files.empty()) files.back().lineNumber = lineNumber;
  SourceFile src;
  src.file = file;
  src.name = name;
  files.push_back(std::move(src));
  lineNumber = 0;
}

namespace {

// SIXKIT_PORTABLE_SCAN builds the portable reader on any machine, so that tests can hold both
// to the same lines.
#if defined(__SSE2__) && !defined(SIXKIT_PORTABLE_SCAN)

// A mask of the bytes of 16 that are not plain (bits 0 to 15).
inline unsigned nonPlainBytes(__m128i x) {
  // Plus one, 0x21 to 0x7F are the only signed bytes above a blank: the printable ones.
  __m128i plain = _mm_cmpgt_epi8(_mm_add_epi8(x, _mm_set1_epi8(1)), _mm_set1_epi8(0x20));
  plain = _mm_or_si128(plain, _mm_cmpeq_epi8(x, _mm_set1_epi8('\t')));
  return static_cast<unsigned>(_mm_movemask_epi8(plain)) ^ 0xFFFFu;
}

// Copies the plain bytes from p on into the line from n on, 16 at a time, and stops at the
// first byte that is not plain or when the line is full. The zeros behind the bytes read stop
// it at their end; the line's storage takes the 16 bytes stored past its last character.
inline const uint8_t* copyPlain(const uint8_t* p, char* line, int& n) {
  for (;;) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + n), x);
    unsigned bad = nonPlainBytes(x);
    int room = LINE_MAX_CHARS - n;
    if (room < 16) bad |= 1u << room;  // the line is full there
    if (bad) {
      int k = std::countr_zero(bad);
      n += k;
      return p + k;
    }
    n += 16;
    p += 16;
  }
}

#else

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

// Copies the plain bytes from p on into the line from n on and stops at the first byte that is
// not plain or when the line is full. The zeros behind the bytes read stop it at their end.
inline const uint8_t* copyPlain(const uint8_t* p, char* line, int& n) {
  if constexpr (std::endian::native == std::endian::little) {
    while (LINE_MAX_CHARS - n >= 8) {
      uint64_t x;
      std::memcpy(&x, p, 8);
      std::memcpy(line + n, p, 8);  // room for all eight, even when fewer are kept
      if (uint64_t bad = nonPlainBytes(x)) {
        int k = std::countr_zero(bad) >> 3;
        n += k;
        return p + k;
      }
      n += 8;
      p += 8;
    }
  }
  while (n < LINE_MAX_CHARS && PLAIN.plain[*p]) line[n++] = static_cast<char>(*p++);
  return p;
}

#endif

inline void endLine(char* line, int& length, int n) {
  line[n] = '\n';
  line[n + 1] = 0;
  length = n;
}

// The line from its nth character on, through every filtering rule: bytes the text reader
// drops or changes, the end of the read-ahead buffer, the end of the file and lines cut short.
[[gnu::noinline]] bool finishLine(SourceFile& src, char* line, int& length, int n) {
  for (;;) {
    if (src.pos < src.len) {
      const uint8_t* start = src.buffer.get();
      src.pos = static_cast<size_t>(copyPlain(start + src.pos, line, n) - start);
      if (n == LINE_MAX_CHARS) break;
    }
    int c = textChar(src);
    if (c < 0) return false;  // a last line without its newline is not assembled
    if (c == '\n') {
      endLine(line, length, n);
      return true;
    }
    line[n++] = static_cast<char>(c);
    if (n == LINE_MAX_CHARS) break;
  }
  endLine(line, length, n);
  // The rest of the physical line is dropped.
  for (;;) {
    int c = textChar(src);
    if (c < 0 || c == '\n') break;
  }
  return true;
}

}  // namespace

bool readSourceLine(SourceFile& src, char (&line)[LINE_STORAGE], int& length) {
  // Most lines are plain characters and a newline, all in the read-ahead buffer.
  int n = 0;
  if (src.pos < src.len) {
    const uint8_t* start = src.buffer.get();
    const uint8_t* p = copyPlain(start + src.pos, line, n);
    src.pos = static_cast<size_t>(p - start);
    if (*p == '\n') {  // a byte read: the zeros behind them are no newline
      ++src.pos;
      endLine(line, length, n);
      return true;
    }
  }
  return finishLine(src, line, length, n);
}

bool skipQuietLine(SourceFile& src) {
  if (src.binary) return false;
  const uint8_t* start = src.buffer.get();
  const uint8_t* p = start + src.pos;
  if (*p == '\n') {
    ++src.pos;
    return true;
  }
  // The first byte that is not plain must be the newline, before the zeros behind the bytes
  // read; anything else (a byte the text reader drops or changes, the end of the buffer) takes
  // the full reader.
  const uint8_t* end = start + src.len;
#if defined(__SSE2__) && !defined(SIXKIT_PORTABLE_SCAN)
  for (;; p += 16) {
    unsigned bad = nonPlainBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    if (bad) {
      p += std::countr_zero(bad);
      break;
    }
  }
#else
  while (PLAIN.plain[*p]) ++p;
#endif
  if (p >= end || *p != '\n') return false;
  src.pos = static_cast<size_t>(p + 1 - start);
  return true;
}

bool labelAhead(SourceFile& src, const char*& name, int& length) {
  constexpr int LINES_AHEAD = 8;
  const uint8_t* start = src.buffer.get();
  const uint8_t* end = start + src.len;
  auto nextLineAt = [end](const uint8_t* p) {
#if defined(__SSE2__) && !defined(SIXKIT_PORTABLE_SCAN)
    // 16 bytes at a time, inline: lines are short, and the zeros behind the bytes read make
    // every load safe.
    for (; p < end; p += 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (unsigned nl =
              static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))))) {
        const uint8_t* at = p + std::countr_zero(nl);
        return at < end ? at + 1 : end;
      }
    }
    return end;
#else
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    return nl ? static_cast<const uint8_t*>(nl) + 1 : end;
#endif
  };
  const uint8_t* p = start + src.ahead;
  if (src.ahead < src.pos || src.ahead > src.len) {  // a new chunk, or behind the reading
    p = start + src.pos;
    for (int i = 0; i < LINES_AHEAD && p < end; ++i) p = nextLineAt(p);
  }
  if (p >= end) {
    src.ahead = src.len;
    return false;
  }
  const uint8_t* q = p;
  auto inName = [](uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_';
  };
  if (inName(*q) && !(*q >= '0' && *q <= '9'))
    while (q < end && inName(*q) && q - p < NAME_MAX_CHARS) ++q;
  src.ahead = static_cast<size_t>(nextLineAt(q) - start);
  name = reinterpret_cast<const char*>(p);
  length = static_cast<int>(q - p);
  return length > 0;
}

void SourceStack::popInserted() {
  files.pop_back();
  lineNumber = files.back().lineNumber;
}

void SourceStack::closeInserted() {
  while (files.size() > 1) popInserted();
}

OwnedFile SourceStack::openInserted(std::string& name, bool currentFirst) const {
  auto tryOpen = [this](const std::string& path) {
    if (path.empty() || path.size() > INSERT_PATH_MAX) return OwnedFile();
    return OwnedFile(openFile ? openFile(path) : platform::openRead(path));
  };
  if (includeDirs.empty() || (name.size() >= 2 && name[1] == ':') ||
      (!name.empty() && (name[0] == '/' || name[0] == '\\')))
    return tryOpen(name);
  if (currentFirst) {
    if (OwnedFile f = tryOpen(name)) return f;
  }
  for (const std::string& dir : includeDirs) {
    std::string path = dir + "/" + name;
    if (OwnedFile f = tryOpen(path)) {
      name = path;
      return f;
    }
  }
  return OwnedFile();
}

bool SourceStack::rewind() {
  closeInserted();
  SourceFile& src = files[0];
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
  lineNumber = 0;
  return true;
}

}  // namespace asmcore
