// The input pictures: PNG (libpng), JPEG (libjpeg-turbo) and BMP, read from bytes in memory or
// from an open file into 8-bit sRGB, a row at a time. Nothing here prints; a failure comes back
// as a result code and a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sixpic/picture.h"

namespace sixpic {

enum class PictureKind { Unknown, Png, Jpeg, Bmp, Gif };

// The kind the first bytes announce.
PictureKind sniffPicture(const uint8_t* data, size_t size);

// Called now and then while decoding with the share done so far (0..1).
using DecodeProgress = void (*)(void* context, double done);

struct DecodeOptions {
  // Pictures of more pixels, or wider, are refused before any pixel memory is taken. A row is
  // held whole, so the width bounds the memory a picture can cost.
  uint64_t maxPixels = 1ull << 28;
  int maxWidth = 1 << 20;
  // A JPEG may be decoded at 1/2, 1/4 or 1/8 of its size (in the decoder, which is much faster)
  // as long as it stays at least this large in both directions; 0 decodes at full size.
  int keepWidth = 0;
  int keepHeight = 0;
  DecodeProgress progress = nullptr;
  void* progressContext = nullptr;
};

enum class DecodeResult {
  Ok,
  Unsupported,  // not a kind we read (reason says which)
  Bad,          // damaged or truncated (reason says how)
  TooLarge,     // more pixels than maxPixels
};

// Where the bytes come from: memory, or an open file of `size` bytes read where needed (never
// whole, so a picture of any size costs only its rows).
struct PictureSource {
  const uint8_t* data = nullptr;
  FILE* file = nullptr;
  uint64_t size = 0;
};

// What a decoder hands the rows to. `begin` comes first, with the size of the picture as stored
// and how it is to be turned for showing (the EXIF orientation 1..8; 1 upright as stored); it
// may refuse (false, with the reason) before any row. Then `row` for each stored row y (0 at the
// top), 3 * width bytes R G B, each exactly once but not always in order.
struct RowSink {
  bool (*begin)(void* context, int width, int height, int orientation, std::string& reason);
  void (*row)(void* context, int y, const uint8_t* rgb);
  void* context;
};

// By the kind the first bytes announce; DecodeResult::Ok once every row went to the sink.
[[nodiscard]] DecodeResult decodePictureRows(const PictureSource& source,
                                             const DecodeOptions& options, const RowSink& sink,
                                             std::string& reason);

// The whole picture in memory, turned upright. Alpha is put over black, grey becomes RGB, 16-bit
// samples are cut to 8.
[[nodiscard]] DecodeResult decodePng(const uint8_t* data, size_t size, const DecodeOptions& options,
                                     RgbPicture& out, std::string& reason);
[[nodiscard]] DecodeResult decodeJpeg(const uint8_t* data, size_t size,
                                      const DecodeOptions& options, RgbPicture& out,
                                      std::string& reason);
[[nodiscard]] DecodeResult decodeBmp(const uint8_t* data, size_t size, const DecodeOptions& options,
                                     RgbPicture& out, std::string& reason);

// By the kind sniffPicture finds.
[[nodiscard]] DecodeResult decodePicture(const uint8_t* data, size_t size,
                                         const DecodeOptions& options, RgbPicture& out,
                                         std::string& reason);

}  // namespace sixpic
