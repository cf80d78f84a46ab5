// A decoded picture to an Apple II screen: placed and resampled onto the mode's grid, then its
// colours chosen from the mode's palette.
#pragma once

#include "sixpic/decode.h"
#include "sixpic/dither.h"
#include "sixpic/hgr.h"
#include "sixpic/picture.h"
#include "sixpic/resample.h"
#include "sixpic/screen.h"

namespace sixpic {

// The picture on the mode's grid in linear light, letterboxed, cropped or stretched to 4:3.
LinearPicture scaleForMode(const RgbPicture& picture, Mode mode, FitMode fit);

// The screen of a picture already on the mode's grid. `hgr` sets the hi-res search's threads
// and the hook that hears how far it has come (the search is most of a hi-res run).
AppleScreen screenFromGrid(const LinearPicture& grid, Mode mode, Dither dither,
                           DhgrColours colours = DhgrColours::Ntsc, const HgrRun& hgr = {});

// A decoder's rows straight onto the mode's grid, turned as the picture's orientation says, so
// that the picture itself is never held: hand gridSink(s) to decodePictureRows, then take
// finishResample(s.resampler).
struct GridSink {
  Mode mode = Mode::Lgr;
  FitMode fit = FitMode::Letterbox;
  int orientation = 1;
  int storedWidth = 0, storedHeight = 0;
  GridResampler resampler;
};
RowSink gridSink(GridSink& s);

AppleScreen convertPicture(const RgbPicture& picture, Mode mode, FitMode fit, Dither dither);

}  // namespace sixpic
