#include "pc2dhgr/readers.h"

#include <cstdio>
#include <cstring>

#include "apple/dhgr.h"
#include "pcimage/bmp.h"
#include "pcimage/canvas.h"
#include "platform/files.h"

std::array<uint8_t, 16> pcToApple = defaultPcToApple;

namespace {

int findReference(uint8_t r, uint8_t g, uint8_t b) {
  for (const auto& table : referencePalettes)
    for (int i = 0; i < 16; ++i)
      if (table[i].r == r && table[i].g == g && table[i].b == b) return i;
  return -1;
}

uint8_t quantise(uint8_t v, int upper) {
  if (v < 43) return 0x00;
  if (v < 128) return 0x55;
  if (v < upper) return 0xAA;
  return 0xFF;
}

bool screenHeaders(FILE* f, int bitsPerPixel, BmpInfoHeader& info) {
  BmpFileHeader file;
  readBmpHeaders(f, file, info);
  return info.compression == 0 && file.signature[0] == 'B' && file.signature[1] == 'M' &&
         info.planes == 1 && info.bitsPerPixel == bitsPerPixel;
}

}  // namespace

int matchReferenceColour(uint8_t r, uint8_t g, uint8_t b) {
  int c = findReference(r, g, b);
  if (c >= 0) return c;
  return findReference(quantise(r, 224), quantise(g, 213), quantise(b, 213));
}

int readScreenPaletteBmp(const std::string& baseName, uint8_t* canvas) {
  std::string name = canvasFileName(baseName, ".BMP");
  if (name.empty()) return -1;
  FILE* f = openRead(name);
  if (!f) return -1;
  BmpInfoHeader info;
  bool ok = screenHeaders(f, 4, info);
  int width = info.width, height = info.height, left = 0, top = 0;
  if (ok && width == 280 && height == 192) {
    std::memset(canvas, 0, CANVAS_PIXELS);  // the picture; the spare tail is never used
    left = 20;
    top = 4;
  } else if (!ok || width != 320 || height != 200) {
    std::fclose(f);
    return -1;
  }
  uint8_t palette[16 * 4] = {};
  std::fread(palette, 1, sizeof palette, f);
  for (int i = 0; i < 16; ++i) {
    const uint8_t* entry = palette + i * 4;
    int c = matchReferenceColour(entry[2], entry[1], entry[0]);
    if (c < 0) {
      pcToApple = defaultPcToApple;
      break;
    }
    pcToApple[i] = defaultPcToApple[c];
  }
  int rowBytes = width / 2;
  uint8_t row[CANVAS_WIDTH / 2];
  for (int y = height - 1; y >= 0; --y) {
    size_t got = std::fread(row, 1, rowBytes, f);
    uint8_t* line = canvas + (top + y) * CANVAS_WIDTH + left;
    for (size_t i = 0; i < got; ++i) {
      line[2 * i] = pcToApple[row[i] >> 4];
      line[2 * i + 1] = pcToApple[row[i] & 0x0F];
    }
  }
  std::fclose(f);
  return 0;
}

int readScreenTrueColourBmp(const std::string& baseName, uint8_t* canvas) {
  std::string name = canvasFileName(baseName, ".BMP");
  if (name.empty()) return -1;
  FILE* f = openRead(name);
  if (!f) return -1;
  BmpInfoHeader info;
  bool ok = screenHeaders(f, 24, info);
  int width = info.width, height = info.height;
  int rows, left, top;
  if (ok && width == 320 && (height == 200 || height == 400)) {
    rows = 200;
    left = 0;
    top = 0;
  } else if (ok && width == 280 && (height == 192 || height == 384)) {
    std::memset(canvas, 0, CANVAS_PIXELS);  // the picture; the spare tail is never used
    rows = 192;
    left = 20;
    top = 4;
  } else {
    std::fclose(f);
    return -1;
  }
  long rowBytes = width * 3L;
  // Of a double-height picture the lower half comes first in the file and is dropped.
  if (height == 2 * rows) std::fseek(f, 54 + rows * rowBytes, SEEK_SET);
  uint8_t row[CANVAS_WIDTH * 3];
  for (int y = rows - 1; y >= 0; --y) {
    size_t got = std::fread(row, 1, rowBytes, f);
    uint8_t* line = canvas + (top + y) * CANVAS_WIDTH + left;
    for (size_t x = 0; x < got / 3; ++x) {
      const uint8_t* bgr = row + 3 * x;
      int c = matchReferenceColour(bgr[2], bgr[1], bgr[0]);
      line[x] = pcToApple[c < 0 ? 0 : c];
    }
  }
  std::fclose(f);
  return 0;
}
