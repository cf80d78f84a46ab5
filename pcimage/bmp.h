// What pcimage's readers take of a BMP and what they say of one they refuse. The headers
// themselves are read and written by platform/bmpheader.h, shared with the screenshot.
#pragma once

#include <string>

#include "platform/bmpheader.h"

namespace pcimage {

using platform::BMP_FILE_HEADER_SIZE;
using platform::BMP_HEADERS_SIZE;
using platform::BMP_INFO_HEADER_SIZE;
using platform::BmpFileHeader;
using platform::BmpInfoHeader;
using platform::bmpRowBytes;
using platform::decodeBmpHeaders;
using platform::encodeBmpHeaders;
using platform::makeBmpHeaders;
using platform::readBmpHeaders;
using platform::writeBmpHeaders;

// True for the headers of a BMP the readers take: "BM", one plane, no compression and
// `bitsPerPixel` bits per pixel. Every other field is the reader's own business.
bool bmpHeadersAccepted(const BmpFileHeader& file, const BmpInfoHeader& info, int bitsPerPixel);

// Where a reader finds the palette and the pixels, and which way the rows run.
//   Information header of 40 bytes (or fewer): the palette at 54, the pixels straight after
//   the palette; the file header's pixel offset is not consulted.
//   Larger headers (the V4 header of 108 bytes, V5 of 124): the palette after the header, at
//   14 + header size, and the pixels at the file header's pixel offset.
//   A negative height is a top-down picture: rows run top row first.
struct BmpLayout {
  int width = 0;
  int height = 0;  // the row count, positive either way
  bool topDown = false;
  long paletteOffset = 0;
  long pixelOffset = 0;
};

// The layout of headers accepted by bmpHeadersAccepted, with `paletteBytes` of palette. False
// when a larger header's pixel offset falls inside the headers or the palette.
[[nodiscard]] bool findBmpLayout(const BmpFileHeader& file, const BmpInfoHeader& info,
                                 long paletteBytes, BmpLayout& layout);

// What a reader says of a BMP it refuses for its compression: "<name> is a BMP with <what>"
// when the headers start with "BM" and name a compression other than 0; "" otherwise.
std::string bmpRefusal(const std::string& name, const BmpFileHeader& file,
                       const BmpInfoHeader& info);

// A few words for a compression value ("RLE8 compression", "bit fields", ...).
std::string bmpCompressionName(uint32_t compression);

}  // namespace pcimage
