// The 280 x 192 colour BMP of a double hi-res picture.
#pragma once

#include <string>

#include "apple/dhgr.h"

namespace dhgr2pc {

// Writes outputBase.BMP: every colour pixel as two BMP pixels of its palette colour.
// 0, or -1 when the file cannot be created.
int writeColourBmp(const apple::DhgrImage& image, const std::string& outputBase);

}  // namespace dhgr2pc
