// The input pictures: PNG (libpng), JPEG (libjpeg-turbo) and BMP, read from bytes in memory into
// 8-bit sRGB. Nothing here prints; a failure comes back as a result code and a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sixpic/picture.h"

enum PictureKind { KIND_UNKNOWN, KIND_PNG, KIND_JPEG, KIND_BMP, KIND_GIF };

// The kind the first bytes announce.
PictureKind sniffPicture(const uint8_t* data, size_t size);

// Called now and then while decoding with the share done so far (0..1).
using DecodeProgress = void (*)(void* context, double done);

struct DecodeOptions {
  // Pictures of more pixels are refused before any pixel memory is taken.
  uint64_t maxPixels = 1ull << 28;
  // A JPEG may be decoded at 1/2, 1/4 or 1/8 of its size (in the decoder, which is much faster)
  // as long as it stays at least this large in both directions; 0 decodes at full size.
  int keepWidth = 0;
  int keepHeight = 0;
  DecodeProgress progress = nullptr;
  void* progressContext = nullptr;
};

enum DecodeResult {
  DECODE_OK = 0,
  DECODE_UNSUPPORTED = -1,  // not a kind we read (reason says which)
  DECODE_BAD = -2,          // damaged or truncated (reason says how)
  DECODE_TOO_LARGE = -3,    // more pixels than maxPixels
};

// Alpha is put over black, grey becomes RGB, 16-bit samples are cut to 8.
int decodePng(const uint8_t* data, size_t size, const DecodeOptions& options, RgbPicture& out,
              std::string& reason);
int decodeJpeg(const uint8_t* data, size_t size, const DecodeOptions& options, RgbPicture& out,
               std::string& reason);
int decodeBmp(const uint8_t* data, size_t size, const DecodeOptions& options, RgbPicture& out,
              std::string& reason);

// By the kind sniffPicture finds.
int decodePicture(const uint8_t* data, size_t size, const DecodeOptions& options,
                  RgbPicture& out, std::string& reason);
