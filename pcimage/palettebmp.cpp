#include "pcimage/palettebmp.h"

#include <cstdio>

#include "apple/lores.h"
#include "pcimage/bmp.h"
#include "pcimage/canvas.h"
#include "pcimage/match.h"
#include "platform/files.h"

int readPaletteBmp(const std::string& baseName, uint8_t* canvas) {
  std::string name = canvasFileName(baseName, ".BMP");
  if (name.empty()) return -1;
  FILE* f = openRead(name);
  if (!f) return -1;
  BmpFileHeader file;
  BmpInfoHeader info;
  readBmpHeaders(f, file, info);
  int width = static_cast<uint16_t>(info.width);
  int height = static_cast<uint16_t>(info.height);
  if (info.compression != 0 || file.signature[0] != 'B' || file.signature[1] != 'M' ||
      info.planes != 1 || info.bitsPerPixel != 4 || width < 1 || width > CANVAS_WIDTH ||
      height < 1 || height > CANVAS_HEIGHT) {
    std::fclose(f);
    return -1;
  }
  int rowBytes = ((width + 1) / 2 + 3) / 4 * 4;

  uint8_t palette[16 * 4] = {};
  std::fread(palette, 1, sizeof palette, f);
  for (int i = 0; i < 16; ++i) {
    const uint8_t* entry = palette + i * 4;
    int p = matchPcColour(entry[2], entry[1], entry[0]);
    if (p < 0) {
      pcToLores = defaultPcToLores;
      break;
    }
    pcToLores[i] = defaultPcToLores[p];
  }

  uint8_t row[CANVAS_WIDTH / 2 + 4];
  for (int n = height; n >= 1; --n) {
    size_t got = std::fread(row, 1, rowBytes, f);
    uint8_t* line = canvas + (n - 1) * CANVAS_WIDTH;
    for (int x = 0; x < width && static_cast<size_t>(x / 2) < got; ++x) {
      uint8_t byte = row[x / 2];
      line[x] = pcToLores[(x % 2 == 0) ? byte >> 4 : byte & 0x0F];
    }
  }
  std::fclose(f);
  return 0;
}
