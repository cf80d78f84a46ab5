/*
 * Judges BMP headers that are already decoded: whether a reader takes the file, where its palette
 * and pixels lie, and what to say of one refused for compression. Nothing here reads a file or
 * keeps state. A layout means something only for headers that passed the acceptance test.
 */
#include "pcimage/bmp.h"

#include <cstdint>

namespace pcimage {

bool bmpHeadersAccepted(const BmpFileHeader& file, const BmpInfoHeader& info, int bitsPerPixel) {
  return file.signature[0] == 'B' && file.signature[1] == 'M' && info.compression == 0 &&
         info.planes == 1 && info.bitsPerPixel == bitsPerPixel;
}

bool findBmpLayout(const BmpFileHeader& file, const BmpInfoHeader& info, long paletteBytes,
                   BmpLayout& layout) {
  layout.width = info.width;
  layout.topDown = info.height < 0;
  // Negated in 64 bits, so the most negative height cannot overflow.
  const int64_t rows = layout.topDown ? -static_cast<int64_t>(info.height) : info.height;
  // A height of -2147483648 negates to 2147483648, one more than an int holds, so it becomes
  // 2147483647.
  layout.height = rows > INT32_MAX ? INT32_MAX : static_cast<int>(rows);
  if (info.headerSize <= BMP_INFO_HEADER_SIZE) {
    layout.paletteOffset = static_cast<long>(BMP_HEADERS_SIZE);
    layout.pixelOffset = layout.paletteOffset + paletteBytes;
    return true;
  }
  // With a 108-byte header and 64 palette bytes, the palette starts at 122 and the pixels may
  // start no earlier than 186.
  layout.paletteOffset = static_cast<long>(BMP_FILE_HEADER_SIZE + info.headerSize);
  layout.pixelOffset = static_cast<long>(file.pixelOffset);
  return layout.pixelOffset >= layout.paletteOffset + paletteBytes;
}

std::string bmpRefusal(const std::string& name, const BmpFileHeader& file,
                       const BmpInfoHeader& info) {
  if (file.signature[0] != 'B' || file.signature[1] != 'M' || info.compression == 0) return "";
  return name + " is a BMP with " + bmpCompressionName(info.compression);
}

std::string bmpCompressionName(uint32_t compression) {
  switch (compression) {
    case 1: return "RLE8 compression";
    case 2: return "RLE4 compression";
    case 3: return "bit-field pixels";
    case 4: return "JPEG data";
    case 5: return "PNG data";
    case 6: return "bit-field pixels with alpha";
    default: return "compression type " + std::to_string(compression);
  }
}

}  // namespace pcimage
