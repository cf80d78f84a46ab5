// dhgrgray: a double hi-res picture as 560 x 192 black and white dots, to a monochrome BMP and
// back.
#pragma once

#include <string>

#include "apple/dhgr.h"
#include "pcimage/picture_cli.h"

namespace dhgrgray {

extern const pcimage::PictureProgram dhgrgrayProgram;

// What became of a BMP input tried as a capture.
enum class CaptureStep {
  converted,    // the double hi-res files written, the capture kept as base.BM2
  notACapture,  // base.BMP cannot be opened or is not a capture: perhaps a monochrome BMP
  refused,      // the input as typed cannot be opened, or an output cannot be created: said
                // why; the run ends with 1
};

// Turns the capture base.BMP into base.2FC, .AUX and .BIN and keeps it as base.BM2.
[[nodiscard]] CaptureStep convertDhgrgrayCapture(apple::DhgrImage& image, const std::string& input,
                                                 const std::string& base);

// The whole program; returns its exit code: 0 when its files were saved, 1 when the input could
// not be read or an output could not be written.
int runDhgrgray(int argc, char** argv);

}  // namespace dhgrgray
