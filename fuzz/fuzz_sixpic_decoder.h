// Shared by the sixpic decoder targets: one decoder on arbitrary bytes must never crash, hang or
// read outside them; a picture it accepts has exactly its pixels and converts to a screen.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "sixpic/convert.h"
#include "sixpic/decode.h"

using SixpicDecoder = int (*)(const uint8_t*, size_t, const DecodeOptions&, RgbPicture&,
                              std::string&);

inline void fuzzSixpicDecoder(SixpicDecoder decode, const uint8_t* data, size_t size) {
  DecodeOptions options;
  options.maxPixels = 1u << 20;  // room for the kept inputs, small enough for quick runs
  options.keepWidth = 80;        // lets a JPEG be scaled down in the decoder too
  options.keepHeight = 96;
  RgbPicture picture;
  std::string reason;
  const int result = decode(data, size, options, picture, reason);
  if (result != DECODE_OK) {
    if (reason.empty() || !picture.pixels.empty()) std::abort();
    return;
  }
  const uint64_t pixels = static_cast<uint64_t>(picture.width) * picture.height;
  if (picture.width <= 0 || picture.height <= 0 || pixels > options.maxPixels ||
      picture.pixels.size() != 3 * pixels)
    std::abort();
  const AppleScreen screen = convertPicture(picture, MODE_LGR, FIT_LETTERBOX, DITHER_FLOYD);
  for (uint8_t pixel : screen.lores.pixels)
    if (pixel > 15) std::abort();
  // The program's own path: the rows (or a turned picture's columns) straight onto a grid, with
  // the same verdict.
  GridSink grid;
  grid.mode = MODE_DLGR;
  grid.fit = FIT_FILL;
  PictureSource source;
  source.data = data;
  source.size = size;
  if (decodePictureRows(source, options, gridSink(grid), reason) != DECODE_OK) std::abort();
  const LinearPicture cells = finishResample(grid.resampler);
  if (cells.pixels.size() != static_cast<size_t>(3) * 80 * 48) std::abort();
}
