// mkdos33p NAME [PICTURE]: the linked program NAME without its 4-byte header, as NAME.PRG, with
// a hi-res title picture laid over image offsets 0x1800-0x37FF.
#include <cstdio>
#include <string>

#include "packagers/messages.h"
#include "packagers/package.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(PACKAGER_USAGE, stdout);
    std::puts("Second Argument is Picture File Name");
    return 0;
  }
  std::string name = argv[1];
  // DOS held the output name in 64 bytes and the picture name in 64; longer names are refused
  // rather than cut.
  if (!nameFits(name, PROGRAM_NAME_LIMIT)) return 0;
  std::string output = name + ".PRG";
  static uint8_t picture[PICTURE_SIZE];
  bool havePicture = false;
  if (argc >= 3) {
    std::string pictureName = cutPictureName(argv[2]);
    if (!nameFits(pictureName, PICTURE_NAME_LIMIT)) return 0;
    // A picture that cannot be opened is passed over without a word.
    havePicture = readPicture(pictureName, picture) == 0;
  }
  int error = 0;
  int result = packageProgram(name, output, havePicture ? picture : nullptr, error);
  reportPackageResult(result, error, name, output);
  return 0;
}
