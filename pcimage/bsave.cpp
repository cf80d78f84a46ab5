#include "pcimage/bsave.h"

#include <cstdio>
#include <span>
#include <vector>

#include "pcimage/canvas.h"
#include "platform/files.h"
#include "platform/video.h"

namespace pcimage {

namespace {

constexpr size_t BSAVE_HEADER_SIZE = 7;

static_assert(platform::CGA_ROW_BYTES * 4 == CANVAS_WIDTH);

// Expands the bytes of one row, four pixels a byte.
void expandRow(std::span<const uint8_t, platform::CGA_ROW_BYTES> bytes,
               std::span<uint8_t, CANVAS_WIDTH> row) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    for (int p = 0; p < 4; ++p) row[i * 4 + p] = cgaColourMap[(bytes[i] >> (6 - 2 * p)) & 3];
  }
}

}  // namespace

PictureRead readBsaveScreen(const std::string& baseName, Canvas& canvas) {
  std::string name = canvasFileName(baseName, ".BAS");
  if (name.empty()) return pcimage::pictureNotTaken();
  platform::InputFile opened = platform::openInputFile(name);
  if (!opened) return pcimage::pictureNotTaken();
  FILE* f = opened.get();
  uint8_t header[BSAVE_HEADER_SIZE] = {};
  size_t got = std::fread(header, 1, sizeof header, f);
  if (got < 3 || header[0] != 0xFD || header[1] != 0x00 || header[2] != 0xB8) {
    return pictureNotTaken();
  }
  // The screen memory as far as the file holds it; each row is found where the CGA interleave
  // puts it.
  std::vector<uint8_t> screen(platform::CGA_MEMORY_SIZE);
  size_t held = got == sizeof header ? std::fread(screen.data(), 1, screen.size(), f) : 0;
  // The odd rows end 8192 + 100 x 80 bytes in: a file that stops short of that is damaged.
  const size_t need =
      static_cast<size_t>(platform::cgaRowOffset(CANVAS_HEIGHT - 1) + platform::CGA_ROW_BYTES);
  if (held < need)
    return pictureCutShort(name, static_cast<long>(got + held),
                           static_cast<long>(BSAVE_HEADER_SIZE + need), "bytes");
  for (int y = 0; y < CANVAS_HEIGHT; ++y)
    expandRow(std::span<const uint8_t, platform::CGA_ROW_BYTES>(
                  screen.data() + platform::cgaRowOffset(y), platform::CGA_ROW_BYTES),
              canvas.row(y));
  return pcimage::pictureTaken();
}

}  // namespace pcimage
