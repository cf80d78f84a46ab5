// The Apple II double hi-res screen: two 8 KB banks, the page-1 row interleave, the 16 colours
// and how a colour pixel maps to dots, and the files that hold a screen (.2FC, .AUX, .BIN) or
// capture one (the emulator's 560 x 384 monochrome BMP).
//
// A row is 80 bytes taken alternately from the banks: aux 0, main 0, aux 1, main 1, ... main 39.
// Each byte shows 7 dots, bit 0 leftmost; bit 7 is never shown and always written as 0.
// Byte column c of row y sits at dhgrRowOffset(y) + c in both banks.
//
// Colour pixel x (0..139) is position p = x % 7 of group g = x / 7. A group is the 28 dots of
// aux 2g, main 2g, aux 2g+1, main 2g+1; position p covers dots 4p..4p+3, and dot n is on when
// bit (n + 1) % 4 of the colour is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace apple {

constexpr int DHGR_ROWS = 192;
constexpr int DHGR_COLOUR_WIDTH = 140;  // colour pixels per row
constexpr int DHGR_DOTS = 560;          // monochrome dots per row
constexpr int DHGR_GROUPS = 20;         // groups of 7 colour pixels per row
constexpr size_t DHGR_BANK_SIZE = 8192;
constexpr size_t DHGR_IMAGE_SIZE = 2 * DHGR_BANK_SIZE;

// The auxiliary bank (offsets 0..8191) followed by the main bank (8192..16383): exactly the
// bytes of a .2FC file.
struct DhgrImage {
  uint8_t bytes[DHGR_IMAGE_SIZE];
};

inline uint8_t* dhgrAuxBank(DhgrImage& image) { return image.bytes; }
inline uint8_t* dhgrMainBank(DhgrImage& image) { return image.bytes + DHGR_BANK_SIZE; }
inline const uint8_t* dhgrAuxBank(const DhgrImage& image) { return image.bytes; }
inline const uint8_t* dhgrMainBank(const DhgrImage& image) { return image.bytes + DHGR_BANK_SIZE; }

// Zeroes all 16384 bytes (the block ends that no row uses included).
void clearDhgrImage(DhgrImage& image);

// Offset of row y (0..191) within a bank: the hi-res page-1 address of the row minus 0x2000,
// (y % 8) * 1024 + ((y / 8) % 8) * 128 + (y / 64) * 40.
constexpr uint16_t dhgrRowOffsetOf(int y) {
  return static_cast<uint16_t>((y % 8) * 1024 + ((y / 8) % 8) * 128 + (y / 64) * 40);
}

struct DhgrRowOffsets {
  uint16_t offset[DHGR_ROWS];
};

constexpr DhgrRowOffsets makeDhgrRowOffsets() {
  DhgrRowOffsets table{};
  for (int y = 0; y < DHGR_ROWS; ++y) table.offset[y] = dhgrRowOffsetOf(y);
  return table;
}

inline constexpr DhgrRowOffsets dhgrRowOffsets = makeDhgrRowOffsets();

// Bank offset of row y; rows outside 0..191 give 0.
constexpr uint16_t dhgrRowOffset(int y) {
  return (y >= 0 && y < DHGR_ROWS) ? dhgrRowOffsets.offset[y] : 0;
}

// The four bytes (aux 2g, main 2g, aux 2g+1, main 2g+1) of a group filled with each colour.
inline constexpr uint8_t dhgrPattern[16][4] = {
    {0x00, 0x00, 0x00, 0x00}, {0x08, 0x11, 0x22, 0x44}, {0x11, 0x22, 0x44, 0x08},
    {0x19, 0x33, 0x66, 0x4C}, {0x22, 0x44, 0x08, 0x11}, {0x2A, 0x55, 0x2A, 0x55},
    {0x33, 0x66, 0x4C, 0x19}, {0x3B, 0x77, 0x6E, 0x5D}, {0x44, 0x08, 0x11, 0x22},
    {0x4C, 0x19, 0x33, 0x66}, {0x55, 0x2A, 0x55, 0x2A}, {0x5D, 0x3B, 0x77, 0x6E},
    {0x66, 0x4C, 0x19, 0x33}, {0x6E, 0x5D, 0x3B, 0x77}, {0x77, 0x6E, 0x5D, 0x3B},
    {0x7F, 0x7F, 0x7F, 0x7F},
};

