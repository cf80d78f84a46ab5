// What a picture reader made of its file. A refusal carries its reason, so that a program can
// say why without opening the file again.
#pragma once

#include <string>

namespace pcimage {

enum class PictureStatus {
  taken,     // the picture was read
  notTaken,  // no such file, or not of the reader's kind: another reader may try it
  damaged,   // of the reader's kind but shorter than its picture needs: nothing is converted
};

struct [[nodiscard]] PictureRead {
  PictureStatus status = PictureStatus::notTaken;
  std::string reason;  // damaged: the file's name and what is missing; not taken: why a file of
                       // the reader's kind is refused ("P.BMP is a BMP with RLE8 compression"),
                       // or ""
  bool taken() const { return status == PictureStatus::taken; }
  bool damaged() const { return status == PictureStatus::damaged; }
};

[[nodiscard]] inline PictureRead pictureTaken() { return {PictureStatus::taken, ""}; }
[[nodiscard]] inline PictureRead pictureNotTaken() { return {PictureStatus::notTaken, ""}; }

// A damaged file: "<name> ends after <have> of the <need> <unit> its picture needs".
[[nodiscard]] PictureRead pictureCutShort(const std::string& name, long have, long need,
                                          const char* unit);

// Whether the file `name` (found as openRead finds it) holds at least `need` bytes: taken when
// it does, damaged when it is shorter, not taken when it cannot be opened.
[[nodiscard]] PictureRead fileHoldsPicture(const std::string& name, long need);

}  // namespace pcimage
