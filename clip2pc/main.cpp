#include "clip2pc/clip2pc.h"

int main(int argc, char** argv) {
  if (answerPictureInfo(argc, argv, clip2pcProgram)) return 0;
  return runClip2pc(argc, argv);
}
