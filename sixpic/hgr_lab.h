// OKLab for the hi-res search, which asks for it tens of millions of times a picture: the same
// floats as oklabOf (sixpic/colour.h), bit for bit, with the three cube roots worked out side by
// side in one vector. Each lane does oklabOf's operations in oklabOf's order (a - b as a + -b,
// which IEEE arithmetic makes the same), so the search's choices do not change.
#pragma once

#include <cstdint>

#include "sixpic/colour.h"

namespace sixpic {

using Floats4 = float __attribute__((vector_size(16)));
using Words4 = uint32_t __attribute__((vector_size(16)));
using Ints4 = int32_t __attribute__((vector_size(16)));

inline Lab labOf(const Linear& c) {
  const float r = c.r > 0 ? c.r : 0, g = c.g > 0 ? c.g : 0, b = c.b > 0 ? c.b : 0;
  const Floats4 x = (Floats4{0.4122214708f, 0.2119034982f, 0.0883024619f, 0.0f} * r +
                     Floats4{0.5363325363f, 0.6806995451f, 0.2817188376f, 0.0f} * g) +
                    Floats4{0.0514459929f, 0.1073969566f, 0.6299787005f, 0.0f} * b;
  // The cube root: a first guess from the bits, then two Newton steps; 0 for 1e-12 and below.
  Floats4 y = reinterpret_cast<Floats4>(reinterpret_cast<Words4>(x) / 3u + 709921077u);
  y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
  y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
  y = reinterpret_cast<Floats4>(reinterpret_cast<Ints4>(y) & (x > 1e-12f));
  const Floats4 lab = (Floats4{0.2104542553f, 1.9779984951f, 0.0259040371f, 0.0f} * y[0] +
                       Floats4{0.7936177850f, -2.4285922050f, 0.7827717662f, 0.0f} * y[1]) +
                      Floats4{-0.0040720468f, 0.4505937099f, -0.8086757660f, 0.0f} * y[2];
  return {lab[0], lab[1], lab[2]};
}

}  // namespace sixpic
