/*
 * Recognises an emulator capture by its headers and one palette entry, then packs every second
 * stored row into a DhgrImage. The file is read strictly forward without seeking, so the order of
 * the reads alone places the palette and the pixels.
 */
#include "pcimage/capture.h"

#include <cstdint>
#include <cstring>

#include "pcimage/bmp.h"

namespace pcimage {

bool readAppleWinCapture(FILE* f, apple::DhgrImage& image) {
  BmpFileHeader file;
  BmpInfoHeader info;
  if (readBmpHeaders(f, file, info) != 0) return false;
  if (!bmpHeadersAccepted(file, info, 8) || info.width != CAPTURE_WIDTH ||
      info.height != CAPTURE_HEIGHT)
    return false;

  uint8_t palette[CAPTURE_PALETTE_SIZE];
  if (std::fread(palette, 1, sizeof palette, f) != sizeof palette) return false;
  const uint8_t* mark = palette + 17 * 4;  // blue, green, red
  if (mark[0] != 0xFE || mark[1] != 0xFF || mark[2] != 0xFF) return false;

  apple::clearDhgrImage(image);
  uint8_t stored[CAPTURE_WIDTH];
  uint8_t dots[apple::DHGR_DOTS];
  for (int y = apple::DHGR_ROWS - 1; y >= 0; --y) {
    // The first stored row of each pair is the odd picture row, dropped.
    (void)std::fread(stored, 1, sizeof stored, f);
    // Cleared so that a short read leaves dots off, not the bytes of the row just dropped.
    std::memset(stored, 0, sizeof stored);
    (void)std::fread(stored, 1, sizeof stored, f);
    for (int i = 0; i < apple::DHGR_DOTS; ++i) dots[i] = stored[i] != 0;
    apple::packDhgrRow(image, dots, y);
  }
  return true;
}

}  // namespace pcimage
