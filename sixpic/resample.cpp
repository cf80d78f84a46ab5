/*
 * Maps a source picture onto a grid in two steps: placePicture settles which source rectangle
 * lands on which cells, and resamplePicture averages source samples into them. The averaging is
 * separable: makeTaps yields one weight list per output column and one per output row, so a
 * horizontal pass followed by a vertical one replaces a two-dimensional sum. The placement has to
 * lie within the grid passed along with it, since cells are written without a check.
 */
#include "sixpic/resample.h"

#include <algorithm>
#include <cmath>

#include "sixpic/colour.h"

Placement placePicture(int sourceWidth, int sourceHeight, int gridWidth, int gridHeight,
                       FitMode fit) {
  // Starts as the stretch result, whole source onto whole grid; the other modes then narrow at
  // most one axis of one rectangle.
  Placement p{0, 0, static_cast<double>(sourceWidth), static_cast<double>(sourceHeight),
              0, 0, gridWidth, gridHeight};
  if (fit == FIT_STRETCH || sourceWidth <= 0 || sourceHeight <= 0) return p;
  const double screen = 4.0 / 3.0;
  const double aspect = static_cast<double>(sourceWidth) / sourceHeight;
  if (fit == FIT_LETTERBOX) {
    if (aspect > screen) {
      // The grid as a whole stands for a 4:3 screen, so the bars follow from the ratio of the
      // aspects, not from the grid's own shape: 1600 x 900 on 140 x 192 gives h = 192 * 1.333 /
      // 1.778 = 144, rows 24 to 168. An extremely wide source still gets one row.
      int h = std::max(1, static_cast<int>(std::lround(gridHeight * screen / aspect)));
      p.dy0 = (gridHeight - h) / 2;
      p.dy1 = p.dy0 + h;
    } else {
      int w = std::max(1, static_cast<int>(std::lround(gridWidth * aspect / screen)));
      p.dx0 = (gridWidth - w) / 2;
      p.dx1 = p.dx0 + w;
    }
  } else if (aspect > screen) {
    // The crop may be fractional; 1600 x 900 keeps w = 1200, columns 200 to 1400.
    double w = sourceHeight * screen;
    p.sx0 = (sourceWidth - w) / 2;
    p.sx1 = p.sx0 + w;
  } else {
    double h = sourceWidth / screen;
    p.sy0 = (sourceHeight - h) / 2;
    p.sy1 = p.sy0 + h;
  }
  return p;
}

namespace {

// One output sample's weights over a run of source samples.
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

// Box weights: output cell i covers source [s0 + i * step, s0 + (i + 1) * step), widened about
// its centre to at least one source sample, clipped to the source.
std::vector<Taps> makeTaps(int outputs, double s0, double s1, int sourceSize) {
  std::vector<Taps> taps(static_cast<size_t>(std::max(outputs, 0)));
  // Shrinking 10 samples to 4 gives step 2.5; cell 1 spans 2.5 to 5 and takes samples 2, 3 and 4
  // with weights 0.2, 0.4 and 0.4. Enlarging 2 to 4 gives step 0.5 but width 1, so cell 1 spans
  // 0.25 to 1.25 and weighs 0.75 and 0.25.
  const double step = (s1 - s0) / outputs;
  const double width = std::max(step, 1.0);
  for (int i = 0; i < outputs; ++i) {
    double centre = s0 + (i + 0.5) * step;
    double a = std::max(centre - width / 2, 0.0);
    double b = std::min(centre + width / 2, static_cast<double>(sourceSize));
    if (b <= a) {  // wholly outside: the nearest edge sample
      int edge = std::clamp(static_cast<int>(centre), 0, sourceSize - 1);
      taps[i].first = edge;
      taps[i].weights = {1.0f};
      continue;
    }
    int first = std::clamp(static_cast<int>(std::floor(a)), 0, sourceSize - 1);
    int last = std::clamp(static_cast<int>(std::ceil(b)) - 1, first, sourceSize - 1);
    taps[i].first = first;
    double total = 0;
    for (int j = first; j <= last; ++j) {
      double w = std::min(b, j + 1.0) - std::max(a, static_cast<double>(j));
      taps[i].weights.push_back(static_cast<float>(std::max(w, 0.0)));
      total += std::max(w, 0.0);
    }
    // Dividing by the clipped total keeps edge cells at full brightness: a cell cut to 0.75 of a
    // sample still weighs 1 in all.
    for (float& w : taps[i].weights) w = static_cast<float>(w / total);
  }
  return taps;
}

}  // namespace

// Horizontal pass over the rows the vertical taps use, then the vertical pass.
LinearPicture resamplePicture(const RgbPicture& source, int gridWidth, int gridHeight,
                              const Placement& placement) {
  LinearPicture out;
  out.width = gridWidth;
  out.height = gridHeight;
  out.pixels.assign(static_cast<size_t>(3) * gridWidth * gridHeight, 0.0f);
  const int dw = placement.dx1 - placement.dx0, dh = placement.dy1 - placement.dy0;
  if (dw <= 0 || dh <= 0 || source.width <= 0 || source.height <= 0) return out;

  std::vector<Taps> across = makeTaps(dw, placement.sx0, placement.sx1, source.width);
  std::vector<Taps> down = makeTaps(dh, placement.sy0, placement.sy1, source.height);
  // Only rows within the reach of the vertical taps are converted, so a crop skips the rest.
  int rowFirst = source.height, rowLast = -1;
  for (const Taps& t : down) {
    rowFirst = std::min(rowFirst, t.first);
    rowLast = std::max(rowLast, t.first + static_cast<int>(t.weights.size()) - 1);
  }

  const size_t rowFloats = static_cast<size_t>(3) * dw;
  std::vector<float> rows(rowFloats * static_cast<size_t>(rowLast - rowFirst + 1));
  std::vector<float> line(static_cast<size_t>(3) * source.width);
  for (int y = rowFirst; y <= rowLast; ++y) {
    const uint8_t* in = source.pixels.data() + static_cast<size_t>(3) * source.width * y;
    for (size_t i = 0; i < line.size(); ++i) line[i] = srgbToLinear(in[i]);
    float* o = rows.data() + rowFloats * static_cast<size_t>(y - rowFirst);
    for (int x = 0; x < dw; ++x) {
      const Taps& t = across[x];
      const float* s = line.data() + 3 * static_cast<size_t>(t.first);
      float r = 0, g = 0, b = 0;
      for (float w : t.weights) {
        r += w * s[0];
        g += w * s[1];
        b += w * s[2];
        s += 3;
      }
      o[3 * x] = r;
      o[3 * x + 1] = g;
      o[3 * x + 2] = b;
    }
  }
  // The sums build up directly in out, which relies on its pixels starting at 0.
  for (int y = 0; y < dh; ++y) {
    const Taps& t = down[y];
    float* o = out.pixels.data() +
               3 * (static_cast<size_t>(gridWidth) * (placement.dy0 + y) + placement.dx0);
    for (size_t k = 0; k < t.weights.size(); ++k) {
      const float* s = rows.data() + rowFloats * static_cast<size_t>(t.first + k - rowFirst);
      const float w = t.weights[k];
      for (size_t i = 0; i < rowFloats; ++i) o[i] += w * s[i];
    }
  }
  return out;
}
