// clip2pc PICTURE [BASE]: an 88 x 52 Minipic to BASE.BMP, a 16-colour BMP.
#include <cstdio>
#include <string>

#include "clip2pc/minipic.h"
#include "platform/console.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  clearScreen();
  std::puts("CLIP2PC.C Version 1.0 by the sixkit developers");
  std::string fileName, baseName;
  if (argc < 2) {
    std::fputs("Usage is \"CLIP2PC MyAppleIIMiniPic [optional - outfile basename]\"\n"
               "MS-DOS file names only (8 character basenames) - No long names!",
               stdout);
    std::fputs("Enter Minipic FileName (Blank to Exit): ", stdout);
    fileName = readLine();
    if (fileName.empty()) return 1;
    std::fputs("Enter Output BMP BaseName (Blank for Same) : ", stdout);
    baseName = readLine();
  } else {
    fileName = argv[1];
    if (argc > 2) baseName = argv[2];
  }
  if (baseName.empty()) baseName = cutBaseName(fileName);

  static Minipic picture;
  int result = readMinipic(fileName, picture);
  if (result == MINIPIC_CANNOT_OPEN) {
    std::printf("Can't open %s\n", fileName.c_str());
    return 1;
  }
  if (result == MINIPIC_NOT_MINIPIC) {
    std::printf("%s is not a Minipic\n", fileName.c_str());
    return 1;
  }
  if (writeMinipicBmp(baseName, picture) != 0)
    std::printf("Can't open %s.BMP\n", baseName.c_str());
  else
    std::printf("%s.BMP created!\n", baseName.c_str());
  printFarewell();
  return 0;
}
