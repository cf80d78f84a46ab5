#include "pcimage/truecolour.h"

#include <cstdio>
#include <cstring>

#include "pcimage/bmp.h"
#include "pcimage/match.h"
#include "platform/files.h"

constexpr int widestTrueColourRow() {
  int widest = 0;
  for (const TrueColourSize& size : trueColourSizes)
    if (size.width * 3 > widest) widest = size.width * 3;
  return widest;
}

static const TrueColourSize* findTrueColourSize(const BmpInfoHeader& info) {
  // Only the low 16 bits of width and height count, so a top-down (negative) height never fits.
  int width = static_cast<uint16_t>(info.width);
  int height = static_cast<uint16_t>(info.height);
  for (const TrueColourSize& size : trueColourSizes)
    if (size.width == width && size.height == height) return &size;
  return nullptr;
}

// Layout read:
//   0   file header (14 bytes): "BM", file size, two reserved words, pixel offset (unused)
//   14  information header (40 bytes): planes 1, 24 bits per pixel, compression 0
//   54  pixel rows, bottom row first, width x 3 bytes each (blue, green, red per pixel); every
//       accepted width makes that a multiple of 4, so rows carry no padding.
// Rows under the part used (16 for 80 x 64, 32 for 160 x 128, 2 for 88 x 52, 4 for 176 x 104)
// are skipped; with a row step of 2 the upper row of each pair is kept; rows above the last
// one needed are never read.
int readTrueColourBmp(const std::string& baseName, LoresImage& image) {
  std::string name = baseName + ".BMP";
  if (name.size() >= PICTURE_NAME_SIZE) return -1;
  FILE* f = openRead(name);
  if (!f) return -1;

  BmpFileHeader file;
  BmpInfoHeader info;
  const TrueColourSize* size = nullptr;
  if (readBmpHeaders(f, file, info) == 0 && file.signature[0] == 'B' &&
      file.signature[1] == 'M' && info.compression == 0 && info.planes == 1 &&
      info.bitsPerPixel == 24)
    size = findTrueColourSize(info);
  if (!size) {
    std::fclose(f);
    return -1;
  }

  // A file that ends inside the rows needed is damaged: reject it rather than invent black rows.
  const long rowBytes = size->width * 3L;
  const long skipRows = size->height - size->y0 - size->sy * LORES_HEIGHT;
  const long rowsNeeded = skipRows + size->sy * LORES_HEIGHT;
  const long length = fileLength(f);
  if (length < 0 || length < static_cast<long>(BMP_HEADERS_SIZE) + rowsNeeded * rowBytes ||
      std::fseek(f, static_cast<long>(BMP_HEADERS_SIZE + skipRows * rowBytes), SEEK_SET) != 0) {
    std::fclose(f);
    return -1;
  }

  LoresImage picture;
  std::memset(picture.pixels, 0, sizeof picture.pixels);
  uint8_t row[widestTrueColourRow()];
  for (int y = LORES_HEIGHT - 1; y >= 0; --y) {
    for (int i = 0; i < size->sy; ++i) {
      if (std::fread(row, 1, static_cast<size_t>(rowBytes), f) != static_cast<size_t>(rowBytes)) {
        std::fclose(f);
        return -1;
      }
    }
    const uint8_t* pixel = row + 3 * size->x0;
    for (int x = 0; x < LORES_WIDTH; ++x, pixel += 3 * size->sx)
      setLoresPixel(picture, x, y, matchLoresColour(pixel[2], pixel[1], pixel[0]));
  }
  std::fclose(f);
  image = picture;
  return 0;
}
