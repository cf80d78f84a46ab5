#include "pc2dhgr/readers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "apple/dhgr.h"
#include "pcimage/bmp.h"
#include "pcimage/canvas.h"
#include "pcimage/match.h"
#include "pcimage/palettebmp.h"
#include "platform/files.h"

namespace pc2dhgr {

namespace {

// The five palettes in search order, each colour with the first index that names it.
const pcimage::RoundingMatcher& referenceMatcher() {
  static const pcimage::RoundingMatcher matcher([] {
    pcimage::ColourIndex index;
    for (const auto& table : referencePalettes)
      for (int i = 0; i < 16; ++i)
        pcimage::addToColourIndex(index, table[i].r, table[i].g, table[i].b, i);
    return index;
  }());
  return matcher;
}

}  // namespace

int matchReferenceColour(uint8_t r, uint8_t g, uint8_t b) {
  return referenceMatcher().match(r, g, b);
}

namespace {

// Rows are read through a larger stream buffer than the default: a fifth of the reads.
constexpr size_t SCREEN_BMP_BUFFER_SIZE = 32 * 1024;

// Opens "<baseName>.BMP" (its name in `name`) and reads headers accepted with `bitsPerPixel`
// bits and `paletteBytes` of palette; empty (the file closed) when it cannot be opened or they are
// refused, a compressed BMP's refusal then in `refusal`. The stream reads through `buffer`,
// which must outlive it.
platform::InputFile openScreenBmp(const std::string& baseName, int bitsPerPixel, long paletteBytes,
                                  std::span<char> buffer, pcimage::BmpLayout& layout,
                                  std::string& name, std::string& refusal) {
  name = pcimage::canvasFileName(baseName, ".BMP");
  if (name.empty()) return nullptr;
  platform::InputFile f = platform::openInputFile(name);
  if (!f) return nullptr;
  std::setvbuf(f.get(), buffer.data(), _IOFBF, buffer.size());
  platform::BmpFileHeader file;
  platform::BmpInfoHeader info;
  const bool headers = platform::readBmpHeaders(f.get(), file, info) == 0;
  if (!pcimage::bmpHeadersAccepted(file, info, bitsPerPixel) ||
      !pcimage::findBmpLayout(file, info, paletteBytes, layout)) {
    if (headers) refusal = pcimage::bmpRefusal(name, file, info);
    return nullptr;
  }
  return f;
}

// Canvas row of file row `n` (0 the first stored) of a picture of `rows` rows.
int canvasRow(const pcimage::BmpLayout& layout, int rows, int n) {
  return layout.topDown ? n : rows - 1 - n;
}

// Damaged when the file ends before `need` bytes; taken otherwise.
pcimage::PictureRead holdsRows(FILE* f, const std::string& name, long need) {
  const long length = platform::fileLength(f);
  if (length >= need) return pcimage::pictureTaken();
  return pcimage::pictureCutShort(name, length < 0 ? 0 : length, need, "bytes");
}

}  // namespace

pcimage::PictureRead readScreenPaletteBmp(const std::string& baseName, pcimage::Canvas& canvas,
                                          apple::PcColourMap& pcToApple) {
  pcimage::BmpLayout layout;
  std::string name, refusal;
  std::vector<char> buffer(SCREEN_BMP_BUFFER_SIZE);
  platform::InputFile opened = openScreenBmp(baseName, 4, 64, buffer, layout, name, refusal);
  if (!opened) return {pcimage::PictureStatus::notTaken, refusal};
  FILE* f = opened.get();
  int width = layout.width, height = layout.height, left = 0, top = 0;
  if (width == 280 && height == 192) {
    std::ranges::fill(canvas.pixels(), uint8_t{0});  // the picture; the spare tail is never used
    left = 20;
    top = 4;
  } else if (width != 320 || height != 200) {
    return pcimage::pictureNotTaken();
  }
  int rowBytes = width / 2;
  pcimage::PictureRead held = holdsRows(f, name, layout.pixelOffset + rowBytes * height);
  if (!held.taken()) return held;
  uint8_t palette[16 * 4] = {};
  std::fseek(f, layout.paletteOffset, SEEK_SET);
  std::fread(palette, 1, sizeof palette, f);
  pcimage::mapBmpPalette(palette, matchReferenceColour, defaultPcToApple, pcToApple);
  uint8_t row[pcimage::CANVAS_WIDTH / 2];
  std::fseek(f, layout.pixelOffset, SEEK_SET);
  for (int n = 0; n < height; ++n) {
    size_t got = std::fread(row, 1, rowBytes, f);
    uint8_t* line = canvas.row(top + canvasRow(layout, height, n)).data() + left;
    for (size_t i = 0; i < got; ++i) {
      line[2 * i] = pcToApple[row[i] >> 4];
      line[2 * i + 1] = pcToApple[row[i] & 0x0F];
    }
  }
  return pcimage::pictureTaken();
}

pcimage::PictureRead readScreenTrueColourBmp(const std::string& baseName, pcimage::Canvas& canvas,
                                             apple::PcColourMap& pcToApple) {
  pcimage::BmpLayout layout;
  std::string name, refusal;
  std::vector<char> buffer(SCREEN_BMP_BUFFER_SIZE);
  platform::InputFile opened = openScreenBmp(baseName, 24, 0, buffer, layout, name, refusal);
  if (!opened) return {pcimage::PictureStatus::notTaken, refusal};
  FILE* f = opened.get();
  int width = layout.width, height = layout.height;
  int rows, left, top;
  if (width == 320 && (height == 200 || height == 400)) {
    rows = 200;
    left = 0;
    top = 0;
  } else if (width == 280 && (height == 192 || height == 384)) {
    std::ranges::fill(canvas.pixels(), uint8_t{0});  // the picture; the spare tail is never used
    rows = 192;
    left = 20;
    top = 4;
  } else {
    return pcimage::pictureNotTaken();
  }
  long rowBytes = width * 3L;
  // Of a double-height picture the lower half is dropped: it comes first in a bottom-up file
  // and last in a top-down one.
  long start = layout.pixelOffset;
  if (height == 2 * rows && !layout.topDown) start += rows * rowBytes;
  pcimage::PictureRead held = holdsRows(f, name, start + rows * rowBytes);
  if (!held.taken()) return held;
  std::fseek(f, start, SEEK_SET);
  const pcimage::RoundingMatcher& matcher = referenceMatcher();
  uint8_t row[pcimage::CANVAS_WIDTH * 3];
  for (int n = 0; n < rows; ++n) {
    size_t got = std::fread(row, 1, rowBytes, f);
    uint8_t* line = canvas.row(top + canvasRow(layout, rows, n)).data() + left;
    for (size_t x = 0; x < got / 3; ++x) {
      const uint8_t* bgr = row + 3 * x;
      int c = matcher.match(bgr[2], bgr[1], bgr[0]);
      line[x] = pcToApple[c < 0 ? 0 : c];
    }
  }
  return pcimage::pictureTaken();
}

}  // namespace pc2dhgr
