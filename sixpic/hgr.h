// The search that picks each hi-res byte's dots and palette bit, for the colours the NTSC model
// of apple/hires_colour.h shows.
#pragma once

#include <cstdint>

#include "apple/hires.h"
#include "apple/hires_colour.h"
#include "sixpic/dither.h"
#include "sixpic/picture.h"

namespace sixpic {

using apple::hgrDotColour;
using apple::hgrPalette;
using apple::renderHgrRow;

// Picks the 40 bytes of every row of a 560 x 192 picture (one linear colour per half-dot) into an
// 8192-byte page laid out as hi-res page 1 (the 8 bytes at the end of each 128-byte block
// zero). Byte by byte, left to right, every one of the 256 values is tried: the dots it shows
// (with the bytes before it as chosen and the next one blank) against the wanted colours in
// OKLab after a small blur along the row, each dot wanting the half-dots the palette bit puts it
// on, with the error handed on along the row; under error diffusion also the row above, whose
// look (blurred both ways) this row settles; the black half-dot between a byte without the
// palette bit and one with it counts too. The few best values are tried again with the best
// next byte after each, since a byte's last dots change colour with the next byte's first. A
// dot's colour is final once the byte after it is chosen; its error then goes on along the row
// and to the rows below as the dither says. Rows run on as many threads as the process may use,
// each a few bytes behind the one above; the result is the same whatever their number.
using HgrProgress = void (*)(void* context, double done);
struct HgrRun {
  int threads = 0;  // 0: as many as the process may use
  // When given, hears the share of rows done after each row of the calling thread's.
  HgrProgress progress = nullptr;
  void* progressContext = nullptr;
};
void convertHgr(const LinearPicture& picture, Dither dither, uint8_t* page, const HgrRun& run = {});

}  // namespace sixpic
