/*
 * Turns a PC picture into Apple II double hi-res files: a reader fills the canvas with colour
 * numbers, the user places a clip box on the VGA preview, and the clipped pixels are saved through
 * the colour toggles. The box has two forms, DhgrClip with a scale and inclusive corners, and the
 * clip engine's corner with width and height; boxOf and clipOf convert between them. runPc2dhgr
 * keeps the order: names are checked, the picture is read, the preview runs, then the image is
 * built and written. The toggles left by the preview are the ones the image is built with.
 */
#include "pc2dhgr/pc2dhgr.h"

#include <cstdio>
#include <memory>

#include "pc2dhgr/readers.h"
#include "pcimage/canvas.h"
#include "pcimage/canvas_readers.h"
#include "pcimage/picture_cli.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "vga/clipbox.h"
#include "vga/vga.h"

namespace pc2dhgr {

// clang-format off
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
// clang-format on

const pcimage::PictureProgram pc2dhgrProgram = {
    {"pc2dhgr",
     "PC pictures (CGA PCX, BSAVE screens, 16-colour and 24-bit BMPs) clipped on the VGA "
     "preview to Apple II double hi-res files",
     "Command line Usage is \"PC2DHGR MyCGA.PCX\"\n"
     "                      \"PC2DHGR MyBSAVE.BAS\"\n"
     "                      \"PC2DHGR My16Color.BMP\"\n"
     "                      \"PC2DHGR My24Bit.BMP\"\n"
     "                      \"PC2DHGR MyCGA.PCX OutfileBaseName\"\n"
     "                      \"PC2DHGR MyBSAVE.BAS OutfileBaseName\"\n"
     "                      \"PC2DHGR My16Color.BMP OutfileBaseName\"\n"
     "                      \"PC2DHGR My24Bit.BMP OutfileBaseName\"\n"},
    "PC2DHGR Version 3.0\n"
    "PC pictures to Apple II double hi-res - (c) the sixkit developers\n",
};

namespace {

// The box at scale 2 covers 280 x 192 screen pixels, at scale 1 140 x 96.
vga::ClipBox boxOf(const DhgrClip& c) {
  // Only the scale and the top-left corner count; x2 and y2 are ignored, so switchScale can pass
  // zeros for them.
  return vga::ClipBox{c.x1, c.y1, apple::DHGR_COLOUR_WIDTH * c.scale,
                      apple::DHGR_ROWS / 2 * c.scale};
}

// The corners are inclusive, hence the - 1: a 280 x 192 box at 20, 4 ends at 299, 195, the
// defaults of DhgrClip.
DhgrClip clipOf(const vga::ClipBox& box, int scale) {
  return DhgrClip{scale, box.x1, box.y1, box.x1 + box.width - 1, box.y1 + box.height - 1};
}

// "X": the other scale, the box keeping its top-left corner (the clip engine then keeps it on
// the screen).
bool switchScale(void* context, int key, vga::ClipBox& box) {
  // The test is for the capital letter only, so moveDhgrClip passes the key through upperKey
  // first. On false, neither the scale nor the box has been touched.
  if (key != 'X') return false;
  // The context is the caller's own scale, so the switch outlasts this call; it has to point to an
  // int holding 1 or 2.
  int& scale = *static_cast<int*>(context);
  // 3 - scale swaps 1 and 2 and works for no other pair.
  scale = 3 - scale;
  box = boxOf(DhgrClip{scale, box.x1, box.y1, 0, 0});
  return true;
}

// The order matters: both BMP readers open the same .BMP name, the first taking 4 bits per pixel
// and the second 24. The first rewrites the colour map only once it is sure to take the file, so
// after its refusal the second still finds the map as it was.
constexpr pcimage::CanvasReader dhgrReaders[] = {pcimage::readCgaPcxCanvas,
                                                 pcimage::readBsaveCanvas, readScreenPaletteBmp,
                                                 readScreenTrueColourBmp};

}  // namespace

DhgrClip moveDhgrClip(DhgrClip c, int key, int scan) {
  const vga::ClipRules rules;
  vga::ClipBox box = boxOf(c);
  // Key 0 marks an extended key, whose meaning is in the scan code; other keys can only switch the
  // scale.
  if (key == 0) {
    box = vga::moveClipBox(box, scan, rules);
  } else if (switchScale(&c.scale, vga::upperKey(key), box)) {
    // Going from scale 1 to 2 doubles the box about its top-left corner: at 100, 50 it would reach
    // 379, 241, past the 320 x 200 screen, so it has to be pushed back.
    box = vga::keepClipBoxInside(box, rules);
  }
  // switchScale has already changed c.scale through the pointer, so the corners returned belong to
  // the new scale.
  return clipOf(box, c.scale);
}

DhgrOutcome runDhgrClipBox(const pcimage::Canvas& canvas, vga::PreviewColours& colours,
                           DhgrClip& clip) {
  vga::ClipScreen screen(canvas.pixels());
  screen.helpLines = dhgrHelpLines;
  screen.colours = &colours;
  screen.hideBoxUnderHelp = true;
  screen.programKey = switchScale;
  int scale = clip.scale;
  // The engine hands this pointer to switchScale at a key press, so the local scale must live
  // until runClipKeys returns. It then holds the last scale chosen.
  screen.context = &scale;
  vga::ClipBox box = boxOf(clip);
  vga::ClipOutcome outcome = vga::runClipKeys(screen, box);
  clip = clipOf(box, scale);
  // Any result but save counts as quit, including an engine that gave up because mode 13h was not
  // set.
  return outcome == vga::ClipOutcome::save ? DhgrOutcome::save : DhgrOutcome::quit;
}

void buildDhgrImage(const pcimage::Canvas& canvas, const DhgrClip& clip,
                    std::span<const uint8_t, 16> toggle, apple::DhgrImage& image) {
  apple::clearDhgrImage(image);
  uint8_t row[apple::DHGR_COLOUR_WIDTH];
  for (int i = 0; i < apple::DHGR_ROWS; ++i) {
    // At scale 1 the integer division uses each canvas row twice: output rows 0 and 1 come from
    // y1, rows 190 and 191 from y1 + 95. At scale 2 row 191 comes from y1 + 191, so both scales
    // end exactly on y2.
    int y = clip.scale == 1 ? clip.y1 + i / 2 : clip.y1 + i;
    const uint8_t* line = canvas.row(y).data() + clip.x1;
    for (int j = 0; j < apple::DHGR_COLOUR_WIDTH; ++j) {
      // At scale 2 the last output column, 139, reads x1 + 278; the odd columns of the box are
      // skipped, not blended.
      uint8_t v = line[clip.scale == 1 ? j : 2 * j];
      // toggle has just 16 entries, so a larger canvas value must not index it and becomes colour
      // 0.
      row[j] = v < 16 ? toggle[v] : 0;
    }
    apple::setDhgrColourRow(image, i, row);
  }
}

int runPc2dhgr(const std::vector<std::string>& args) {
  std::string inputName, outputBase;
  if (args.empty()) {
    pcimage::printBanner(pc2dhgrProgram);
    pcimage::printUsage(pc2dhgrProgram);
    inputName = pcimage::promptLine("Enter Input FileName (Blank to Exit): ");
    if (inputName.empty()) return 1;
    outputBase = pcimage::promptLine("Enter Output FileBaseName (Blank for None) : ");
  } else {
    inputName = args[0];
    if (args.size() > 1) outputBase = args[1];
  }

  const std::unique_ptr<pcimage::Canvas> canvas = pcimage::makeCanvas();
  if (!canvas) {
    pcimage::printBanner(pc2dhgrProgram);
    std::fputs("Out of Memory...\n", stdout);
    return 1;
  }
  platform::noteTypedName(inputName);
  std::string baseName = platform::cutBaseName(inputName);
  if (outputBase.empty()) outputBase = baseName;

  // A name as typed that does not fit the name buffer is refused like a missing file.
  // The run's working colour map, which a 16-colour BMP rewrites from its palette.
  apple::PcColourMap pcToApple = defaultPcToApple;
  // Output names are checked together with the input, so a run that could not save under them ends
  // before anything is read or shown.
  if (pcimage::refuseLongNames(inputName, pcimage::dhgrFileNames(outputBase), &pc2dhgrProgram)) {
    return 1;
  }
  pcimage::PictureRead read = pcimage::readCanvasWith(dhgrReaders, baseName, *canvas, pcToApple);
  // A damaged picture also counts as not taken, so this test has to come first; otherwise a file
  // cut short would be reported as unsupported.
  if (read.damaged()) {
    pcimage::printBanner(pc2dhgrProgram);
    return pcimage::printDamaged(read);
  }
  if (!read.taken()) {
    pcimage::printBanner(pc2dhgrProgram);
    pcimage::printUnsupported(inputName);
    pcimage::explainRefusal(read, "only uncompressed 16-colour and 24-bit BMPs are read");
    return 1;
  }
  // Asked before the preview, so that the user does not place a box for files that will be
  // refused.
  if (pcimage::refuseOutputsOverInputs(pcimage::dhgrFileNames(outputBase))) {
    return 1;
  }

  // The double hi-res colours as the colour toggles cycle through them.
  apple::Rgb dhgrColours[16];
  for (int i = 0; i < 16; ++i)
    dhgrColours[i] =
        apple::Rgb{apple::dhgrPalette[i][0], apple::dhgrPalette[i][1], apple::dhgrPalette[i][2]};
  // Shared by the two halves of the run: the preview changes the toggles in here, and
  // buildDhgrImage then applies them to the canvas pixels.
  vga::PreviewColours colours;
  vga::resetColourToggles(colours, dhgrColours);
  DhgrClip clip;
  DhgrOutcome outcome = runDhgrClipBox(*canvas, colours, clip);
  // The preview may have failed to get its VGA mode, so the mode is asked for here and text mode
  // is set below only if there is something to undo.
  bool graphics = platform::biosGetVideoMode() == platform::VIDEO_MODE_VGA;
  int saved = -1;
  if (outcome == DhgrOutcome::save) {
    apple::DhgrImage dhgrImage;  // buildDhgrImage clears it first
    buildDhgrImage(*canvas, clip, colours.toggle, dhgrImage);
    saved = apple::writeDhgrFiles(dhgrImage, outputBase);
  }
  // Comes before the messages, so that they are printed on the text screen.
  if (graphics) vga::setVideoMode(platform::VIDEO_MODE_TEXT);
  // Quitting without saving is a normal end and keeps this 0; only a save can change it.
  int status = 0;
  if (outcome != DhgrOutcome::save)
    std::fputs("Exiting without saving...\n", stdout);
  else
    status = pcimage::reportSave(saved, pcimage::dhgrFileList(outputBase), "!");
  platform::printFarewell();
  return status;
}

}  // namespace pc2dhgr
