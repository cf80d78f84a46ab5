#include "sixpic/convert.h"

#include "sixpic/hgr.h"

namespace sixpic {

LinearPicture scaleForMode(const RgbPicture& picture, Mode mode, FitMode fit) {
  const ModeInfo& info = infoOf(mode);
  return resamplePicture(
      picture, info.gridWidth, info.gridHeight,
      placePicture(picture.width, picture.height, info.gridWidth, info.gridHeight, fit));
}

namespace {

bool gridBegin(void* context, int width, int height, int orientation, std::string&) {
  auto* s = static_cast<GridSink*>(context);
  s->orientation = orientation;
  s->storedWidth = width;
  s->storedHeight = height;
  const bool turned = orientation >= 5 && orientation <= 8;
  const int w = turned ? height : width, h = turned ? width : height;
  const ModeInfo& info = infoOf(s->mode);
  startResample(s->resampler, w, h, info.gridWidth, info.gridHeight,
                placePicture(w, h, info.gridWidth, info.gridHeight, s->fit));
  return true;
}

// Stored row y as the orientation shows it: a row of the picture, mirrored or not, or a column.
void gridRow(void* context, int y, const uint8_t* rgb) {
  auto* s = static_cast<GridSink*>(context);
  GridResampler& r = s->resampler;
  const int last = s->storedHeight - 1;
  switch (s->orientation) {
    case 2: addSourceRow(r, y, rgb, -1); break;
    case 3: addSourceRow(r, last - y, rgb, -1); break;
    case 4: addSourceRow(r, last - y, rgb, 1); break;
    case 5: addSourceColumn(r, y, rgb, 1); break;
    case 6: addSourceColumn(r, last - y, rgb, 1); break;
    case 7: addSourceColumn(r, last - y, rgb, -1); break;
    case 8: addSourceColumn(r, y, rgb, -1); break;
    default: addSourceRow(r, y, rgb, 1); break;
  }
}

MatchPalette loresMatchPalette() {
  uint8_t rgb[16][3];
  for (int i = 0; i < 16; ++i) {
    rgb[i][0] = apple::loresPalette120[i].r;
    rgb[i][1] = apple::loresPalette120[i].g;
    rgb[i][2] = apple::loresPalette120[i].b;
  }
  return makeMatchPalette(rgb, 16);
}

// Black must stay first and white second: the index of the match is passed on as the dot itself.
constexpr uint8_t monoPalette[2][3] = {{0, 0, 0}, {255, 255, 255}};

}  // namespace

AppleScreen screenFromGrid(const LinearPicture& grid, Mode mode, Dither dither, DhgrColours colours,
                           const HgrRun& hgr) {
  AppleScreen screen;
  screen.mode = mode;
  screen.colours = colours;
  switch (mode) {
    case Mode::Lgr:
    case Mode::Dlgr: {
      // Ordered dither moves each pixel by up to a quarter of full scale: about one step
      // between neighbouring colours of the 16.
      std::vector<uint8_t> colours = ditherPicture(grid, loresMatchPalette(), dither, 0.25f);
      for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x) {
          const int c = colours[static_cast<size_t>(y) * grid.width + x];
          if (mode == Mode::Lgr) {
            // Single lo-res shows the odd columns; the even ones get the same colour so that
            // double lo-res files of the picture would look alike.
            apple::setLoresPixel(screen.lores, 2 * x, y, c);
            apple::setLoresPixel(screen.lores, 2 * x + 1, y, c);
          } else {
            apple::setLoresPixel(screen.lores, x, y, c);
          }
        }
      break;
    }
    case Mode::Dhgr: {
      std::vector<uint8_t> chosen =
          ditherPicture(grid, makeMatchPalette(dhgrColourTable(colours), 16), dither, 0.25f);
      apple::clearDhgrImage(screen.dhgr);
      for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
          apple::plotDhgrPixel(screen.dhgr, x, y, chosen[static_cast<size_t>(y) * grid.width + x]);
      break;
    }
    case Mode::DhgrMono: {
      // Dots from the relative luminance in linear light, so that a colour lights the share of
      // dots its luminance Y says (pure red about 21%), not the share its lightness would.
      LinearPicture grey = grid;
      for (size_t i = 0; i + 2 < grey.pixels.size(); i += 3) {
        const float y =
            0.2126f * grid.pixels[i] + 0.7152f * grid.pixels[i + 1] + 0.0722f * grid.pixels[i + 2];
        grey.pixels[i] = grey.pixels[i + 1] = grey.pixels[i + 2] = y;
      }
      std::vector<uint8_t> dots =
          ditherPicture(grey, makeMatchPalette(monoPalette, 2), dither, 1.0f);
      apple::clearDhgrImage(screen.dhgr);
      for (int y = 0; y < grid.height; ++y)
        apple::packDhgrRow(screen.dhgr, dots.data() + static_cast<size_t>(y) * grid.width, y);
      break;
    }
    case Mode::Hgr: convertHgr(grid, dither, screen.hires, hgr); break;
  }
  return screen;
}

RowSink gridSink(GridSink& s) { return RowSink{gridBegin, gridRow, &s}; }

AppleScreen convertPicture(const RgbPicture& picture, Mode mode, FitMode fit, Dither dither) {
  return screenFromGrid(scaleForMode(picture, mode, fit), mode, dither);
}

}  // namespace sixpic
