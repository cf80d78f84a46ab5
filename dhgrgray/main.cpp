/*
 * Answers an information request with exit code 0, otherwise runs the program.
 */
#include "dhgrgray/dhgrgray.h"

int main(int argc, char** argv) {
  if (answerPictureInfo(argc, argv, dhgrgrayProgram)) return 0;
  return runDhgrgray(argc, argv);
}
