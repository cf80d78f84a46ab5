/*
 * Allocates canvases, giving null instead of an exception when memory is short, and builds
 * length-checked picture file names.
 */
#include "pcimage/canvas.h"

#include <new>

namespace pcimage {

std::unique_ptr<Canvas> makeCanvas() {
  return std::unique_ptr<Canvas>(new (std::nothrow) Canvas());
}

std::string canvasFileName(const std::string& baseName, const char* extension) {
  std::string name = baseName + extension;
  return fitsNameBuffer(name) ? name : std::string();
}

}  // namespace pcimage
