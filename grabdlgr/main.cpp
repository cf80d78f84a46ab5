/*
 * Answers an information option first and exits with 0; otherwise passes the arguments without the
 * program name to runGrabdlgr, whose result is the exit code.
 */
#include <string>
#include <vector>

#include "grabdlgr/grabdlgr.h"
#include "platform/cli.h"

int main(int argc, char** argv) {
  const platform::ProgramInfo info = {
      "grabdlgr",
      "emulator screen captures, lo-res files and six lines of text to double lo-res files and "
      "BMPs",
      grabdlgr::grabdlgrUsage};
  if (platform::answerInfoOption(argc, argv, info)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  return grabdlgr::runGrabdlgr(args);
}
