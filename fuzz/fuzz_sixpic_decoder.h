// Shared by the sixpic decoder targets: one decoder on arbitrary bytes must never crash, hang or
// read outside them; a picture it accepts has exactly its pixels and converts to a screen.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "sixpic/convert.h"
#include "sixpic/decode.h"

using SixpicDecoder = sixpic::DecodeResult (*)(const uint8_t*, size_t, const sixpic::DecodeOptions&,
                                               sixpic::RgbPicture&, std::string&);

inline void fuzzSixpicDecoder(SixpicDecoder decode, const uint8_t* data, size_t size) {
  sixpic::DecodeOptions options;
  options.maxPixels = 1u << 20;  // room for the kept inputs, small enough for quick runs
  options.keepWidth = 80;        // lets a JPEG be scaled down in the decoder too
  options.keepHeight = 96;
  sixpic::RgbPicture picture;
  std::string reason;
  const sixpic::DecodeResult result = decode(data, size, options, picture, reason);
  if (result != sixpic::DecodeResult::Ok) {
    if (reason.empty() || !picture.pixels.empty()) std::abort();
    return;
  }
  const uint64_t pixels = static_cast<uint64_t>(picture.width) * picture.height;
  if (picture.width <= 0 || picture.height <= 0 || pixels > options.maxPixels ||
      picture.pixels.size() != 3 * pixels)
    std::abort();
  const sixpic::AppleScreen screen = sixpic::convertPicture(
      picture, sixpic::Mode::Lgr, sixpic::FitMode::Letterbox, sixpic::Dither::Floyd);
  for (uint8_t pixel : screen.lores.pixels)
    if (pixel > 15) std::abort();
  // The program's own path: the rows (or a turned picture's columns) straight onto a grid, with
  // the same verdict.
  sixpic::GridSink grid;
  grid.mode = sixpic::Mode::Dlgr;
  grid.fit = sixpic::FitMode::Fill;
  sixpic::PictureSource source;
  source.data = data;
  source.size = size;
  if (sixpic::decodePictureRows(source, options, sixpic::gridSink(grid), reason) !=
      sixpic::DecodeResult::Ok)
    std::abort();
  const sixpic::LinearPicture cells = sixpic::finishResample(grid.resampler);
  if (cells.pixels.size() != static_cast<size_t>(3) * 80 * 48) std::abort();
}
