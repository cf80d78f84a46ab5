// AppleWin's screen capture of a lo-res or double lo-res screen, read back into a LoresImage.
#pragma once

#include <cstdint>
#include <string>

#include "apple/lores.h"

namespace grabdlgr {

// The palette entries 16 to 21 (the hi-res colours) that two emulator versions write into
// their captures, by which a capture's version is told.
constexpr apple::Rgb versionProbe120[6] = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFE},
                                           {0x0D, 0xA1, 0xFF}, {0xF2, 0x5E, 0x00},
                                           {0x38, 0xCB, 0x00}, {0xC7, 0x34, 0xFF}};
constexpr apple::Rgb versionProbe117[6] = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFE},
                                           {0x00, 0x80, 0xFF}, {0xF0, 0x50, 0x00},
                                           {0x20, 0xC0, 0x00}, {0xA0, 0x00, 0xFF}};

// The lo-res colour of a sampled capture colour. Version 116 drew the auxiliary (even) columns
// with unrotated colours: its exact colours are mapped back through mainColour in an even
// column, and anything else is 0. Every other version goes through matchLoresColour.
int matchCaptureColour(uint8_t r, uint8_t g, uint8_t b, bool oddColumn, int captureVersion);

// Reads "<baseName>.256" (fromBackUp) or "<baseName>.BMP" into image. The capture:
//   0     14-byte file header, "BM"
//   14    40-byte information header: width 560 and height 384 (as whole 32-bit values),
//         1 plane, 8 bits per pixel, compression 0
//   54    256 palette entries of blue, green, red, reserved
//   1078  384 rows of 560 palette indexes, bottom row first
// The pixel offset of the file header is not consulted. Each lo-res block is 7 x 8 capture
// pixels; the block (x, y) is sampled at the leftmost pixel of the top row of its band.
// When captureVersion is 0 and palette entry 17 is FF FF FE, entries 16 to 21 are compared
// with the probes, setting it to 120 or 117 when all six match. Rows missing from a short file
// read as palette index 0. Unless Read, the image and captureVersion are untouched.
enum class CaptureRead {
  Read,
  CannotOpen,  // missing, a directory, unreadable
  NotCapture,  // not a BMP of that shape, or its palette cut short
};
[[nodiscard]] CaptureRead readAppleWinLoresCapture(const std::string& baseName, bool fromBackUp,
                                                   int& captureVersion, apple::LoresImage& image);

}  // namespace grabdlgr
