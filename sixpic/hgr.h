// Single hi-res as an NTSC colour screen shows it, and the search that picks each byte's dots
// and palette bit.
//
// A row is 40 bytes of 7 dots (bit 0 leftmost) and a palette bit (bit 7). What dot x shows:
//   lit, with a lit neighbour             white
//   lit, alone                            its column's colour: even x violet (palette bit 0)
//                                         or blue (1), odd x green (0) or orange (1)
//   unlit, between two lone lit dots of   that colour
//   the same palette bit
//   otherwise                             black
// The palette bit also moves the byte's dots half a dot to the right, which the 560-wide
// rendering shows: dot x covers half-dots 2x and 2x + 1, or 2x + 1 and 2x + 2.
#pragma once

#include <cstdint>

#include "apple/hires.h"
#include "sixpic/dither.h"
#include "sixpic/picture.h"

enum HgrColour { HGR_BLACK, HGR_WHITE, HGR_VIOLET, HGR_GREEN, HGR_BLUE, HGR_ORANGE };

// R, G, B of the six colours, in HgrColour order.
inline constexpr uint8_t hgrPalette[6][3] = {
    {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0xFF, 0x44, 0xFD},
    {0x14, 0xF5, 0x3C}, {0x14, 0xCF, 0xFD}, {0xFF, 0x6A, 0x3C},
};

// The colour dot x (0..279) of a 40-byte row shows.
int hgrDotColour(const uint8_t* row, int x);

// The 560 half-dot colours of a row (HgrColour values); half-dots no dot covers are black.
void renderHgrRow(const uint8_t* row, uint8_t* halfDots);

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
