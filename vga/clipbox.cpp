#include "vga/clipbox.h"

#include "platform/keyboard.h"
#include "vga/helpbox.h"
#include "vga/vga.h"

ClipPosition moveClipBox(ClipPosition box, int key, int scan) {
  if (key != 0) return box;
  switch (scan) {
    case SCAN_HOME: box.x1 = 0; break;
    case SCAN_LEFT: box.x1 = box.x1 - 1 < 0 ? 0 : box.x1 - 1; break;
    case SCAN_RIGHT: box.x1 = box.x1 + 4 > CLIP_MAX_X ? CLIP_MAX_X : box.x1 + 4; break;
    case SCAN_END: box.x1 = CLIP_MAX_X; break;
    case SCAN_PAGE_UP: box.y1 = 0; break;
    case SCAN_UP: box.y1 = box.y1 - 1 < 0 ? 0 : box.y1 - 1; break;
    case SCAN_DOWN: box.y1 = box.y1 + 4 > CLIP_MAX_Y ? CLIP_MAX_Y : box.y1 + 4; break;
    case SCAN_PAGE_DOWN: box.y1 = CLIP_MAX_Y; break;
    default: break;
  }
  return box;
}

static void invertBox(ClipPosition box) {
  invertRectangle(box.x1, box.y1, box.x1 + CLIP_WIDTH - 1, box.y1 + CLIP_HEIGHT - 1);
}

ClipOutcome runClipBox(const uint8_t* canvas, const char* const* helpLines, int helpCount,
                       ClipPosition& box) {
  if (setVideoMode(0x13) != 0x13) return CLIP_QUIT;
  rebuildDacPalette();
  loadDacPalette();
  showCanvas(canvas);
  showHelpBox(helpLines, helpCount);
  showCanvas(canvas);
  ClipPosition drawn;
  invertBox(drawn);
  ClipPosition current = drawn;
  for (;;) {
    int key = readKey();
    if (key == 0) {
      current = moveClipBox(current, 0, readKey());
    } else {
      key = upperKey(key);
      if (key == 'S' || key == KEY_ENTER) {
        box = current;
        return CLIP_SAVE;
      }
      if (key == KEY_ESCAPE || key == 'Q') return CLIP_QUIT;
      if (key == 'H') {
        showHelpBox(helpLines, helpCount);
        showCanvas(canvas);
        invertBox(drawn);
      } else {
        toggleColour(key);
      }
    }
    if (current.x1 != drawn.x1 || current.y1 != drawn.y1) {
      invertBox(drawn);
      drawn = current;
      invertBox(drawn);
    }
  }
}
