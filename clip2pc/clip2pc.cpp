// clip2pc PICTURE [BASE]: an 88 x 52 Minipic to BASE.BMP, a 16-colour BMP.
#include "clip2pc/clip2pc.h"

#include <cstdio>
#include <string>

#include "clip2pc/minipic.h"
#include "pcimage/picture_cli.h"
#include "platform/console.h"
#include "platform/files.h"

namespace clip2pc {

// The usage lines; the prompt that follows them goes on the last one.
#define CLIP2PC_USAGE                                                     \
  "Usage is \"CLIP2PC MyAppleIIMiniPic [optional - outfile basename]\"\n" \
  "MS-DOS file names only (8 character basenames) - No long names!"

const pcimage::PictureProgram clip2pcProgram = {
    {"clip2pc", "Apple II Minipic pictures (88 x 52, one bit a pixel) to 16-colour BMPs",
     CLIP2PC_USAGE "\n"},
    "CLIP2PC.C Version 1.0 by the sixkit developers\n",
};

int runClip2pc(int argc, char** argv) {
  platform::clearScreen();
  pcimage::printBanner(clip2pcProgram);
  std::string fileName, baseName;
  if (argc < 2) {
    std::fputs(CLIP2PC_USAGE, stdout);
    fileName = pcimage::promptLine("Enter Minipic FileName (Blank to Exit): ");
    if (fileName.empty()) return 1;
    baseName = pcimage::promptLine("Enter Output BMP BaseName (Blank for Same) : ");
  } else {
    fileName = argv[1];
    if (argc > 2) baseName = argv[2];
  }
  // Read from the standard input or a pipe, the BMP is named after the program.
  if (baseName.empty())
    baseName = platform::namesDescriptor(fileName) ? "clip2pc" : platform::cutBaseName(fileName);

  Minipic picture{};
  const MinipicRead result = readMinipic(fileName, picture);
  if (result == MinipicRead::cannotOpen) {
    std::printf("Can't open %s\n", fileName.c_str());
    return 1;
  }
  if (result == MinipicRead::notMinipic) {
    std::printf("%s is not a Minipic\n", fileName.c_str());
    return 1;
  }
  // A Minipic named like the BMP to be written ("clip2pc PIC.BMP") would be lost under it.
  if (platform::sameFile(fileName, baseName + ".BMP")) {
    std::printf("%s.BMP would overwrite the Minipic %s\n", baseName.c_str(), fileName.c_str());
    return 1;
  }
  int status = 0;
  if (writeMinipicBmp(baseName, picture) != 0) {
    std::printf("Can't open %s.BMP\n", baseName.c_str());
    status = 1;
  } else {
    std::printf("%s.BMP created!\n", baseName.c_str());
  }
  platform::printFarewell();
  return status;
}

}  // namespace clip2pc
