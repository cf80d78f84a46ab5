// Single hi-res page 1: 8192 bytes at 0x2000-0x3FFF, 192 rows of 40 bytes, 7 dots a byte (bit 0
// leftmost) and the palette bit in bit 7.
#pragma once

#include <cstddef>

namespace apple {

constexpr int HIRES_ROWS = 192;
constexpr int HIRES_ROW_BYTES = 40;
constexpr int HIRES_DOTS = HIRES_ROW_BYTES * 7;  // 280
constexpr size_t HIRES_PAGE_SIZE = 8192;

// Offset of screen row y (0-191) in the page. The last 8 bytes of every 128-byte block belong to
// no row.
constexpr size_t hiresRowOffset(int y) {
  return static_cast<size_t>((y % 8) * 1024 + ((y / 8) % 8) * 128 + (y / 64) * 40);
}
static_assert(hiresRowOffset(1) == 1024 && hiresRowOffset(8) == 128 && hiresRowOffset(64) == 40 &&
              hiresRowOffset(191) == 0x1FD0);

}  // namespace apple
