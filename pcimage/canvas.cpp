#include "pcimage/canvas.h"

#include <new>

#include "pcimage/bsave.h"
#include "pcimage/pcx.h"

namespace pcimage {

std::unique_ptr<Canvas> makeCanvas() {
  return std::unique_ptr<Canvas>(new (std::nothrow) Canvas());
}

std::string canvasFileName(const std::string& baseName, const char* extension) {
  std::string name = baseName + extension;
  return fitsNameBuffer(name) ? name : std::string();
}

PictureRead readCgaPcxCanvas(const std::string& baseName, Canvas& canvas, PcColourMap&) {
  return readCgaPcx(baseName, canvas);
}

PictureRead readBsaveCanvas(const std::string& baseName, Canvas& canvas, PcColourMap&) {
  return readBsaveScreen(baseName, canvas);
}

}  // namespace pcimage
