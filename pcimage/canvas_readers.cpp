/*
 * Adapts the two CGA readers to the CanvasReader signature so that readCanvasWith can try them;
 * the map goes unused.
 */
#include "pcimage/canvas_readers.h"

#include "pcimage/bsave.h"
#include "pcimage/pcx.h"

namespace pcimage {

PictureRead readCgaPcxCanvas(const std::string& baseName, Canvas& canvas, apple::PcColourMap&) {
  return readCgaPcx(baseName, canvas);
}

PictureRead readBsaveCanvas(const std::string& baseName, Canvas& canvas, apple::PcColourMap&) {
  return readBsaveScreen(baseName, canvas);
}

}  // namespace pcimage
