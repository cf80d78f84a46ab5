/*
 * Moves a rectangle outline over a picture by key presses until save or quit. The outline is drawn
 * by inverting pixels, so drawing it again at the same place restores the picture. That works only
 * while the last drawn place is remembered and the pixels beneath it have not been repainted.
 */
#include "vga/clipbox.h"

#include "platform/keyboard.h"
#include "vga/helpbox.h"

namespace vga {

// The left and top checks come last, so a box larger than the limits ends at 0 and sticks out at
// the far side. With right = 100, x1 = 70 and width = 50 give x1 = 50, while width = 120 gives -20
// and then 0.
ClipBox keepClipBoxInside(ClipBox box, const ClipRules& rules) {
  if (box.x1 + box.width > rules.right) box.x1 = rules.right - box.width;
  if (box.y1 + box.height > rules.bottom) box.y1 = rules.bottom - box.height;
  if (box.x1 < 0) box.x1 = 0;
  if (box.y1 < 0) box.y1 = 0;
  return box;
}

ClipBox moveClipBox(ClipBox box, int scan, const ClipRules& rules) {
  switch (scan) {
    case platform::SCAN_HOME: box.x1 = 0; break;
    case platform::SCAN_LEFT: box.x1 -= rules.backStep; break;
    case platform::SCAN_RIGHT: box.x1 += rules.forwardStep; break;
    case platform::SCAN_END: box.x1 = rules.right - box.width; break;
    case platform::SCAN_PAGE_UP: box.y1 = 0; break;
    case platform::SCAN_UP: box.y1 -= rules.backStep; break;
    case platform::SCAN_DOWN: box.y1 += rules.forwardStep; break;
    case platform::SCAN_PAGE_DOWN: box.y1 = rules.bottom - box.height; break;
    default: break;
  }
  return keepClipBoxInside(box, rules);
}

static void invertBox(const ClipBox& box) {
  invertRectangle(box.x1, box.y1, box.x1 + box.width - 1, box.y1 + box.height - 1);
}

static bool sameBox(const ClipBox& a, const ClipBox& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.width == b.width && a.height == b.height;
}

// Keys in a row that do nothing, from input that is not typed (a file, a pipe, /dev/zero), after
// which the clip box is left as with Esc: such input may never end. A person may press keys
// that do nothing for as long as they like. (4096 is far more than any scripted clip needs.)
constexpr int UNUSABLE_KEY_LIMIT = 4096;

ClipOutcome runClipKeys(const ClipScreen& screen, ClipBox& box) {
  if (setVideoMode(platform::VIDEO_MODE_VGA) != platform::VIDEO_MODE_VGA) return ClipOutcome::quit;
  rebuildDacPalette(*screen.colours);
  loadDacPalette(*screen.colours);
  showCanvas(screen.canvas);
  showHelpBox(screen.helpLines);
  showCanvas(screen.canvas);
  // The place now inverted on the screen; box can differ from it until the comparison at the
  // loop's end.
  ClipBox drawn = box;
  invertBox(drawn);
  const bool typed = platform::keysAreTyped();
  for (int unusable = 0; typed || unusable < UNUSABLE_KEY_LIMIT; ++unusable) {
    int key = platform::readKey();
    if (key == 0) {
      box = moveClipBox(box, platform::readKey(), screen.rules);
    } else {
      key = upperKey(key);
      if (key == 'S' || key == platform::KEY_ENTER) return ClipOutcome::save;
      if (key == platform::KEY_ESCAPE || key == 'Q') return ClipOutcome::quit;
      if (key == 'H') {
        if (screen.hideBoxUnderHelp) invertBox(drawn);
        showHelpBox(screen.helpLines);
        // Repainting wipes the outline along with the help, so a single inversion shows the box
        // again.
        showCanvas(screen.canvas);
        invertBox(drawn);
        // -1 because the loop's increment follows, which restarts the count at 0.
        unusable = -1;
      } else if (screen.programKey && screen.programKey(screen.context, key, box)) {
        box = keepClipBoxInside(box, screen.rules);
        unusable = -1;
      } else if (toggleColour(*screen.colours, key)) {
        unusable = -1;
      }
    }
    // A move stopped by an edge, such as Left at x1 = 0, leaves both equal and so counts as
    // unusable.
    if (!sameBox(box, drawn)) {
      unusable = -1;
      invertBox(drawn);
      drawn = box;
      invertBox(drawn);
    }
  }
  return ClipOutcome::quit;
}

ClipOutcome runClipBox(ScreenPicture canvas, HelpLines helpLines, PreviewColours& colours,
                       ClipBox& box) {
  ClipScreen screen(canvas);
  screen.helpLines = helpLines;
  screen.colours = &colours;
  // Starts from the default place and size, not from the caller's box, which stays untouched on
  // quit.
  ClipBox current;
  ClipOutcome outcome = runClipKeys(screen, current);
  if (outcome == ClipOutcome::save) box = current;
  return outcome;
}

}  // namespace vga
