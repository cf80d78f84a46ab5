#include "pc2dhgr/pc2dhgr.h"

#include <cstdio>

#include "pc2dhgr/readers.h"
#include "pcimage/bsave.h"
#include "pcimage/canvas.h"
#include "pcimage/pcx.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "vga/helpbox.h"
#include "vga/vga.h"

const char* const dhgrHelpLines[20] = {
    "                                   ",
    " PC2DHGR Version 3.0               ",
    " PC pictures to Apple II double    ",
    " hi-res, 140 x 192 in 16 colours,  ",
    " clipped from a 320 x 200 canvas.  ",
    " Part of the sixkit toolkit.       ",
    "                                   ",
    " Press Any Key To Continue...      ",
    " --------------------------------- ",
    " To Position Clip Box - Arrow Keys ",
    " Page Up, Page Down, Home, and End ",
    "                                   ",
    " 'X' to toggle Scaling             ",
    " 'S' or [ENTER] to  Save           ",
    " 'Q' or [ESC] to Quit              ",
    " 'H' For Help                      ",
    "                                   ",
    " 0-9 Toggle Color (Numeric Keys)   ",
    " A-F Toggle Color (Alpha Keys)     ",
    "                                   ",
};

namespace {

constexpr int SCREEN_RIGHT = 319, SCREEN_BOTTOM = 199;

// After a move left or up: back inside at the left or top edge.
void clampLeftUp(DhgrClip& c) {
  if (c.x1 < 0) {
    c.x1 = 0;
    c.x2 = 140 * c.scale - 1;
  }
  if (c.y1 < 0) {
    c.y1 = 0;
    c.y2 = 96 * c.scale - 1;
  }
}

// After a move right or down (or a change of scale): back inside at the right or bottom edge.
void clampRightDown(DhgrClip& c) {
  if (c.x2 > SCREEN_RIGHT) {
    c.x2 = SCREEN_RIGHT;
    c.x1 = SCREEN_RIGHT + 1 - 140 * c.scale;
  }
  if (c.y2 > SCREEN_BOTTOM) {
    c.y2 = SCREEN_BOTTOM;
    c.y1 = SCREEN_BOTTOM + 1 - 96 * c.scale;
  }
}

void invertClip(const DhgrClip& c) { invertRectangle(c.x1, c.y1, c.x2, c.y2); }

void printBanner() {
  std::fputs("PC2DHGR Version 3.0\n", stdout);
  std::fputs("PC pictures to Apple II double hi-res - (c) the sixkit developers\n", stdout);
}

void printUsage() {
  std::fputs(
      "Command line Usage is \"PC2DHGR MyCGA.PCX\"\n"
      "                      \"PC2DHGR MyBSAVE.BAS\"\n"
      "                      \"PC2DHGR My16Color.BMP\"\n"
      "                      \"PC2DHGR My24Bit.BMP\"\n"
      "                      \"PC2DHGR MyCGA.PCX OutfileBaseName\"\n"
      "                      \"PC2DHGR MyBSAVE.BAS OutfileBaseName\"\n"
      "                      \"PC2DHGR My16Color.BMP OutfileBaseName\"\n"
      "                      \"PC2DHGR My24Bit.BMP OutfileBaseName\"\n",
      stdout);
}

using CanvasReader = int (*)(const std::string& baseName, uint8_t* canvas);
constexpr CanvasReader dhgrReaders[] = {readCgaPcx, readBsaveScreen, readScreenPaletteBmp,
                                        readScreenTrueColourBmp};

// The double hi-res colours as the colour toggles cycle through them.
Rgb dhgrColours[16];

DhgrImage dhgrImage;

}  // namespace

DhgrClip moveDhgrClip(DhgrClip c, int key, int scan) {
  if (key != 0) {
    if (key != 'X' && key != 'x') return c;
    c.scale = 3 - c.scale;
    c.x2 = c.x1 + 140 * c.scale - 1;
    c.y2 = c.y1 + 96 * c.scale - 1;
    clampRightDown(c);
    return c;
  }
  switch (scan) {
    case SCAN_HOME: c.x1 = 0; [[fallthrough]];
    case SCAN_LEFT: c.x1 -= 1; c.x2 -= 1; clampLeftUp(c); break;
    case SCAN_END: c.x2 = SCREEN_RIGHT; [[fallthrough]];
    case SCAN_RIGHT: c.x1 += 4; c.x2 += 4; clampRightDown(c); break;
    case SCAN_PAGE_UP: c.y1 = 0; [[fallthrough]];
    case SCAN_UP: c.y1 -= 1; c.y2 -= 1; clampLeftUp(c); break;
    case SCAN_PAGE_DOWN: c.y2 = SCREEN_BOTTOM; [[fallthrough]];
    case SCAN_DOWN: c.y1 += 4; c.y2 += 4; clampRightDown(c); break;
    default: break;
  }
  return c;
}

