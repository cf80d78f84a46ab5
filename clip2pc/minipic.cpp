#include "clip2pc/minipic.h"

#include <cstdio>
#include <cstring>

#include "pcimage/bmp.h"
#include "platform/files.h"

namespace clip2pc {

namespace {

constexpr size_t PALETTE_OFFSET = platform::BMP_HEADERS_SIZE;  // 54
constexpr size_t PIXEL_OFFSET = PALETTE_OFFSET + 16 * 4;       // 118
constexpr size_t BMP_ROW_BYTES = MINIPIC_WIDTH / 2;            // 44, already a multiple of 4
static_assert(PIXEL_OFFSET + BMP_ROW_BYTES * MINIPIC_HEIGHT == MINIPIC_BMP_SIZE);
static_assert(BMP_ROW_BYTES == platform::bmpRowBytes(MINIPIC_WIDTH, 4));

// The Windows 16-colour set as red, green, blue.
constexpr uint8_t windowsPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0x80, 0x80, 0x80},
    {0xC0, 0xC0, 0xC0}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};
constexpr uint8_t BLACK = 0;
constexpr uint8_t WHITE = 15;

}  // namespace

// Minipic file: 576 bytes with the picture at 0, or 605 bytes with it at 33. Picture: 52 rows of
// 11 bytes, top row first, the leftmost pixel in the top bit; a set bit is black.
MinipicRead loadMinipic(std::span<const uint8_t> data, Minipic& picture) {
  std::memset(picture.bytes, 0, sizeof picture.bytes);
  picture.start = 0;
  const size_t size = data.size();
  if (size == 576)
    picture.start = 0;
  else if (size == 605)
    picture.start = 33;
  else
    return MinipicRead::notMinipic;
  std::memcpy(picture.bytes, data.data(), size);
  return MinipicRead::loaded;
}

MinipicRead readMinipic(const std::string& fileName, Minipic& picture) {
  platform::InputFile opened = platform::openInputFileOnce(fileName);
  if (!opened) return MinipicRead::cannotOpen;
  FILE* f = opened.get();
  uint8_t data[MINIPIC_READ_LIMIT];
  size_t size = std::fread(data, 1, sizeof data, f);
  return loadMinipic(std::span<const uint8_t>(data, size), picture);
}

// BMP written:
//   0    file header and information header: 88 x 52, 1 plane, 4 bits, no compression,
//        2288 image bytes, pixels at 118, file 2406 bytes
//   54   16 palette entries blue, green, red, 0
//   118  52 rows of 44 bytes, bottom row first, two pixels a byte, the left one high
void encodeMinipicBmp(const Minipic& picture, std::span<uint8_t, MINIPIC_BMP_SIZE> bmp) {
  platform::BmpFileHeader file;
  platform::BmpInfoHeader info;
  platform::makeBmpHeaders(MINIPIC_WIDTH, MINIPIC_HEIGHT, 4, 16, file, info);
  platform::encodeBmpHeaders(file, info, bmp.data());
  for (int i = 0; i < 16; ++i) {
    uint8_t* entry = bmp.data() + PALETTE_OFFSET + i * 4;
    entry[0] = windowsPalette[i][2];
    entry[1] = windowsPalette[i][1];
    entry[2] = windowsPalette[i][0];
    entry[3] = 0;
  }
  const uint8_t* data = picture.bytes + picture.start;
  for (int row = 0; row < MINIPIC_HEIGHT; ++row) {
    uint8_t* out = bmp.data() + PIXEL_OFFSET + (MINIPIC_HEIGHT - 1 - row) * BMP_ROW_BYTES;
    for (int x = 0; x < MINIPIC_WIDTH; x += 2) {
      uint8_t pixels[2];
      for (int k = 0; k < 2; ++k) {
        int column = x + k;
        uint8_t bits = data[row * MINIPIC_ROW_BYTES + column / 8];
        pixels[k] = (bits & (0x80 >> (column % 8))) ? BLACK : WHITE;
      }
      out[x / 2] = static_cast<uint8_t>((pixels[0] << 4) | pixels[1]);
    }
  }
}

int writeMinipicBmp(const std::string& baseName, const Minipic& picture) {
  FILE* f = platform::createFile(baseName + ".BMP");
  if (!f) return -1;
  uint8_t bmp[MINIPIC_BMP_SIZE];
  encodeMinipicBmp(picture, bmp);
  return platform::closeWritten(f, std::fwrite(bmp, 1, sizeof bmp, f) == sizeof bmp);
}

}  // namespace clip2pc
