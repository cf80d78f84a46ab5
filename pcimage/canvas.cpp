#include "pcimage/canvas.h"

#include <new>

#include "pcimage/bsave.h"
#include "pcimage/pcx.h"

namespace pcimage {

uint8_t* allocateCanvas() { return new (std::nothrow) uint8_t[CANVAS_SIZE](); }

void freeCanvas(uint8_t* canvas) { delete[] canvas; }

std::string canvasFileName(const std::string& baseName, const char* extension) {
  std::string name = baseName + extension;
  return fitsNameBuffer(name) ? name : std::string();
}

pcimage::PictureRead readCgaPcxCanvas(const std::string& baseName, uint8_t* canvas,
                                      apple::PcColourMap&) {
  return readCgaPcx(baseName, canvas);
}

pcimage::PictureRead readBsaveCanvas(const std::string& baseName, uint8_t* canvas,
                                     apple::PcColourMap&) {
  return readBsaveScreen(baseName, canvas);
}

}  // namespace pcimage
