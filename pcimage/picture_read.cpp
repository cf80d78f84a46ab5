/*
 * Builds the result for a picture file that is too short, and judges a file by its length alone,
 * without reading its contents.
 */
#include "pcimage/picture_read.h"

#include <cstdio>

#include "platform/files.h"

namespace pcimage {

PictureRead pictureCutShort(const std::string& name, long have, long need, const char* unit) {
  return {PictureStatus::damaged, name + " ends after " + std::to_string(have) + " of the " +
                                      std::to_string(need) + " " + unit + " its picture needs"};
}

PictureRead fileHoldsPicture(const std::string& name, long need) {
  platform::InputFile opened = platform::openInputFile(name);
  if (!opened) return pictureNotTaken();
  FILE* f = opened.get();
  long length = platform::fileLength(f);
  // A negative length also falls below the need, so it counts as damaged and is reported as 0
  // bytes.
  if (length < need) return pictureCutShort(name, length < 0 ? 0 : length, need, "bytes");
  return pictureTaken();
}

}  // namespace pcimage
