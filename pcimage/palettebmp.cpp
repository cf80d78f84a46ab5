/*
 * Reads an uncompressed 16-colour BMP into the top left of the canvas. Headers, size and file
 * length are checked before the map or the canvas is changed. The file's palette then rewrites the
 * run's colour map, and each four-bit pixel is stored through it, so the map must be ready before
 * the first row.
 */
#include "pcimage/palettebmp.h"

#include <cstdio>

#include "pcimage/bmp.h"
#include "pcimage/canvas.h"
#include "pcimage/match.h"
#include "platform/files.h"

namespace pcimage {

// All or nothing: a single entry without a match puts the whole default map back, and pixel values
// then count as PC colour numbers themselves.
void mapBmpPalette(std::span<const uint8_t, 64> palette,
                   int (*match)(uint8_t r, uint8_t g, uint8_t b),
                   const apple::PcColourMap& defaults, apple::PcColourMap& map) {
  for (int i = 0; i < 16; ++i) {
    const auto entry = palette.subspan(i * 4, 4);  // blue, green, red, reserved
    int pc = match(entry[2], entry[1], entry[0]);
    if (pc < 0) {
      map = defaults;
      return;
    }
    map[i] = defaults[pc];
  }
}

pcimage::PictureRead readPaletteBmp(const std::string& baseName, Canvas& canvas,
                                    apple::PcColourMap& pcToLores) {
  std::string name = canvasFileName(baseName, ".BMP");
  if (name.empty()) return pcimage::pictureNotTaken();
  platform::InputFile opened = platform::openInputFile(name);
  if (!opened) return pcimage::pictureNotTaken();
  FILE* f = opened.get();
  BmpFileHeader file;
  BmpInfoHeader info;
  BmpLayout layout;
  readBmpHeaders(f, file, info);
  bool ok = bmpHeadersAccepted(file, info, 4) && findBmpLayout(file, info, 64, layout);
  int width = static_cast<uint16_t>(layout.width);
  int height = static_cast<uint16_t>(layout.height);
  if (!ok || width < 1 || width > CANVAS_WIDTH || height < 1 || height > CANVAS_HEIGHT) {
    return pictureNotTaken();
  }
  // Two pixels a byte, padded to a multiple of four: width 5 needs 3 bytes and takes 4.
  int rowBytes = ((width + 1) / 2 + 3) / 4 * 4;
  // Up to the last pixel of the last row: its padding may be missing.
  const long need =
      layout.pixelOffset + static_cast<long>(rowBytes) * (height - 1) + (width + 1) / 2;
  const long length = platform::fileLength(f);
  if (length < need) {
    return pictureCutShort(name, length < 0 ? 0 : length, need, "bytes");
  }

  uint8_t palette[16 * 4] = {};
  std::fseek(f, layout.paletteOffset, SEEK_SET);
  std::fread(palette, 1, sizeof palette, f);
  mapBmpPalette(palette, matchPcColour, apple::defaultPcToLores, pcToLores);

  std::fseek(f, layout.pixelOffset, SEEK_SET);
  uint8_t row[CANVAS_WIDTH / 2 + 4];
  // The first stored row of a 200-row picture goes to canvas row 199, or to row 0 when top-down.
  for (int n = height; n >= 1; --n) {
    size_t got = std::fread(row, 1, rowBytes, f);
    const std::span<uint8_t, CANVAS_WIDTH> line = canvas.row(layout.topDown ? height - n : n - 1);
    for (int x = 0; x < width && static_cast<size_t>(x / 2) < got; ++x) {
      uint8_t byte = row[x / 2];
      // The high four bits are the left pixel of each pair.
      line[x] = pcToLores[(x % 2 == 0) ? byte >> 4 : byte & 0x0F];
    }
  }
  return pictureTaken();
}

}  // namespace pcimage
