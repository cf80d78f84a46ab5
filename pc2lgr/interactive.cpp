#include "pc2lgr/interactive.h"

// Canvas readers, tried in this order. The CGA PCX, BSAVE screen and 16-colour BMP readers are
// not written yet; until they are, this slot takes no file, so every input goes on to the 24-bit
// reader and clipCanvas is never reached.
using CanvasReader = int (*)(const std::string& baseName, uint8_t* canvas);

static int noCanvasReaderYet(const std::string&, uint8_t*) { return -1; }

constexpr CanvasReader canvasReaders[] = {
    noCanvasReaderYet,  // replace with: readCgaPcx, the BSAVE screen reader, the 16-colour reader
};

int readCanvasPicture(const std::string& baseName, uint8_t* canvas) {
  for (CanvasReader reader : canvasReaders)
    if (reader(baseName, canvas) == 0) return 0;
  return -1;
}

// Not written yet: needs the VGA layer and the clip box. Behaves as a VGA mode that cannot be
// set, which ends the interactive path without saving.
int clipCanvas(const uint8_t*, CanvasClip&) { return 0; }

int clippedCanvasPixel(const void* context, int x, int y) {
  const CanvasClip& clip = *static_cast<const CanvasClip*>(context);
  return clip.toggle[clip.canvas[(clip.top + y) * CANVAS_WIDTH + clip.left + x]];
}
