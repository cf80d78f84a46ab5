// What an Apple II screen shows, drawn at 560 x 384 in 8-bit R G B (rows top first, every
// screen row twice): one decoder per mode, shared by sixpic's previews and sixrun's screens.
// Each draws the first `rows` of the 192 screen rows (160 leaves mixed mode's four text lines
// to the text decoder) and leaves the rest of the frame as it was.
#pragma once

#include <cstdint>

#include "apple/dhgr.h"
#include "apple/lores.h"

namespace apple {

constexpr int SCREEN_WIDTH = 560;
constexpr int SCREEN_HEIGHT = 384;
constexpr int SCREEN_ROWS = 192;
constexpr size_t FRAME_BYTES = static_cast<size_t>(3) * SCREEN_WIDTH * SCREEN_HEIGHT;

// The colours a monitor or an emulator shows for double hi-res: the measured NTSC set of the
// lo-res modes (loresPalette120), since a double hi-res pixel and the lo-res block of the same
// colour number are one signal. The PC-like dhgrPalette of apple/dhgr.h is the other choice.
struct Palette16 {
  uint8_t rgb[16][3];
};

constexpr Palette16 ntscDhgrPalette() {
  Palette16 p{};
  for (int i = 0; i < 16; ++i) {
    p.rgb[i][0] = loresPalette120[i].r;
    p.rgb[i][1] = loresPalette120[i].g;
    p.rgb[i][2] = loresPalette120[i].b;
  }
  return p;
}

inline constexpr Palette16 dhgrNtscPalette = ntscDhgrPalette();

// Lo-res blocks (14 x 8) from the odd columns when `single`, else double lo-res blocks (7 x 8)
// from all 80, in the loresPalette120 colours.
void renderLores(const LoresImage& image, bool single, int rows, uint8_t* frame);

// Double hi-res: 140 colour pixels of 4 x 2 in `palette` (16 R G B, in colour order), or when
// `mono` 560 dots, white on black.
void renderDhgr(const DhgrImage& image, bool mono, int rows, uint8_t* frame,
                const uint8_t (*palette)[3] = dhgrNtscPalette.rgb);

// Single hi-res from an 8192-byte page as the NTSC model of apple/hires_colour.h sees it.
void renderHires(const uint8_t* page, int rows, uint8_t* frame);

}  // namespace apple
