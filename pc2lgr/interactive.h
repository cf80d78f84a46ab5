// The interactive half of pc2lgr: pictures loaded into the 320 x 200 canvas and clipped to
// 80 x 48 on the VGA screen.
#pragma once

#include <cstdint>
#include <string>

#include "pcimage/canvas.h"
#include "pcimage/picture_read.h"
#include "vga/clipbox.h"
#include "vga/vga.h"

namespace pc2lgr {

// Tries the canvas readers in order (CGA PCX "%s.PCX", BSAVE screen "%s.BAS", 16-colour BMP
// "%s.BMP") up to the first that takes the picture into the canvas or finds its file damaged.
// The 16-colour BMP reader rewrites the run's working map.
pcimage::PictureRead readCanvasPicture(const std::string& baseName, pcimage::Canvas& canvas,
                                       apple::PcColourMap& pcToLores);

// Where the user left the clip box, and the colour toggles to apply to canvas pixels.
struct CanvasClip {
  const pcimage::Canvas* canvas = nullptr;
  uint8_t toggle[256] = {};  // canvas colour -> lo-res colour; values above 15 map to 0
  int left = 0, top = 0;
};

// Shows the canvas with the help box and lets the user place the clip box, the preview's
// colours kept in `colours`. Save when the user saves (clip filled in), quit when the user quits
// or the VGA mode cannot be set. Text mode is restored when the VGA mode was set.
[[nodiscard]] vga::ClipOutcome clipCanvas(const pcimage::Canvas& canvas,
                                          vga::PreviewColours& colours, CanvasClip& clip);

// Pixel source for writeLoresFiles: toggle[canvas[(top + y) * 320 + left + x]].
int clippedCanvasPixel(const void* context, int x, int y);

}  // namespace pc2lgr
