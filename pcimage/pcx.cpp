#include "pcimage/pcx.h"

#include <cstdio>

#include "pcimage/canvas.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace pcimage {

constexpr int PCX_HEADER_SIZE = 128;

bool checkCgaPcxHeader(const std::string& fileName) {
  FILE* f = platform::openRead(fileName);
  if (!f) return false;
  uint8_t h[PCX_HEADER_SIZE] = {};
  size_t got = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  if (got != sizeof h) return false;
  // Differences of 16-bit fields, taken as the DOS program's 16-bit arithmetic would.
  uint16_t width = static_cast<uint16_t>(platform::readWord(h + 8) - platform::readWord(h + 4));
  uint16_t height = static_cast<uint16_t>(platform::readWord(h + 10) - platform::readWord(h + 6));
  return h[0] == 10 && h[2] == 1 && h[3] == 2 && width == 319 && height == 199 && h[65] == 1 &&
         platform::readWord(h + 66) == 80;
}

PictureRead readCgaPcx(const std::string& baseName, Canvas& canvas) {
  std::string name = canvasFileName(baseName, ".PCX");
  if (name.empty() || !checkCgaPcxHeader(name)) return pcimage::pictureNotTaken();
  FILE* f = platform::openRead(name);
  if (!f) return pcimage::pictureNotTaken();
  long length = platform::fileLength(f);
  std::fseek(f, PCX_HEADER_SIZE, SEEK_SET);
  long consumed = PCX_HEADER_SIZE;
  const std::span<uint8_t, CANVAS_PIXELS> pixels = canvas.pixels();
  int pos = 0;
  while (consumed < length && pos < CANVAS_PIXELS) {
    int c = std::fgetc(f);
    if (c == EOF) break;
    ++consumed;
    int count = 1;
    if ((c & 0xC0) == 0xC0) {
      count = c & 0x3F;
      c = std::fgetc(f);
      if (c == EOF) break;
      ++consumed;
    }
    for (int n = 0; n < count; ++n) {
      for (int shift = 6; shift >= 0 && pos < CANVAS_PIXELS; shift -= 2) {
        pixels[pos++] = cgaColourMap[(c >> shift) & 3];
      }
    }
  }
  std::fclose(f);
  if (pos < CANVAS_PIXELS) return pictureCutShort(name, pos, CANVAS_PIXELS, "pixels");
  return pictureTaken();
}

}  // namespace pcimage
