#include "pcimage/canvas.h"

#include <new>

uint8_t* allocateCanvas() { return new (std::nothrow) uint8_t[CANVAS_SIZE](); }

void freeCanvas(uint8_t* canvas) { delete[] canvas; }

std::string canvasFileName(const std::string& baseName, const char* extension) {
  std::string name = baseName + extension;
  return name.size() < 128 ? name : std::string();
}
