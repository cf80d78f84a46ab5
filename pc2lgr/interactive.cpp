#include "pc2lgr/interactive.h"

#include "pcimage/bsave.h"
#include "pcimage/palettebmp.h"
#include "pcimage/pcx.h"
#include "platform/video.h"
#include "vga/clipbox.h"
#include "vga/vga.h"

// Canvas readers, tried in this order.
using CanvasReader = int (*)(const std::string& baseName, uint8_t* canvas);

constexpr CanvasReader canvasReaders[] = {readCgaPcx, readBsaveScreen, readPaletteBmp};

int readCanvasPicture(const std::string& baseName, uint8_t* canvas) {
  for (CanvasReader reader : canvasReaders)
    if (reader(baseName, canvas) == 0) return 0;
  return -1;
}

// The help box of the lo-res preview, 15 lines of 35 characters.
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

// Canvas colour -> saved colour; canvas values are 0..15, the rest map to 0.
static uint8_t savedColour[256];

int clipCanvas(const uint8_t* canvas, CanvasClip& clip) {
  resetColourToggles(loresPalette);
  ClipPosition box;
  ClipOutcome outcome =
      runClipBox(canvas, helpLines, static_cast<int>(sizeof helpLines / sizeof helpLines[0]), box);
  // Text mode comes back only when the VGA mode was set.
  if (biosGetVideoMode() == 0x13) setVideoMode(3);
  if (outcome != CLIP_SAVE) return 0;
  for (int i = 0; i < 256; ++i) savedColour[i] = i < 16 ? colourToggle[i] : 0;
  clip.canvas = canvas;
  clip.toggle = savedColour;
  clip.left = box.x1;
  clip.top = box.y1;
  return 1;
}

int clippedCanvasPixel(const void* context, int x, int y) {
  const CanvasClip& clip = *static_cast<const CanvasClip*>(context);
  return clip.toggle[clip.canvas[(clip.top + y) * CANVAS_WIDTH + clip.left + x]];
}
