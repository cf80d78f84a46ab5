// The 8 x 8 character set of the VGA screen: 128 glyphs of 8 bytes, top row first, bit 7 the
// leftmost pixel. Characters are looked up by their code AND 0x7F.
#pragma once

#include <cstdint>

namespace vga {

struct Font {
  uint8_t glyphs[128][8];
};

const Font& vgaFont();

}  // namespace vga
