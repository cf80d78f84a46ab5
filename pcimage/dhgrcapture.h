// Turning an emulator capture into double hi-res files, shared by the two double hi-res
// exporters. The capture is kept under the extension .BM2, so that the BMP the exporter writes
// next cannot overwrite it.
#pragma once

#include <string>

#include "pcimage/capture.h"
#include "pcimage/picture_read.h"

namespace pcimage {

enum class CaptureConversionResult {
  converted,
  notFound,      // neither base.BMP nor (when allowed) base.BM2 could be opened
  notACapture,   // the file opened is not an emulator capture
  cannotCreate,  // a double hi-res file, or base.BM2, could not be created
};

struct CaptureConversion {
  std::string openedName;  // the capture file opened (base.BMP or base.BM2)
  std::string failedName;  // the double hi-res file that could not be created
};

// Whether the double hi-res files of `base` hold both banks: base.2FC its 16384 bytes, or with
// `pair` base.AUX and base.BIN 8192 each. Damaged names the first file that is short; not taken
// when one cannot be opened.
PictureRead dhgrFilesHold(const std::string& base, bool pair);

// Opens base.BMP, or when that fails and `tryBm2` is set, base.BM2; reads it as a capture into
// the image and writes outputBase.2FC, .AUX and .BIN. When the capture came from base.BMP, any
// base.BM2 is then deleted and base.BMP renamed to base.BM2; a rename that fails counts as
// base.BM2 not being created. Files written before a failure stay. Prints nothing.
[[nodiscard]] CaptureConversionResult convertCaptureFiles(apple::DhgrImage& image,
                                                          const std::string& base,
                                                          const std::string& outputBase,
                                                          bool tryBm2,
                                                          CaptureConversion& conversion);

}  // namespace pcimage
