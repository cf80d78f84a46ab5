// The canvas: a PC picture of up to 320 x 200 pixels, one colour number (0..15) of the target
// screen per byte, row-major, 320 bytes per row, row 0 at the top. The interactive converters
// show it on the VGA screen and clip from it. It is allocated as 65000 bytes, of which the
// first 64000 are the picture; readers never store past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "apple/lores.h"
#include "pcimage/picture_read.h"
#include "platform/files.h"

namespace pcimage {

constexpr int CANVAS_SIZE = 65000;
constexpr int CANVAS_WIDTH = 320;
constexpr int CANVAS_HEIGHT = 200;
constexpr int CANVAS_PIXELS = CANVAS_WIDTH * CANVAS_HEIGHT;

// CGA pixel value (two bits) -> colour number: black, dark blue, magenta, white.
inline constexpr uint8_t cgaColourMap[4] = {0, 2, 1, 15};

// A picture reader of the interactive converters: "<baseName>.EXT" into the canvas, with the
// run's working colour map, which only the 16-colour BMP readers rewrite.
using CanvasReader = pcimage::PictureRead (*)(const std::string& baseName, uint8_t* canvas,
                                              apple::PcColourMap& map);

// Tries the readers in order, up to the first that takes the picture or finds its file damaged;
// when none does, the last one's refusal.
template <size_t N>
pcimage::PictureRead readCanvasWith(const CanvasReader (&readers)[N], const std::string& baseName,
                                    uint8_t* canvas, apple::PcColourMap& map) {
  pcimage::PictureRead read;
  for (CanvasReader reader : readers) {
    read = reader(baseName, canvas, map);
    if (read.status != PictureStatus::notTaken) break;
  }
  return read;
}

// The CGA readers, which need no colour map, as canvas readers.
pcimage::PictureRead readCgaPcxCanvas(const std::string& baseName, uint8_t* canvas,
                                      apple::PcColourMap& map);
pcimage::PictureRead readBsaveCanvas(const std::string& baseName, uint8_t* canvas,
                                     apple::PcColourMap& map);

// A zeroed canvas of CANVAS_SIZE bytes, or nullptr when there is no memory for it.
uint8_t* allocateCanvas();

// Gives back a canvas from allocateCanvas (nullptr is fine).
void freeCanvas(uint8_t* canvas);

// True when the name fits the name buffers of the picture programs, terminating zero included.
inline bool fitsNameBuffer(const std::string& name) {
  return name.size() < platform::NAME_BUFFER_SIZE;
}

// "<baseName><extension>" when it fits the name buffers of the picture converters; "" otherwise,
// which readers treat as a file that cannot be opened.
std::string canvasFileName(const std::string& baseName, const char* extension);

}  // namespace pcimage
