/*
 * Answers information requests first; otherwise the conversion's result becomes the exit code.
 */
#include "dhgr2pc/dhgr2pc.h"

int main(int argc, char** argv) {
  if (pcimage::answerPictureInfo(argc, argv, dhgr2pc::dhgr2pcProgram)) return 0;
  return dhgr2pc::runDhgr2pc(argc, argv);
}
