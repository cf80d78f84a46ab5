#include "pcimage/pcx.h"

#include <cstdio>

#include "pcimage/canvas.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace pcimage {

constexpr int PCX_HEADER_SIZE = 128;

namespace {

// True when the first PCX_HEADER_SIZE bytes of `f` (read from where it stands) are a CGA PCX
// header.
bool readsCgaPcxHeader(FILE* f) {
  uint8_t h[PCX_HEADER_SIZE] = {};
  if (std::fread(h, 1, sizeof h, f) != sizeof h) return false;
  // Differences of 16-bit fields, taken as the DOS program's 16-bit arithmetic would.
  uint16_t width = static_cast<uint16_t>(platform::readWord(h + 8) - platform::readWord(h + 4));
  uint16_t height = static_cast<uint16_t>(platform::readWord(h + 10) - platform::readWord(h + 6));
  return h[0] == 10 && h[2] == 1 && h[3] == 2 && width == 319 && height == 199 && h[65] == 1 &&
         platform::readWord(h + 66) == 80;
}

}  // namespace

bool checkCgaPcxHeader(const std::string& fileName) {
  platform::InputFile opened = platform::openInputFile(fileName);
  if (!opened) return false;
  FILE* f = opened.get();
  const bool header = readsCgaPcxHeader(f);
  return header;
}

PictureRead readCgaPcx(const std::string& baseName, Canvas& canvas) {
  std::string name = canvasFileName(baseName, ".PCX");
  if (name.empty()) return pictureNotTaken();
  // One open for the header and the data.
  platform::InputFile opened = platform::openInputFile(name);
  if (!opened) return pictureNotTaken();
  FILE* f = opened.get();
  if (!readsCgaPcxHeader(f)) {
    return pictureNotTaken();
  }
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
  if (pos < CANVAS_PIXELS) return pictureCutShort(name, pos, CANVAS_PIXELS, "pixels");
  return pictureTaken();
}

}  // namespace pcimage
