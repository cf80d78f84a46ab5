// What an enhanced Apple IIe shows from its memory and display switches, at 560 x 384: the
// mode each combination of switches selects, and the page it reads.
//   TEXT                       text, 40 or 80 columns (80COL)
//   graphics, HIRES off        lo-res; double lo-res with 80COL and double graphics ($C05E)
//   graphics, HIRES on         hi-res; double hi-res with 80COL and double graphics
//   MIXED (graphics)           the bottom four text rows instead of the last 32 screen rows
// PAGE2 shows the second page (text 0x800, hi-res 0x4000) unless 80STORE is on, when it
// chooses the memory bank that writes to page 1 go to instead.
#pragma once

#include <cstdint>

#include "apple/dhgr.h"
#include "apple/lores.h"

namespace apple {

struct DisplaySwitches {
  bool text = true, mixed = false, page2 = false, hires = false;
  bool columns80 = false, doubleGraphics = false, altCharset = false, store80 = false;
};

enum class ShownMode : uint8_t { Text40, Text80, Lores, DoubleLores, Hires, DoubleHires };

ShownMode shownMode(const DisplaySwitches& d);

// The page shown: 1 or 2.
int shownPage(const DisplaySwitches& d);

// The 80 x 48 lo-res blocks of a text page (1 KB, the main bank's and, for double lo-res, the
// auxiliary bank's), as sixpic's lo-res image holds them.
LoresImage loresFromPages(const uint8_t* mainPage, const uint8_t* auxPage, bool doubled);

// The double hi-res image of a hi-res page (8 KB of each bank).
DhgrImage dhgrFromPages(const uint8_t* mainPage, const uint8_t* auxPage);

// Draws the screen: `main` and `aux` are the two 64 KB banks as the video reads them; `mono`
// draws double hi-res as white dots; `flashOn` is the flashing characters' phase.
void renderDisplay(const DisplaySwitches& d, const uint8_t* main, const uint8_t* aux, bool mono,
                   bool flashOn, uint8_t* frame);

}  // namespace apple