DhgrOutcome runDhgrClipBox(const uint8_t* canvas, DhgrClip& clip) {
  if (setVideoMode(0x13) != 0x13) return DHGR_QUIT;
  rebuildDacPalette();
  loadDacPalette();
  showCanvas(canvas);
  showHelpBox(dhgrHelpLines, 20);
  showCanvas(canvas);
  DhgrClip drawn = clip;
  invertClip(drawn);
  for (;;) {
    int key = readKey();
    int scan = key == 0 ? readKey() : 0;
    key = upperKey(key);
    if (key == 'S' || key == KEY_ENTER) return DHGR_SAVE;
    if (key == 'Q' || key == KEY_ESCAPE) return DHGR_QUIT;
    if (key == 'H') {
      invertClip(drawn);
      showHelpBox(dhgrHelpLines, 20);
      showCanvas(canvas);
      invertClip(drawn);
    } else if (key == 'X') {
      invertClip(drawn);
      clip = moveDhgrClip(clip, key, 0);
      drawn = clip;
      invertClip(drawn);
    } else if (key == 0) {
      clip = moveDhgrClip(clip, 0, scan);
    } else {
      toggleColour(key);
    }
    if (clip.x1 != drawn.x1 || clip.y1 != drawn.y1) {
      invertClip(drawn);
      drawn = clip;
      invertClip(drawn);
    }
  }
}

void buildDhgrImage(const uint8_t* canvas, const DhgrClip& clip, DhgrImage& image) {
  clearDhgrImage(image);
  for (int i = 0; i < DHGR_ROWS; ++i) {
    for (int j = 0; j < DHGR_COLOUR_WIDTH; ++j) {
      int x = clip.scale == 1 ? clip.x1 + j : clip.x1 + 2 * j;
      int y = clip.scale == 1 ? clip.y1 + i / 2 : clip.y1 + i;
      uint8_t v = canvas[y * CANVAS_WIDTH + x];
      plotDhgrPixel(image, j, i, v < 16 ? colourToggle[v] : 0);
    }
  }
}

int runPc2dhgr(const std::vector<std::string>& args) {
  std::string inputName, outputBase;
  if (args.empty()) {
    printBanner();
    printUsage();
    std::fputs("Enter Input FileName (Blank to Exit): ", stdout);
    inputName = readLine();
    if (inputName.empty()) return 1;
    std::fputs("Enter Output FileBaseName (Blank for None) : ", stdout);
    outputBase = readLine();
  } else {
    inputName = args[0];
    if (args.size() > 1) outputBase = args[1];
  }

  uint8_t* canvas = allocateCanvas();
  if (!canvas) {
    printBanner();
    std::fputs("Out of Memory...\n", stdout);
    return 1;
  }
  noteTypedName(inputName);
  std::string baseName = cutBaseName(inputName);
  if (outputBase.empty()) outputBase = baseName;

  // A name as typed that does not fit the 128-byte buffer is refused like a missing file.
  bool loaded = false;
  pcToApple = defaultPcToApple;
  if (inputName.size() < 128) {
    for (CanvasReader reader : dhgrReaders) {
      if (reader(baseName, canvas) == 0) {
        loaded = true;
        break;
      }
    }
  }
  if (!loaded) {
    printBanner();
    std::printf("%s is an Unsupported Format or cannot be opened.\n", inputName.c_str());
    freeCanvas(canvas);
    return 1;
  }

  for (int i = 0; i < 16; ++i) dhgrColours[i] = Rgb{dhgrPalette[i][0], dhgrPalette[i][1],
                                                    dhgrPalette[i][2]};
  resetColourToggles(dhgrColours);
  DhgrClip clip;
  DhgrOutcome outcome = runDhgrClipBox(canvas, clip);
  bool graphics = biosGetVideoMode() == 0x13;
  int saved = -1;
  if (outcome == DHGR_SAVE) {
    buildDhgrImage(canvas, clip, dhgrImage);
    // The output names are held in 128-byte buffers: a base too long for "%s.2FC" cannot be
    // created, and nothing is written under a name longer than that.
    if (!canvasFileName(outputBase, ".2FC").empty()) saved = writeDhgrFiles(dhgrImage, outputBase);
  }
  if (graphics) setVideoMode(3);
  if (outcome != DHGR_SAVE)
    std::fputs("Exiting without saving...\n", stdout);
  else if (saved != 0)
    std::printf("Error saving %s.AUX & .BIN and %s.2FC!\n", outputBase.c_str(),
                outputBase.c_str());
  else
    std::printf("%s.AUX & .BIN and %s.2FC Saved!\n", outputBase.c_str(), outputBase.c_str());
  freeCanvas(canvas);
  printFarewell();
  return 0;
}
