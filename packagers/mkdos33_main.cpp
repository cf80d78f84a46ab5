// mkdos33 NAME: the linked program NAME without its 4-byte header, as NAME.PRG.
#include "packagers/run.h"

int main(int argc, char** argv) {
  if (platform::answerInfoOption(argc, argv, packagers::MKDOS33_INFO)) return 0;
  return packagers::runPackager(argc, argv, false);
}
