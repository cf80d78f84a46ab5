#include "pcimage/picture_read.h"

#include <cstdio>

#include "platform/files.h"

namespace pcimage {

PictureRead pictureCutShort(const std::string& name, long have, long need, const char* unit) {
  return {PictureStatus::damaged, name + " ends after " + std::to_string(have) + " of the " +
                                      std::to_string(need) + " " + unit + " its picture needs"};
}

PictureRead fileHoldsPicture(const std::string& name, long need) {
  FILE* f = platform::openRead(name);
  if (!f) return pictureNotTaken();
  long length = platform::fileLength(f);
  std::fclose(f);
  if (length < need) return pictureCutShort(name, length < 0 ? 0 : length, need, "bytes");
  return pictureTaken();
}

}  // namespace pcimage