// For each position of a group, the bits of its four bytes (same order as dhgrPattern) that
// hold that colour pixel's four dots.
inline constexpr uint8_t dhgrPositionMasks[7][4] = {
    {0x0F, 0x00, 0x00, 0x00},  // aux 2g bits 0-3
    {0x70, 0x01, 0x00, 0x00},  // aux 2g bits 4-6, main 2g bit 0
    {0x00, 0x1E, 0x00, 0x00},  // main 2g bits 1-4
    {0x00, 0x60, 0x03, 0x00},  // main 2g bits 5-6, aux 2g+1 bits 0-1
    {0x00, 0x00, 0x3C, 0x00},  // aux 2g+1 bits 2-5
    {0x00, 0x00, 0x40, 0x07},  // aux 2g+1 bit 6, main 2g+1 bits 0-2
    {0x00, 0x00, 0x00, 0x78},  // main 2g+1 bits 3-6
};

// The 16 colours as R, G, B, in Apple II colour order: black, magenta, dark blue, purple,
// dark green, grey, medium blue, light blue, brown, orange, light grey, pink, green, yellow,
// aqua, white.
// clang-format off
inline constexpr uint8_t dhgrPalette[16][3] = {
    {0, 0, 0},       {208, 0, 48},    {0, 0, 128},     {255, 0, 255},
    {0, 128, 0},     {128, 128, 128}, {0, 0, 255},     {96, 160, 255},
    {128, 80, 0},    {255, 128, 0},   {192, 192, 192}, {255, 144, 128},
    {0, 255, 0},     {255, 255, 0},   {64, 255, 144},  {255, 255, 255},
};
// clang-format on

// ORs the pattern of `colour` under the masks of position x % 7 into group x / 7 of row y.
// Bits are never cleared, so plot into a cleared image. Pixels or colours out of range are
// ignored.
void plotDhgrPixel(DhgrImage& image, int x, int y, int colour);

// Sets row y (0..191) to the 140 colours of `colours`, each its pattern under its position's
// masks; a colour out of 0..15 is black. The same bytes as plotting each pixel into a cleared
// row, a group of seven at a time.
void setDhgrColourRow(DhgrImage& image, int y, const uint8_t* colours);

// The colour (0..15) whose pattern matches the stored bits of pixel (x, y) under its position's
// masks; 0 for pixels out of range.
int readDhgrPixel(const DhgrImage& image, int x, int y);

// Stores 560 dot flags (0 off, anything else on) as row y: dots 7k..7k+6 go to bits 0..6 of
// byte k of the row (even k auxiliary byte k/2, odd k main byte k/2); bit 7 is 0.
void packDhgrRow(DhgrImage& image, const uint8_t* dots, int y);

// The 560 dots (0 or 1) of row y; bit 7 of each byte is ignored.
void unpackDhgrRow(const DhgrImage& image, int y, uint8_t* dots);

// Creates base.2FC (the whole image), then base.AUX (auxiliary bank), then base.BIN (main
// bank), each closed before the next, as one set: they take their names only when all three are
// complete. -1 as soon as one cannot be created or written in full (a full disk); then none of
// the set is replaced (earlier files of those names stay as they were) and `failedName`, when
// given, receives the name that failed.
int writeDhgrFiles(const DhgrImage& image, const std::string& base,
                   std::string* failedName = nullptr);

// Reads up to 16384 bytes of base.2FC into the image. -1 when it cannot be opened. A shorter
// file fills what it holds and leaves the rest of the image as it was.
int readDhgr2fc(DhgrImage& image, const std::string& base);

// Reads up to 8192 bytes of base.AUX into the auxiliary bank, then up to 8192 bytes of base.BIN
// into the main bank. -1 when base.AUX is missing (base.BIN is then not tried) or when base.BIN
// is missing (the auxiliary bank stays loaded).
int readDhgrPair(DhgrImage& image, const std::string& base);

}  // namespace apple
