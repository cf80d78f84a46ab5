/*
 * Builds the contents of the raster output files, writes them, and reads the row palette map. The
 * RAG and RAX builders share one two-byte header, and the text builder prints two such byte arrays
 * as the branches of one #ifdef. Text is expanded to bytes and then written by the binary writer.
 * The map reader hands its lines to the line parser in file order, so a later line overrides an
 * earlier one on the same rows.
 */
#include "fragments/rasterfiles.h"

#include <cctype>
#include <cstdio>

#include "fragments/raster.h"
#include "platform/files.h"

namespace fragments {

namespace {

void appendValue(std::string& text, int value) {
  char cell[8];
  std::snprintf(cell, sizeof cell, "%3d", value);
  text += cell;
}

// A decimal number as the C library's atoi reads it (blanks, a sign, digits), kept in range.
long readNumber(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long n = 0;
  while (*p >= '0' && *p <= '9') {
    // Further digits are skipped once the value reaches 100000, so it never exceeds 999999 and
    // cannot overflow.
    if (n < 100000) n = n * 10 + (*p - '0');
    ++p;
  }
  return negative ? -n : n;
}

}  // namespace

namespace {

std::vector<uint8_t> rasterHeader(int bytesPerRow, int rows, size_t room) {
  std::vector<uint8_t> bytes;
  bytes.reserve(2 + room);
  bytes.push_back(static_cast<uint8_t>(bytesPerRow));
  bytes.push_back(static_cast<uint8_t>(rows));
  return bytes;
}

}  // namespace

std::vector<uint8_t> ragBytes(int bytesPerRow, int rows, const std::vector<uint8_t>& raster) {
  std::vector<uint8_t> bytes = rasterHeader(bytesPerRow, rows, raster.size());
  for (uint8_t b : raster) bytes.push_back(b);
  return bytes;
}

std::vector<uint8_t> raxBytes(int bytesPerRow, int rows, const std::vector<uint8_t>& raster) {
  std::vector<uint8_t> bytes = rasterHeader(bytesPerRow, rows, raster.size());
  encodeRax(raster, bytes);
  return bytes;
}

std::string ratText(const std::string& baseName, const std::vector<uint8_t>& rag,
                    const std::vector<uint8_t>& rax) {
  // The arrays are named by a C identifier made from the name; the comment keeps the name, with
  // a "*/" in it broken up so that it cannot end the comment.
  const std::string name = platform::cIdentifier(baseName);
  std::string shown = baseName;
  for (size_t at = shown.find("*/"); at != std::string::npos; at = shown.find("*/", at))
    shown.insert(at + 1, " ");
  std::string t = "/* " + shown + ".rat Embedded Graphics Image Created by\n";
  t += "   sniprast of sixkit, from a fragment of the CGA screen */\n\n";
  t += "/* suitable for embedding in Orvek C Apple II Programs */\n";
  t += "/* width in bytes, height in rasters, data... */\n\n";
  t += "#define RAW 1\n\n#ifdef RAW\n";
  t += "/* raw array of Apple II RAG image */\n";
  t += "unsigned char " + name + "[" + std::to_string(rag.size()) + "] = {\n";
  for (size_t i = 0; i < rag.size(); ++i) {
    appendValue(t, rag[i]);
    t += i + 1 < rag.size() ? "," : "};";
    if ((i + 1) % 11 == 0) t += "\n";
  }
  t += "\n#else\n";
  t += "/* encoded array of Apple II RAG image */\n";
  t += "unsigned char " + name + "[" + std::to_string(rax.size()) + "] = {\n";
  for (size_t i = 0; i < rax.size(); ++i) {
    appendValue(t, rax[i]);
    // The line break comes with the closing brace, so that #endif starts a line of its own
    // whatever the number of values.
    if (i + 1 == rax.size()) {
      t += "};\n";
    } else {
      t += ",";
      if ((i + 1) % 11 == 0) t += "\n";
    }
  }
  t += "#endif\n";
  return t;
}

int writeBinaryFile(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  FILE* f = platform::createFile(fileName);
  if (!f) return -1;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return platform::closeWritten(f, ok);
}

int writeDosText(const std::string& fileName, const std::string& text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(static_cast<uint8_t>(c));
  }
  return writeBinaryFile(fileName, bytes);
}

void applyMapLine(const char* line, RowPalette rowPalette, uint8_t paletteBit) {
  // A first row of -1 stands for none given; a line with only Y= sets a single row to the default
  // palette bit.
  long y = -1, h = 1;
  uint8_t v = paletteBit;
  for (const char* p = line; p[0] && p[1]; ++p) {
    // The letter must stand directly before the equals sign: "Y =5" sets nothing, while "NORTH=5"
    // counts as H=5. If a key comes twice, the last one holds.
    if (p[1] != '=') continue;
    int letter = std::toupper(static_cast<unsigned char>(p[0]));
    const char* value = p + 2;
    if (letter == 'H') {
      h = readNumber(value);
      if (h < 0) h = 0;
      if (h >= RASTER_MAX_ROWS) h = RASTER_MAX_ROWS - 1;
    } else if (letter == 'V') {
      int c = std::toupper(static_cast<unsigned char>(*value));
      // Text that is neither O, G nor a number reads as 0 and so clears the palette bit.
      v = c == 'O' ? 0x80 : c == 'G' ? 0 : readNumber(value) != 0 ? 0x80 : 0;
    } else if (letter == 'Y') {
      y = readNumber(value);
      if (y >= RASTER_MAX_ROWS) y = -1;
    }
  }
  if (y < 0 || h <= 0) return;
  // The run is cut at the last raster row: Y=190 with H=5 sets rows 190 and 191 only.
  for (long k = y; k < y + h && k < RASTER_MAX_ROWS; ++k) rowPalette[k] = v;
}

int readRowPaletteMap(const std::string& fileName, RowPalette rowPalette, uint8_t paletteBit) {
  platform::InputFile opened = platform::openInputFile(fileName);
  // Without a file the caller's palette bits stay as they were, as do those of rows that no line
  // names.
  if (!opened) return -1;
  FILE* f = opened.get();
  // Lines of up to 127 characters; a longer one is taken in pieces of that size.
  char line[128];
  while (std::fgets(line, sizeof line, f)) applyMapLine(line, rowPalette, paletteBit);
  return 0;
}

}  // namespace fragments
