#include "pcimage/bsave.h"

#include <cstdio>

#include "pcimage/canvas.h"
#include "platform/files.h"
#include "platform/video.h"

namespace {

constexpr size_t BSAVE_HEADER_SIZE = 7;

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
  FILE* f = openRead(name);
  if (!f) return -1;
  uint8_t header[BSAVE_HEADER_SIZE] = {};
  size_t got = std::fread(header, 1, sizeof header, f);
  if (got < 3 || header[0] != 0xFD || header[1] != 0x00 || header[2] != 0xB8) {
    std::fclose(f);
    return -1;
  }
  // The screen memory as far as the file holds it; each row is found where the CGA interleave
  // puts it.
  static uint8_t screen[CGA_MEMORY_SIZE];
  size_t held = got == sizeof header ? std::fread(screen, 1, sizeof screen, f) : 0;
  std::fclose(f);
  for (int y = 0; y < CANVAS_HEIGHT; ++y) {
    size_t offset = static_cast<size_t>(cgaRowOffset(y));
    size_t rowGot = held <= offset ? 0 : held - offset;
    if (rowGot > static_cast<size_t>(CGA_ROW_BYTES)) rowGot = CGA_ROW_BYTES;
    expandRow(screen + offset, rowGot, canvas + y * CANVAS_WIDTH);
  }
  return 0;
}
