#include "pcimage/dhgrcapture.h"

#include <cstdio>

#include "platform/files.h"

namespace pcimage {

PictureRead dhgrFilesHold(const std::string& base, bool pair) {
  if (!pair) return fileHoldsPicture(base + ".2FC", static_cast<long>(apple::DHGR_IMAGE_SIZE));
  PictureRead aux = fileHoldsPicture(base + ".AUX", apple::DHGR_BANK_SIZE);
  if (!aux.taken()) return aux;
  return fileHoldsPicture(base + ".BIN", apple::DHGR_BANK_SIZE);
}

CaptureConversionResult convertCaptureFiles(apple::DhgrImage& image, const std::string& base,
                                            const std::string& outputBase, bool tryBm2,
                                            CaptureConversion& conversion) {
  conversion.openedName = base + ".BMP";
  bool fromBmp, capture;
  {  // the capture is closed before anything is written
    platform::InputFile f = platform::openInputFile(conversion.openedName);
    fromBmp = f != nullptr;
    if (!f && tryBm2) {
      conversion.openedName = base + ".BM2";
      f = platform::openInputFile(conversion.openedName);
    }
    if (!f) return CaptureConversionResult::notFound;
    capture = readAppleWinCapture(f.get(), image);
  }
  if (!capture) return CaptureConversionResult::notACapture;

  if (writeDhgrFiles(image, outputBase, &conversion.failedName) != 0)
    return CaptureConversionResult::cannotCreate;

  if (fromBmp) {
    (void)platform::deleteFile(base + ".BM2");  // a missing older copy is no error
    // Should the capture keep its name (a directory called base.BM2, say), the BMP written
    // next would overwrite it: stop instead, as when a file cannot be created.
    if (platform::renameFile(base + ".BMP", base + ".BM2") != 0) {
      conversion.failedName = base + ".BM2";
      return CaptureConversionResult::cannotCreate;
    }
  }
  return CaptureConversionResult::converted;
}

}  // namespace pcimage
