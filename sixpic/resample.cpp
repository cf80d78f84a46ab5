#include "sixpic/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "sixpic/colour.h"

namespace sixpic {

Placement placePicture(int sourceWidth, int sourceHeight, int gridWidth, int gridHeight,
                       FitMode fit) {
  Placement p{0,
              0,
              static_cast<double>(sourceWidth),
              static_cast<double>(sourceHeight),
              0,
              0,
              gridWidth,
              gridHeight};
  if (fit == FitMode::Stretch || sourceWidth <= 0 || sourceHeight <= 0) return p;
  const double screen = 4.0 / 3.0;
  const double aspect = static_cast<double>(sourceWidth) / sourceHeight;
  if (fit == FitMode::Letterbox) {
    if (aspect > screen) {
      int h = std::max(1, static_cast<int>(std::lround(gridHeight * screen / aspect)));
      p.dy0 = (gridHeight - h) / 2;
      p.dy1 = p.dy0 + h;
    } else {
      int w = std::max(1, static_cast<int>(std::lround(gridWidth * aspect / screen)));
      p.dx0 = (gridWidth - w) / 2;
      p.dx1 = p.dx0 + w;
    }
  } else if (aspect > screen) {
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

// The cells whose taps include source sample `at`: a run [lo, hi), found by bisection, as both
// ends of the taps grow with the cell.
void cellsUsing(const std::vector<int>& first, const std::vector<std::vector<float>>& weights,
                int at, size_t& lo, size_t& hi) {
  size_t a = 0, b = first.size();
  while (a < b) {  // the first cell whose last tap reaches `at`
    const size_t m = (a + b) / 2;
    if (first[m] + static_cast<int>(weights[m].size()) - 1 < at)
      a = m + 1;
    else
      b = m;
  }
  lo = a;
  hi = a;
  while (hi < first.size() && first[hi] <= at) ++hi;
}

void splitTaps(const std::vector<Taps>& taps, std::vector<int>& first,
               std::vector<std::vector<float>>& weights) {
  first.clear();
  weights.clear();
  for (const Taps& t : taps) {
    first.push_back(t.first);
    weights.push_back(t.weights);
  }
}

}  // namespace

void startResample(GridResampler& r, int sourceWidth, int sourceHeight, int gridWidth,
                   int gridHeight, const Placement& placement) {
  r.sourceWidth = sourceWidth;
  r.sourceHeight = sourceHeight;
  r.placement = placement;
  r.grid.width = gridWidth;
  r.grid.height = gridHeight;
  r.grid.pixels.assign(static_cast<size_t>(3) * gridWidth * gridHeight, 0.0f);
  r.acrossFirst.clear();
  r.downFirst.clear();
  r.acrossWeights.clear();
  r.downWeights.clear();
  const int dw = placement.dx1 - placement.dx0, dh = placement.dy1 - placement.dy0;
  if (dw <= 0 || dh <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
  splitTaps(makeTaps(dw, placement.sx0, placement.sx1, sourceWidth), r.acrossFirst,
            r.acrossWeights);
  splitTaps(makeTaps(dh, placement.sy0, placement.sy1, sourceHeight), r.downFirst, r.downWeights);
  r.line.assign(static_cast<size_t>(3) * std::max(dw, dh), 0.0f);
}

namespace {

// One pass of the filter along a line of 8-bit sRGB pixels (`stride` bytes apart, from `base`):
// cell i sums the taps that start at sample first[i], in linear light, into out[3i..3i+2].
void filterLine(const uint8_t* base, ptrdiff_t stride, const std::vector<int>& first,
                const std::vector<std::vector<float>>& weights, float* out) {
  for (size_t i = 0; i < first.size(); ++i) {
    const uint8_t* s = base + stride * first[i];
    float red = 0, green = 0, blue = 0;
    for (float weight : weights[i]) {
      red += weight * srgbToLinear(s[0]);
      green += weight * srgbToLinear(s[1]);
      blue += weight * srgbToLinear(s[2]);
      s += stride;
    }
    out[3 * i] = red;
    out[3 * i + 1] = green;
    out[3 * i + 2] = blue;
  }
}

}  // namespace

// Horizontal pass over the row, then its share of each grid row whose taps include it.
void addSourceRow(GridResampler& r, int y, const uint8_t* rgb, int step) {
  size_t lo, hi;
  cellsUsing(r.downFirst, r.downWeights, y, lo, hi);
  if (lo == hi) return;
  const int w = r.sourceWidth;
  const size_t dw = r.acrossFirst.size();
  // With step -1 pixel x lies at 3 * (w - 1 - x): start at the far end and walk back.
  const uint8_t* base = step > 0 ? rgb : rgb + 3 * static_cast<size_t>(w - 1);
  const ptrdiff_t stride = 3 * static_cast<ptrdiff_t>(step);
  float* o = r.line.data();
  filterLine(base, stride, r.acrossFirst, r.acrossWeights, o);
  const size_t rowFloats = 3 * dw;
  for (size_t j = lo; j < hi; ++j) {
    float* g = r.grid.pixels.data() +
               3 * (static_cast<size_t>(r.grid.width) * (r.placement.dy0 + j) + r.placement.dx0);
    const float weight = r.downWeights[j][static_cast<size_t>(y - r.downFirst[j])];
    for (size_t i = 0; i < rowFloats; ++i) g[i] += weight * o[i];
  }
}

// The same turned on its side: the vertical pass down the column, then its share of each grid
// column whose taps include it.
void addSourceColumn(GridResampler& r, int x, const uint8_t* rgb, int step) {
  size_t lo, hi;
  cellsUsing(r.acrossFirst, r.acrossWeights, x, lo, hi);
  if (lo == hi) return;
  const int h = r.sourceHeight;
  const size_t dh = r.downFirst.size();
  const uint8_t* base = step > 0 ? rgb : rgb + 3 * static_cast<size_t>(h - 1);
  const ptrdiff_t stride = 3 * static_cast<ptrdiff_t>(step);
  float* v = r.line.data();
  filterLine(base, stride, r.downFirst, r.downWeights, v);
  for (size_t y = 0; y < dh; ++y) {
    float* g = r.grid.pixels.data() +
               3 * (static_cast<size_t>(r.grid.width) * (r.placement.dy0 + y) + r.placement.dx0);
    for (size_t i = lo; i < hi; ++i) {
      const float weight = r.acrossWeights[i][static_cast<size_t>(x - r.acrossFirst[i])];
      for (int c = 0; c < 3; ++c) g[3 * i + c] += weight * v[3 * y + c];
    }
  }
}

LinearPicture finishResample(GridResampler& r) {
  LinearPicture out = std::move(r.grid);
  r.grid = LinearPicture{};
  return out;
}

LinearPicture resamplePicture(const RgbPicture& source, int gridWidth, int gridHeight,
                              const Placement& placement) {
  GridResampler r;
  startResample(r, source.width, source.height, gridWidth, gridHeight, placement);
  for (int y = 0; y < source.height; ++y)
    addSourceRow(r, y, source.pixels.data() + static_cast<size_t>(3) * source.width * y);
  return finishResample(r);
}

}  // namespace sixpic
