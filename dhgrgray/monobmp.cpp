#include "dhgrgray/monobmp.h"

#include <cstring>

#include "pcimage/bmp.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace dhgrgray {

// 560 x 384 or 560 x 192, 1 bit per pixel, uncompressed:
//   0    "BM", file size (27710 or 13886), reserved 0, pixel offset 62
//   14   header size 40, width 560, height 384 or 192 (bottom row first), 1 plane, 1 bit,
//        compression 0, image size (27648 or 13824), resolutions and colour counts 0
//   54   palette: entry 0 black 00 00 00 00, entry 1 white FF FF FF 00
//   62   rows of 72 bytes, bottom row first: 70 bytes of dots, the first dot in the most
//        significant bit, a set bit white (dot on); then 2 padding bytes FF. The tall
//        picture stores every screen row twice.
void makeMonoBmpHeader(bool tall, std::span<uint8_t, MONO_BMP_HEADER_SIZE> bytes) {
  static_assert(MONO_BMP_ROW_SIZE == platform::bmpRowBytes(apple::DHGR_DOTS, 1));
  static_assert(MONO_BMP_HEADER_SIZE == platform::BMP_HEADERS_SIZE + 2 * 4);
  platform::BmpFileHeader file;
  platform::BmpInfoHeader info;
  platform::makeBmpHeaders(apple::DHGR_DOTS, tall ? 2 * apple::DHGR_ROWS : apple::DHGR_ROWS, 1, 2,
                           file, info);
  platform::encodeBmpHeaders(file, info, bytes.data());
  platform::writeDword(bytes.data() + platform::BMP_HEADERS_SIZE, 0x00000000);  // black
  platform::writeDword(bytes.data() + platform::BMP_HEADERS_SIZE + 4,
                       0x00FFFFFF);  // white: FF FF FF 00
}

int writeMonoBmp(const apple::DhgrImage& image, const std::string& outputBase, bool tall) {
  FILE* f = platform::createFile(outputBase + ".BMP");
  if (!f) return -1;
  uint8_t header[MONO_BMP_HEADER_SIZE];
  makeMonoBmpHeader(tall, header);
  bool written = std::fwrite(header, 1, sizeof header, f) == sizeof header;

  uint8_t dots[apple::DHGR_DOTS];
  uint8_t row[MONO_BMP_ROW_SIZE];
  for (int y = apple::DHGR_ROWS - 1; y >= 0; --y) {
    apple::unpackDhgrRow(image, y, dots);
    std::memset(row, 0, apple::DHGR_DOTS / 8);
    row[70] = row[71] = 0xFF;
    for (int i = 0; i < apple::DHGR_DOTS; ++i)
      if (dots[i]) row[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    for (int copy = tall ? 2 : 1; copy > 0; --copy)
      written = written && std::fwrite(row, 1, sizeof row, f) == sizeof row;
  }
  return platform::closeWritten(f, written);
}

MonoBmpRead readMonoBmp(FILE* f, apple::DhgrImage& image) {
  uint8_t start[MONO_BMP_COMPARED_SIZE];
  size_t got = std::fread(start, 1, sizeof start, f);
  if (got != sizeof start)
    return MonoBmpRead::notMono;  // shorter than the part compared: matches neither

  uint8_t expected[MONO_BMP_HEADER_SIZE];
  makeMonoBmpHeader(true, expected);
  bool tall = std::memcmp(start, expected, sizeof start) == 0;
  if (!tall) {
    makeMonoBmpHeader(false, expected);
    if (std::memcmp(start, expected, sizeof start) != 0) return MonoBmpRead::notMono;
  }
  if (std::fseek(f, static_cast<long>(MONO_BMP_HEADER_SIZE), SEEK_SET) != 0)
    return MonoBmpRead::notMono;

  uint8_t row[MONO_BMP_ROW_SIZE];
  uint8_t dots[apple::DHGR_DOTS];
  for (int y = apple::DHGR_ROWS - 1; y >= 0; --y) {
    std::memset(row, 0, sizeof row);
    (void)std::fread(row, 1, sizeof row, f);
    if (tall) {  // of each stored pair the second row is used
      std::memset(row, 0, sizeof row);
      (void)std::fread(row, 1, sizeof row, f);
    }
    for (int i = 0; i < apple::DHGR_DOTS; ++i) dots[i] = (row[i / 8] >> (7 - i % 8)) & 1;
    apple::packDhgrRow(image, dots, y);
  }
  return MonoBmpRead::read;
}

MonoBmpRead parseMonoBmp(apple::DhgrImage& image, const std::string& base) {
  platform::InputFile opened = platform::openInputFile(base + ".BMP");
  if (!opened) return MonoBmpRead::cannotOpen;
  FILE* f = opened.get();
  const MonoBmpRead result = readMonoBmp(f, image);
  return result;
}

}  // namespace dhgrgray
