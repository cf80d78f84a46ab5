/*
 * Supplies pc2lgr's interactive route: it reads a picture into the canvas, lets the user place the
 * clip box, and then serves the clipped area pixel by pixel. clipCanvas must return save before
 * clippedCanvasPixel is used, because only then does CanvasClip hold a canvas, a corner and the
 * toggles. The canvas is referred to, not copied.
 */
#include "pc2lgr/interactive.h"

#include "pcimage/canvas_readers.h"
#include "pcimage/palettebmp.h"
#include "platform/video.h"
#include "vga/clipbox.h"

namespace pc2lgr {

// Canvas readers, tried in this order.
constexpr pcimage::CanvasReader canvasReaders[] = {
    pcimage::readCgaPcxCanvas, pcimage::readBsaveCanvas, pcimage::readPaletteBmp};

pcimage::PictureRead readCanvasPicture(const std::string& baseName, pcimage::Canvas& canvas,
                                       apple::PcColourMap& pcToLores) {
  return pcimage::readCanvasWith(canvasReaders, baseName, canvas, pcToLores);
}

// The help box of the lo-res preview, 15 lines of 35 characters.
// clang-format off
static const char* const helpLines[] = {
    "                                   ",
    " PC2LGR Version 3.0                ",
    "                                   ",
    " Press Any Key To Continue...      ",
    " --------------------------------- ",
    " To Position Clip Box - Arrow Keys ",
    " Page Up, Page Down, Home, and End ",
    "                                   ",
    " 'S' or [ENTER] to  Save           ",
    " 'Q' or [ESC] to Quit              ",
    " 'H' For Help                      ",
    "                                   ",
    " 0-9 Toggle Color (Numeric Keys)   ",
    " A-F Toggle Color (Alpha Keys)     ",
    "                                   ",
};
// clang-format on

vga::ClipOutcome clipCanvas(const pcimage::Canvas& canvas, vga::PreviewColours& colours,
                            CanvasClip& clip) {
  vga::resetColourToggles(colours, apple::loresPalette);
  vga::ClipBox box;
  vga::ClipOutcome outcome = vga::runClipBox(canvas.pixels(), helpLines, colours, box);
  // Text mode comes back only when the VGA mode was set.
  if (platform::biosGetVideoMode() == platform::VIDEO_MODE_VGA)
    vga::setVideoMode(platform::VIDEO_MODE_TEXT);
  // On quit the clip stays as the caller passed it, so a fresh one still has a null canvas and
  // must not be read from.
  if (outcome != vga::ClipOutcome::save) return outcome;
  // The table covers every byte value, so clippedCanvasPixel can index it with a canvas pixel
  // without a range check.
  for (int i = 0; i < 256; ++i) clip.toggle[i] = i < 16 ? colours.toggle[i] : 0;
  // Only the address is kept, so the canvas must outlive the clip.
  clip.canvas = &canvas;
  clip.left = box.x1;
  clip.top = box.y1;
  return outcome;
}

// x and y count from the corner of the box: with the box at 100, 50, pixel 3, 2 is column 103 of
// canvas row 52. Neither is checked here, so the caller must stay within the clipped area.
int clippedCanvasPixel(const void* context, int x, int y) {
  const CanvasClip& clip = *static_cast<const CanvasClip*>(context);
  return clip.toggle[clip.canvas->row(clip.top + y)[clip.left + x]];
}

}  // namespace pc2lgr
