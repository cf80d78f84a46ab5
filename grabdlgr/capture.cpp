/*
 * Turns an 8-bit palette capture into a LoresImage by taking one pixel per lo-res block and
 * translating its palette colour to a colour number. Shape checks come first, then the version is
 * settled from the palette, because that version decides how each sampled colour is mapped. The
 * file is read strictly forwards, so headers, palette and rows must be consumed in that order.
 */
#include "grabdlgr/capture.h"

#include <cstdio>
#include <cstring>

#include "pcimage/bmp.h"
#include "pcimage/match.h"
#include "platform/files.h"

namespace grabdlgr {

constexpr int CAPTURE_WIDTH = 560;
constexpr int CAPTURE_HEIGHT = 384;
constexpr int CAPTURE_BLOCK_WIDTH = CAPTURE_WIDTH / apple::LORES_WIDTH;     // 7
constexpr int CAPTURE_BLOCK_HEIGHT = CAPTURE_HEIGHT / apple::LORES_HEIGHT;  // 8
constexpr size_t CAPTURE_PALETTE_BYTES = 256 * 4;

int matchCaptureColour(uint8_t r, uint8_t g, uint8_t b, bool oddColumn, int captureVersion) {
  if (captureVersion != 116) return pcimage::matchLoresColour(r, g, b);
  for (const apple::RgbColour& c : apple::loresPalette116)
    if (c.r == r && c.g == g && c.b == b) return oddColumn ? c.colour : apple::mainColour[c.colour];
  return 0;
}

// True when palette entries 16..21 (blue, green, red, reserved) are the probe's six colours.
static bool paletteMatches(const uint8_t* palette, const apple::Rgb (&probe)[6]) {
  for (int i = 0; i < 6; ++i) {
    // Entry 16 starts at byte 64; blue is stored first, so red is at offset 2.
    const uint8_t* entry = palette + (16 + i) * 4;
    if (entry[2] != probe[i].r || entry[1] != probe[i].g || entry[0] != probe[i].b) return false;
  }
  return true;
}

CaptureRead readAppleWinLoresCapture(const std::string& baseName, bool fromBackUp,
                                     int& captureVersion, apple::LoresImage& image) {
  platform::InputFile opened = platform::openInputFile(baseName + (fromBackUp ? ".256" : ".BMP"));
  if (!opened) return CaptureRead::CannotOpen;
  FILE* f = opened.get();
  platform::BmpFileHeader file;
  platform::BmpInfoHeader info;
  uint8_t palette[CAPTURE_PALETTE_BYTES] = {};
  // The palette read stands last so that it runs only after the headers pass, and leaves the file
  // at the first row.
  if (platform::readBmpHeaders(f, file, info) != 0 || info.compression != 0 ||
      file.signature[0] != 'B' || file.signature[1] != 'M' || info.planes != 1 ||
      info.bitsPerPixel != 8 || info.width != CAPTURE_WIDTH || info.height != CAPTURE_HEIGHT ||
      std::fread(palette, 1, sizeof palette, f) != sizeof palette) {
    return CaptureRead::NotCapture;
  }

  const uint8_t* mark = palette + 17 * 4;
  // A version the caller has already set is kept; if neither probe matches, it stays 0.
  if (captureVersion == 0 && mark[2] == 0xFF && mark[1] == 0xFF && mark[0] == 0xFE) {
    if (paletteMatches(palette, versionProbe120))
      captureVersion = 120;
    else if (paletteMatches(palette, versionProbe117))
      captureVersion = 117;
  }

  std::memset(image.pixels, 0, sizeof image.pixels);
  uint8_t row[CAPTURE_WIDTH];
  for (int y = apple::LORES_HEIGHT - 1; y >= 0; --y) {
    // Rows are stored bottom first: the last of a band's 8 rows is its top row.
    for (int i = 0; i < CAPTURE_BLOCK_HEIGHT; ++i) {
      // Clearing before each read keeps a short file from repeating the previous row.
      std::memset(row, 0, sizeof row);
      (void)std::fread(row, 1, sizeof row, f);
    }
    for (int x = 0; x < apple::LORES_WIDTH; ++x) {
      // For x = 79 this samples byte 553 of 560; even index 255 stays inside the 1024-byte
      // palette.
      const uint8_t* entry = palette + row[CAPTURE_BLOCK_WIDTH * x] * 4;
      apple::setLoresPixel(
          image, x, y,
          matchCaptureColour(entry[2], entry[1], entry[0], x % 2 == 1, captureVersion));
    }
  }
  return CaptureRead::Read;
}

}  // namespace grabdlgr
