#include "pcimage/truecolour.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pcimage/bmp.h"
#include "pcimage/match.h"
#include "platform/files.h"

namespace pcimage {

constexpr int widestTrueColourRow() {
  int widest = 0;
  for (const TrueColourSize& size : trueColourSizes)
    if (size.width * 3 > widest) widest = size.width * 3;
  return widest;
}

static const TrueColourSize* findTrueColourSize(const BmpLayout& layout) {
  // Only the low 16 bits of width and height count.
  int width = static_cast<uint16_t>(layout.width);
  int height = static_cast<uint16_t>(layout.height);
  for (const TrueColourSize& size : trueColourSizes)
    if (size.width == width && size.height == height) return &size;
  return nullptr;
}

// Layout read:
//   0   file header (14 bytes): "BM", file size, two reserved words, pixel offset
//   14  information header: planes 1, 24 bits per pixel, compression 0; width and height as
//       their low 16 bits, a negative height (top-down rows) taken by its size
//   54  pixel rows for a 40-byte information header (the pixel offset is not consulted); for
//       the larger V4 and V5 headers the rows start at the pixel offset. Bottom row first
//       (top row first for a top-down picture), width x 3 bytes each (blue, green, red per
//       pixel); every accepted width makes that a multiple of 4, so rows carry no padding.
// Only the rows used are read: with a row step of 2 the upper row of each pair; a file that
// ends before the last row needed is refused.
pcimage::PictureRead readTrueColourBmp(const std::string& baseName, apple::LoresImage& image,
                                       const apple::PcColourMap& pcToLores) {
  std::string name = baseName + ".BMP";
  if (!fitsNameBuffer(name)) return pcimage::pictureNotTaken();
  platform::InputFile opened = platform::openInputFile(name);
  if (!opened) return pcimage::pictureNotTaken();
  FILE* f = opened.get();

  BmpFileHeader file;
  BmpInfoHeader info;
  BmpLayout layout;
  const TrueColourSize* size = nullptr;
  const bool headers = readBmpHeaders(f, file, info) == 0;
  if (headers && bmpHeadersAccepted(file, info, 24) && findBmpLayout(file, info, 0, layout))
    size = findTrueColourSize(layout);
  if (!size) {
    return {PictureStatus::notTaken, headers ? bmpRefusal(name, file, info) : ""};
  }

  // Picture row t (0 at the top) lies at this offset.
  const long rowBytes = size->width * 3L;
  auto rowOffset = [&](int t) {
    return layout.pixelOffset + (layout.topDown ? t : size->height - 1 - t) * rowBytes;
  };
  const int firstRow = size->y0, lastRow = size->y0 + size->sy * (apple::LORES_HEIGHT - 1);
  const long end = std::max(rowOffset(firstRow), rowOffset(lastRow)) + rowBytes;
  // A file that ends inside the rows needed is damaged: reject it rather than invent black rows.
  const long length = platform::fileLength(f);
  if (length < end) {
    return pictureCutShort(name, length < 0 ? 0 : length, end, "bytes");
  }

  apple::LoresImage picture;
  std::memset(picture.pixels, 0, sizeof picture.pixels);
  uint8_t row[widestTrueColourRow()];
  for (int y = 0; y < apple::LORES_HEIGHT; ++y) {
    if (std::fseek(f, rowOffset(size->y0 + size->sy * y), SEEK_SET) != 0 ||
        std::fread(row, 1, static_cast<size_t>(rowBytes), f) != static_cast<size_t>(rowBytes)) {
      return {PictureStatus::damaged, name + " could not be read to its end"};
    }
    const uint8_t* pixel = row + 3 * size->x0;
    for (int x = 0; x < apple::LORES_WIDTH; ++x, pixel += 3 * size->sx)
      apple::setLoresPixel(picture, x, y,
                           matchLoresColour(pixel[2], pixel[1], pixel[0], pcToLores));
  }
  image = picture;
  return pictureTaken();
}

}  // namespace pcimage
