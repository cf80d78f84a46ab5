/*
 * Answers an information option with exit code 0, or else runs the editor and returns its exit
 * code.
 */
#include "platform/cli.h"
#include "snipple/snipple.h"

int main(int argc, char** argv) {
  const platform::ProgramInfo info = {
      "snipple",
      "cut fragments (.PUT) out of BSAVE'd CGA screens (.BAS) on the "
      "four-colour screen",
      snipple::SNIPPLE_USAGE};
  if (platform::answerInfoOption(argc, argv, info)) return 0;
  return snipple::runSnipple();
}
