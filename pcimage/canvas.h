// The canvas: a PC picture of up to 320 x 200 pixels, one colour number (0..15) of the target
// screen per byte, row-major, 320 bytes per row, row 0 at the top. The interactive converters
// show it on the VGA screen and clip from it. It owns 65000 bytes, of which the first 64000 are
// the picture; readers never store past them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "apple/lores.h"
#include "platform/files.h"

namespace pcimage {

constexpr int CANVAS_SIZE = 65000;
constexpr int CANVAS_WIDTH = 320;
constexpr int CANVAS_HEIGHT = 200;
constexpr int CANVAS_PIXELS = CANVAS_WIDTH * CANVAS_HEIGHT;

struct Canvas {
  std::array<uint8_t, CANVAS_SIZE> bytes{};  // zeroed; the picture, then a tail never stored to

  std::span<uint8_t, CANVAS_PIXELS> pixels() {
    return std::span<uint8_t, CANVAS_SIZE>(bytes).first<CANVAS_PIXELS>();
  }
  std::span<const uint8_t, CANVAS_PIXELS> pixels() const {
    return std::span<const uint8_t, CANVAS_SIZE>(bytes).first<CANVAS_PIXELS>();
  }
  // Row y (0..199) of the picture.
  std::span<uint8_t, CANVAS_WIDTH> row(int y) {
    return std::span<uint8_t, CANVAS_WIDTH>(bytes.data() + y * CANVAS_WIDTH, CANVAS_WIDTH);
  }
  std::span<const uint8_t, CANVAS_WIDTH> row(int y) const {
    return std::span<const uint8_t, CANVAS_WIDTH>(bytes.data() + y * CANVAS_WIDTH, CANVAS_WIDTH);
  }
};

// A zeroed canvas of its own, or nullptr when there is no memory for it (65000 bytes are more
// than a run should take from its stack).
std::unique_ptr<Canvas> makeCanvas();

// CGA pixel value (two bits) -> colour number: black, dark blue, magenta, white.
inline constexpr uint8_t cgaColourMap[4] = {0, 2, 1, 15};

// True when the name fits the name buffers of the picture programs, terminating zero included.
inline bool fitsNameBuffer(const std::string& name) {
  return name.size() < platform::NAME_BUFFER_SIZE;
}

// "<baseName><extension>" when it fits the name buffers of the picture converters; "" otherwise,
// which readers treat as a file that cannot be opened.
std::string canvasFileName(const std::string& baseName, const char* extension);

}  // namespace pcimage
