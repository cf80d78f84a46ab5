// dhgr2pc: a double hi-res picture (.2FC, .AUX/.BIN pair or emulator capture) to a 280 x 192
// colour BMP.
#pragma once

#include <string>

#include "apple/dhgr.h"
#include "pcimage/picture_cli.h"

namespace dhgr2pc {

extern const pcimage::PictureProgram dhgr2pcProgram;

// What became of a capture input.
enum class CaptureStep {
  converted,  // the double hi-res files written, the capture kept as base.BM2
  notFound,   // neither base.BMP nor base.BM2 could be opened
  refused,    // not a capture, or an output could not be created: said why; the run ends with 1
};

// Turns the capture base.BMP (else base.BM2) into outputBase.2FC, .AUX and .BIN, keeping the
// capture as base.BM2. A file that is not a capture, or a double hi-res file (or base.BM2) that
// cannot be created, is refused with its message printed.
[[nodiscard]] CaptureStep convertDhgr2pcCapture(apple::DhgrImage& image, const std::string& base,
                                                const std::string& outputBase);

// What became of reading a whole .2FC.
enum class Whole2fcRead {
  read,
  cannotOpen,
  notWhole,  // not exactly the two banks, 16384 bytes
};

// Reads base.2FC, refused unless it holds exactly the two banks, 16384 bytes: a shorter file is
// a damaged copy whose missing rows would come out black. Refused also when it cannot be opened;
// the image is then untouched.
[[nodiscard]] Whole2fcRead readWhole2fc(apple::DhgrImage& image, const std::string& base);

// The whole program; returns its exit code: 0 when the BMP was saved, 1 when the input could
// not be read or an output could not be written.
int runDhgr2pc(int argc, char** argv);

}  // namespace dhgr2pc
