// The canvas readers of the interactive converters, and the dispatcher that tries them in turn.
// It sits above the readers (pcx.h, bsave.h, palettebmp.h), which see only the canvas type in
// canvas.h, so that the dependency runs one way: dispatcher -> readers -> canvas.
#pragma once

#include <cstddef>
#include <string>

#include "apple/lores.h"
#include "pcimage/canvas.h"
#include "pcimage/picture_read.h"

namespace pcimage {

// A picture reader of the interactive converters: "<baseName>.EXT" into the canvas, with the
// run's working colour map, which only the 16-colour BMP readers rewrite.
using CanvasReader = PictureRead (*)(const std::string& baseName, Canvas& canvas,
                                     apple::PcColourMap& map);

// Tries the readers in order, up to the first that takes the picture or finds its file damaged;
// when none does, the last one's refusal.
template <size_t N>
PictureRead readCanvasWith(const CanvasReader (&readers)[N], const std::string& baseName,
                           Canvas& canvas, apple::PcColourMap& map) {
  PictureRead read;
  for (CanvasReader reader : readers) {
    read = reader(baseName, canvas, map);
    if (read.status != PictureStatus::notTaken) break;
  }
  return read;
}

// The CGA readers, which need no colour map, as canvas readers.
PictureRead readCgaPcxCanvas(const std::string& baseName, Canvas& canvas, apple::PcColourMap& map);
PictureRead readBsaveCanvas(const std::string& baseName, Canvas& canvas, apple::PcColourMap& map);

}  // namespace pcimage
