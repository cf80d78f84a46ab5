/*
 * Answers an information option with exit code 0, or else hands the arguments to the converter and
 * returns its result.
 */
#include "platform/cli.h"
#include "sniprast/sniprast.h"

int main(int argc, char** argv) {
  const platform::ProgramInfo info = {"sniprast",
                                      "CGA picture fragments (.PUT) to Apple II hi-res rasters",
                                      sniprast::SNIPRAST_USAGE};
  if (platform::answerInfoOption(argc, argv, info)) return 0;
  return sniprast::runSniprast(argc, argv);
}
