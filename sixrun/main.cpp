// sixrun PROGRAM [options]: Apple II programs run headless or in a window.
#include "sixrun/sixrun.h"

int main(int argc, char** argv) {
  if (platform::answerInfoOption(argc, argv, sixrun::SIXRUN_INFO)) return 0;
  return sixrun::runSixrun(argc, argv);
}
