#include "pc2dhgr/readers.h"

#include <cstdio>
#include <cstring>

#include "apple/dhgr.h"
#include "pcimage/bmp.h"
#include "pcimage/canvas.h"
#include "pcimage/palettebmp.h"
#include "platform/files.h"

namespace {

int findReference(uint8_t r, uint8_t g, uint8_t b) {
  for (const auto& table : referencePalettes)
    for (int i = 0; i < 16; ++i)
      if (table[i].r == r && table[i].g == g && table[i].b == b) return i;
  return -1;
}

// The level (0..3) of 00 55 AA FF that a component rounds to.
constexpr uint8_t level(uint8_t v, int upper) {
  return static_cast<uint8_t>(v < 43 ? 0 : v < 128 ? 1 : v < upper ? 2 : 3);
}

// The answer table: every colour of the five palettes with the first index that names it, kept
// in a small open-addressed hash, and the answer for each of the 64 quantised colours. Built
// once, on first use; every answer is the one the scan of the palettes gives.
struct ReferenceLookup {
  static constexpr int SLOTS = 256;  // over three times the 80 colours
  uint32_t key[SLOTS];                // 0x01RRGGBB, 0 for an empty slot
  int8_t exact[SLOTS];
  int8_t quantised[64];
  uint8_t redLevel[256], otherLevel[256];
};

uint32_t slotOf(uint32_t key) { return (key * 2654435761u) >> 24; }

ReferenceLookup buildReferenceLookup() {
  ReferenceLookup t{};
  for (const auto& table : referencePalettes)
    for (int i = 0; i < 16; ++i) {
      uint32_t key = 0x01000000u | (table[i].r << 16) | (table[i].g << 8) | table[i].b;
      uint32_t slot = slotOf(key);
      while (t.key[slot] != 0 && t.key[slot] != key) slot = (slot + 1) % ReferenceLookup::SLOTS;
      if (t.key[slot] == key) continue;  // the first index that names the colour wins
      t.key[slot] = key;
      t.exact[slot] = static_cast<int8_t>(i);
    }
  constexpr uint8_t levels[4] = {0x00, 0x55, 0xAA, 0xFF};
  for (int q = 0; q < 64; ++q)
    t.quantised[q] = static_cast<int8_t>(findReference(levels[q >> 4], levels[(q >> 2) & 3],
                                                       levels[q & 3]));
  for (int v = 0; v < 256; ++v) {
    t.redLevel[v] = level(static_cast<uint8_t>(v), 224);
    t.otherLevel[v] = level(static_cast<uint8_t>(v), 213);
  }
  return t;
}

}  // namespace

int matchReferenceColour(uint8_t r, uint8_t g, uint8_t b) {
  static const ReferenceLookup lookup = buildReferenceLookup();
  uint32_t key = 0x01000000u | (r << 16) | (g << 8) | b;
  for (uint32_t slot = slotOf(key); lookup.key[slot] != 0;
       slot = (slot + 1) % ReferenceLookup::SLOTS)
    if (lookup.key[slot] == key) return lookup.exact[slot];
  return lookup.quantised[(lookup.redLevel[r] << 4) | (lookup.otherLevel[g] << 2) |
                          lookup.otherLevel[b]];
}

namespace {

// Opens "<baseName>.BMP" and reads headers accepted with `bitsPerPixel` bits and `paletteBytes`
// of palette; nullptr (file closed) when it cannot be opened or they are refused.
FILE* openScreenBmp(const std::string& baseName, int bitsPerPixel, long paletteBytes,
                    BmpLayout& layout) {
  std::string name = canvasFileName(baseName, ".BMP");
  if (name.empty()) return nullptr;
  FILE* f = openRead(name);
  if (!f) return nullptr;
  BmpFileHeader file;
  BmpInfoHeader info;
  readBmpHeaders(f, file, info);
  if (!bmpHeadersAccepted(file, info, bitsPerPixel) ||
      findBmpLayout(file, info, paletteBytes, layout) != 0) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

// Canvas row of file row `n` (0 the first stored) of a picture of `rows` rows.
int canvasRow(const BmpLayout& layout, int rows, int n) {
  return layout.topDown ? n : rows - 1 - n;
}

}  // namespace

int readScreenPaletteBmp(const std::string& baseName, uint8_t* canvas, PcColourMap& pcToApple) {
  BmpLayout layout;
  FILE* f = openScreenBmp(baseName, 4, 64, layout);
  if (!f) return -1;
  int width = layout.width, height = layout.height, left = 0, top = 0;
  if (width == 280 && height == 192) {
    std::memset(canvas, 0, CANVAS_PIXELS);  // the picture; the spare tail is never used
    left = 20;
    top = 4;
  } else if (width != 320 || height != 200) {
    std::fclose(f);
    return -1;
  }
  uint8_t palette[16 * 4] = {};
  std::fseek(f, layout.paletteOffset, SEEK_SET);
  std::fread(palette, 1, sizeof palette, f);
  mapBmpPalette(palette, matchReferenceColour, defaultPcToApple, pcToApple);
  int rowBytes = width / 2;
  uint8_t row[CANVAS_WIDTH / 2];
  std::fseek(f, layout.pixelOffset, SEEK_SET);
  for (int n = 0; n < height; ++n) {
    size_t got = std::fread(row, 1, rowBytes, f);
    uint8_t* line = canvas + (top + canvasRow(layout, height, n)) * CANVAS_WIDTH + left;
    for (size_t i = 0; i < got; ++i) {
      line[2 * i] = pcToApple[row[i] >> 4];
      line[2 * i + 1] = pcToApple[row[i] & 0x0F];
    }
  }
  std::fclose(f);
  return 0;
}

int readScreenTrueColourBmp(const std::string& baseName, uint8_t* canvas,
                            PcColourMap& pcToApple) {
  BmpLayout layout;
  FILE* f = openScreenBmp(baseName, 24, 0, layout);
  if (!f) return -1;
  int width = layout.width, height = layout.height;
  int rows, left, top;
  if (width == 320 && (height == 200 || height == 400)) {
    rows = 200;
    left = 0;
    top = 0;
  } else if (width == 280 && (height == 192 || height == 384)) {
    std::memset(canvas, 0, CANVAS_PIXELS);  // the picture; the spare tail is never used
    rows = 192;
    left = 20;
    top = 4;
  } else {
    std::fclose(f);
    return -1;
  }
  long rowBytes = width * 3L;
  // Of a double-height picture the lower half is dropped: it comes first in a bottom-up file
  // and last in a top-down one.
  long start = layout.pixelOffset;
  if (height == 2 * rows && !layout.topDown) start += rows * rowBytes;
  std::fseek(f, start, SEEK_SET);
  uint8_t row[CANVAS_WIDTH * 3];
  for (int n = 0; n < rows; ++n) {
    size_t got = std::fread(row, 1, rowBytes, f);
    uint8_t* line = canvas + (top + canvasRow(layout, rows, n)) * CANVAS_WIDTH + left;
    for (size_t x = 0; x < got / 3; ++x) {
      const uint8_t* bgr = row + 3 * x;
      int c = matchReferenceColour(bgr[2], bgr[1], bgr[0]);
      line[x] = pcToApple[c < 0 ? 0 : c];
    }
  }
  std::fclose(f);
  return 0;
}
