// The listing's lines.
#include "asmcore/listing.h"

#include <cstdio>

namespace asmcore {
namespace {

// The listing file is written in text mode: every newline becomes CR LF.
bool listText(FILE* f, const char* text) {
  // writeLine passes at most 215 characters, so even doubling each one needs only 430 of these 544
  // bytes.
  char buf[4 * LINE_BUFFER_SIZE + 64];
  size_t n = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') buf[n++] = '\r';
    buf[n++] = *p;
  }
  return std::fwrite(buf, 1, n, f) == n && !std::ferror(f);
}

// Each byte takes three columns; pad fills a short row to six fields so that the source text after
// it lines up.
void appendFields(char* buf, size_t& n, const int16_t* bytes, int count, bool pad) {
  for (int i = 0; i < count; ++i) {
    if (bytes[i] < 0)
      n += std::snprintf(buf + n, 8, "xx ");
    else
      n += std::snprintf(buf + n, 8, "%02x ", bytes[i]);
  }
  if (pad)
    for (int i = count; i < 6; ++i) n += std::snprintf(buf + n, 8, "   ");
}

}  // namespace

bool Listing::writeLine(const char* text, int lineNumber, bool fromExpansion, uint16_t start) {
  char buf[LINE_BUFFER_SIZE + 96];
  size_t n = 0;
  if (std::fputc(' ', file.get()) == EOF) return false;
  if (fromExpansion)
    n += std::snprintf(buf + n, 32, "%5s %04x:  ", "+", start);
  else
    n += std::snprintf(buf + n, 32, "%5d %04x:  ", lineNumber, start);
  int first = count < 6 ? count : 6;
  appendFields(buf, n, bytes, first, true);
  n += std::snprintf(buf + n, sizeof buf - n, "  %s", text);
  if (!listText(file.get(), buf)) return false;
  // Bytes past the sixth get rows without text: a count of 14 gives 6 bytes at i = 6 and 2 at i =
  // 12.
  for (int i = 6; i < count; i += 6) {
    int row = count - i < 6 ? count - i : 6;
    // Seven blanks stand in for the first row's leading space and number field. The cast wraps the
    // location at 16 bits: fffc + 6 shows as 0002.
    n = std::snprintf(buf, 32, "       %04x:  ", static_cast<uint16_t>(start + i));
    appendFields(buf, n, bytes + i, row, false);
    buf[n++] = '\n';
    buf[n] = 0;
    if (!listText(file.get(), buf)) return false;
  }
  return true;
}

}  // namespace asmcore
