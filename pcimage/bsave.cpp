#include "pcimage/bsave.h"

#include <cstdio>

#include "pcimage/canvas.h"
#include "platform/files.h"

namespace {

constexpr long BSAVE_HEADER_SIZE = 7;
constexpr long ODD_ROWS_OFFSET = BSAVE_HEADER_SIZE + 8192;
constexpr int CGA_ROW_BYTES = 80;

// Expands the bytes read of one row; a short read leaves the rest of the row alone.
void expandRow(const uint8_t* bytes, size_t got, uint8_t* row) {
  for (size_t i = 0; i < got; ++i) {
    for (int p = 0; p < 4; ++p) row[i * 4 + p] = cgaColourMap[(bytes[i] >> (6 - 2 * p)) & 3];
  }
}

}  // namespace

int readBsaveScreen(const std::string& baseName, uint8_t* canvas) {
  std::string name = canvasFileName(baseName, ".BAS");
  if (name.empty()) return -1;
  // Two handles, one walking the even rows and one the odd rows.
  FILE* even = openRead(name);
  FILE* odd = openRead(name);
  if (!even || !odd) {
    if (even) std::fclose(even);
    if (odd) std::fclose(odd);
    return -1;
  }
  uint8_t header[BSAVE_HEADER_SIZE] = {};
  size_t got = std::fread(header, 1, sizeof header, even);
  if (got < 3 || header[0] != 0xFD || header[1] != 0x00 || header[2] != 0xB8) {
    std::fclose(even);
    std::fclose(odd);
    return -1;
  }
  std::fseek(even, BSAVE_HEADER_SIZE, SEEK_SET);
  std::fseek(odd, ODD_ROWS_OFFSET, SEEK_SET);
  uint8_t bytes[CGA_ROW_BYTES];
  for (int y = 0; y < CANVAS_HEIGHT; y += 2) {
    got = std::fread(bytes, 1, sizeof bytes, even);
    expandRow(bytes, got, canvas + y * CANVAS_WIDTH);
    got = std::fread(bytes, 1, sizeof bytes, odd);
    expandRow(bytes, got, canvas + (y + 1) * CANVAS_WIDTH);
  }
  std::fclose(even);
  std::fclose(odd);
  return 0;
}
