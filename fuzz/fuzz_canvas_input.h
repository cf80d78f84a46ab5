// Shared by the canvas reader fuzz targets: the input bytes become a file the reader opens by
// base name, and the canvas it fills is checked: colour numbers 0..15 only, and nothing stored
// past the 64000 picture bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "pcimage/canvas.h"
#include "pcimage/canvas_readers.h"

inline void fuzzCanvasReader(const char* extension, const uint8_t* data, size_t size,
                             pcimage::CanvasReader reader) {
  static const std::string base = fuzzScratchPath("IN");
  writeFuzzInput(base + extension, data, size);
  const std::unique_ptr<pcimage::Canvas> owned = pcimage::makeCanvas();  // zeroed
  if (!owned) std::abort();
  uint8_t* canvas = owned->bytes.data();
  std::memset(canvas + pcimage::CANVAS_PIXELS, 0x77, pcimage::CANVAS_SIZE - pcimage::CANVAS_PIXELS);
  apple::PcColourMap map = {0, 2, 4, 6, 1, 3, 8, 5, 15, 7, 12, 14, 9, 11, 13, 15};
  pcimage::PictureRead read = reader(base, *owned, map);
  for (uint8_t colour : map)
    if (colour > 15) std::abort();
  if ((read.damaged() && read.reason.empty()) || (read.taken() && !read.reason.empty()))
    std::abort();
  for (int i = 0; i < pcimage::CANVAS_PIXELS; ++i)
    if (canvas[i] > 15) std::abort();
  for (int i = pcimage::CANVAS_PIXELS; i < pcimage::CANVAS_SIZE; ++i)
    if (canvas[i] != 0x77) std::abort();
}
