/*
 * Converts the 54 bytes of BMP headers to and from two structs, field by field at fixed offsets,
 * so that struct padding never reaches the file. Reading and writing wrap the decoder and encoder
 * around a local buffer, and makeBmpHeaders prepares structs for the writer. No value is checked
 * here: signature, header size and compression pass through as found, for the caller to judge.
 */
#include "platform/bmpheader.h"

#include <cstring>

#include "platform/bytes.h"

namespace platform {

void decodeBmpHeaders(const uint8_t* b, BmpFileHeader& file, BmpInfoHeader& info) {
  file.signature[0] = b[0];
  file.signature[1] = b[1];
  file.fileSize = readDword(b + 2);
  file.reserved1 = readWord(b + 6);
  file.reserved2 = readWord(b + 8);
  file.pixelOffset = readDword(b + 10);
  info.headerSize = readDword(b + 14);
  info.width = static_cast<int32_t>(readDword(b + 18));
  // The cast brings back the sign: 0xFFFFFF38 becomes -200, a top-down picture of 200 rows.
  info.height = static_cast<int32_t>(readDword(b + 22));
  info.planes = readWord(b + 26);
  info.bitsPerPixel = readWord(b + 28);
  info.compression = readDword(b + 30);
  info.imageSize = readDword(b + 34);
  info.xResolution = static_cast<int32_t>(readDword(b + 38));
  info.yResolution = static_cast<int32_t>(readDword(b + 42));
  info.coloursUsed = readDword(b + 46);
  info.coloursImportant = readDword(b + 50);
}

void encodeBmpHeaders(const BmpFileHeader& file, const BmpInfoHeader& info, uint8_t* b) {
  b[0] = file.signature[0];
  b[1] = file.signature[1];
  writeDword(b + 2, file.fileSize);
  writeWord(b + 6, file.reserved1);
  writeWord(b + 8, file.reserved2);
  writeDword(b + 10, file.pixelOffset);
  writeDword(b + 14, info.headerSize);
  writeDword(b + 18, static_cast<uint32_t>(info.width));
  writeDword(b + 22, static_cast<uint32_t>(info.height));
  writeWord(b + 26, info.planes);
  writeWord(b + 28, info.bitsPerPixel);
  writeDword(b + 30, info.compression);
  writeDword(b + 34, info.imageSize);
  writeDword(b + 38, static_cast<uint32_t>(info.xResolution));
  writeDword(b + 42, static_cast<uint32_t>(info.yResolution));
  writeDword(b + 46, info.coloursUsed);
  writeDword(b + 50, info.coloursImportant);
}

int readBmpHeaders(FILE* f, BmpFileHeader& file, BmpInfoHeader& info) {
  uint8_t bytes[BMP_HEADERS_SIZE];
  // The decoder takes all 54 bytes even after a short read, so the part not read must already be
  // zero.
  std::memset(bytes, 0, sizeof bytes);
  size_t got = f ? std::fread(bytes, 1, sizeof bytes, f) : 0;
  decodeBmpHeaders(bytes, file, info);
  return got == sizeof bytes ? 0 : -1;
}

int writeBmpHeaders(FILE* f, const BmpFileHeader& file, const BmpInfoHeader& info) {
  uint8_t bytes[BMP_HEADERS_SIZE];
  encodeBmpHeaders(file, info, bytes);
  // Success means that the stream accepted the bytes; as stdio buffers them, a full disk may show
  // only at a later flush or close.
  return f && std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes ? 0 : -1;
}

void makeBmpHeaders(int width, int height, int bitsPerPixel, int paletteEntries,
                    BmpFileHeader& file, BmpInfoHeader& info) {
  const uint32_t pixelOffset =
      static_cast<uint32_t>(BMP_HEADERS_SIZE) + 4 * static_cast<uint32_t>(paletteEntries);
  // For 320 x 200 at 4 bits with 16 entries, the offset is 54 + 64 = 118, a row takes 160 bytes,
  // the image 32000 and the file 32118. The height must not be negative, since it would turn into
  // a huge unsigned count here.
  const uint32_t imageSize = bmpRowBytes(width, bitsPerPixel) * static_cast<uint32_t>(height);
  file = BmpFileHeader{{'B', 'M'}, pixelOffset + imageSize, 0, 0, pixelOffset};
  info = BmpInfoHeader{static_cast<uint32_t>(BMP_INFO_HEADER_SIZE),
                       width,
                       height,
                       1,
                       static_cast<uint16_t>(bitsPerPixel),
                       0,
                       imageSize,
                       0,
                       0,
                       0,
                       0};
}

}  // namespace platform
