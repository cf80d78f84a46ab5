/*
 * Returns 0 when answerPictureInfo handles the command line, otherwise passes the arguments after
 * the program name to runPc2dhgr.
 */
#include <string>
#include <vector>

#include "pc2dhgr/pc2dhgr.h"

int main(int argc, char** argv) {
  if (pcimage::answerPictureInfo(argc, argv, pc2dhgr::pc2dhgrProgram)) return 0;
  return pc2dhgr::runPc2dhgr(std::vector<std::string>(argv + 1, argv + argc));
}
