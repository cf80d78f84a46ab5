/*
 * Answers a picture information request if there is one, otherwise runs the converter.
 */
#include "dhgrgray/dhgrgray.h"

int main(int argc, char** argv) {
  if (pcimage::answerPictureInfo(argc, argv, dhgrgray::dhgrgrayProgram)) return 0;
  return dhgrgray::runDhgrgray(argc, argv);
}
