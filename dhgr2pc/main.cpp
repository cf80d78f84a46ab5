/*
 * Lets answerPictureInfo end the run before runDhgr2pc clears the screen.
 */
#include "dhgr2pc/dhgr2pc.h"

int main(int argc, char** argv) {
  if (answerPictureInfo(argc, argv, dhgr2pcProgram)) return 0;
  return runDhgr2pc(argc, argv);
}
