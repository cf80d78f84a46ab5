// mkdos33p NAME [PICTURE]: the linked program NAME without its 4-byte header, as NAME.PRG, with
// a hi-res title picture laid over image offsets 0x1800-0x37FF.
#include "packagers/run.h"

int main(int argc, char** argv) {
  if (platform::answerInfoOption(argc, argv, packagers::MKDOS33P_INFO)) return 0;
  return packagers::runPackager(argc, argv, true);
}
