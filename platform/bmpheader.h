// The two BMP headers, read and written in this one place: the screenshot writes them here, and
// pcimage's readers and writers and sixpic's decoder build on it. Pure byte layout, no files
// beyond the FILE* handed in.
//
// File header, 14 bytes:        Information header, 40 bytes:
//   0  "BM"                        14  header size (40)      34  image size
//   2  file size (32)              18  width (32, signed)    38  horizontal resolution
//   6  reserved (16)               22  height (32, signed;   42  vertical resolution
//   8  reserved (16)                   negative: top-down)   46  colours used
//  10  pixel data offset (32)      26  planes (16)           50  colours important
//                                  28  bits per pixel (16)
//                                  30  compression (32)
// All fields little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

constexpr size_t BMP_FILE_HEADER_SIZE = 14;
constexpr size_t BMP_INFO_HEADER_SIZE = 40;
constexpr size_t BMP_HEADERS_SIZE = BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE;

struct BmpFileHeader {
  uint8_t signature[2];
  uint32_t fileSize;
  uint16_t reserved1;
  uint16_t reserved2;
  uint32_t pixelOffset;
};

struct BmpInfoHeader {
  uint32_t headerSize;
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bitsPerPixel;
  uint32_t compression;
  uint32_t imageSize;
  int32_t xResolution;
  int32_t yResolution;
  uint32_t coloursUsed;
  uint32_t coloursImportant;
};

// Decodes the 54 header bytes at `bytes`.
void decodeBmpHeaders(const uint8_t* bytes, BmpFileHeader& file, BmpInfoHeader& info);

// Encodes both headers into 54 bytes at `bytes`.
void encodeBmpHeaders(const BmpFileHeader& file, const BmpInfoHeader& info, uint8_t* bytes);

// Zeroes both headers, then reads 54 bytes at the current position. -1 when the file is shorter
// (the headers then hold what was read, the rest zero).
int readBmpHeaders(FILE* f, BmpFileHeader& file, BmpInfoHeader& info);

// Writes the 54 header bytes at the current position. 0, or -1 on a write error.
int writeBmpHeaders(FILE* f, const BmpFileHeader& file, const BmpInfoHeader& info);

// Bytes of one pixel row of `width` pixels, padded to a multiple of 4.
constexpr uint32_t bmpRowBytes(int width, int bitsPerPixel) {
  return (static_cast<uint32_t>(width) * static_cast<uint32_t>(bitsPerPixel) + 31) / 32 * 4;
}

// The headers of a BMP written bottom row first: "BM", one plane, no compression, a 40-byte
// information header, `paletteEntries` entries of 4 bytes after it, then `height` rows. File
// size, pixel offset and image size follow from these; reserved fields, resolutions and colour
// counts are 0. A writer whose file carries other values (an image size of 0, a resolution)
// sets those fields afterwards.
void makeBmpHeaders(int width, int height, int bitsPerPixel, int paletteEntries,
                    BmpFileHeader& file, BmpInfoHeader& info);

}  // namespace platform
