/*
 * Returns 0 when answerPictureInfo handles the command line, otherwise passes the arguments to
 * runPc2lgr.
 */
#include <string>
#include <vector>

#include "pc2lgr/pc2lgr.h"

int main(int argc, char** argv) {
  if (pcimage::answerPictureInfo(argc, argv, pc2lgr::pc2lgrProgram)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  return pc2lgr::runPc2lgr(args);
}
