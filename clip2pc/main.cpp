/*
 * Answers information requests first; otherwise the conversion's result becomes the exit code.
 */
#include "clip2pc/clip2pc.h"

int main(int argc, char** argv) {
  if (pcimage::answerPictureInfo(argc, argv, clip2pc::clip2pcProgram)) return 0;
  return clip2pc::runClip2pc(argc, argv);
}
