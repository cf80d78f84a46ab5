// mkdos33 NAME: the linked program NAME without its 4-byte header, as NAME.PRG.
#include <cstdio>
#include <string>

#include "packagers/messages.h"
#include "packagers/package.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs(PACKAGER_USAGE, stdout);
    return 0;
  }
  std::string name = argv[1];
  // DOS held the output name in 64 bytes; longer names are refused rather than cut.
  if (!nameFits(name, PROGRAM_NAME_LIMIT)) return 0;
  std::string output = name + ".PRG";
  int error = 0;
  int result = packageProgram(name, output, nullptr, error);
  reportPackageResult(result, error, "Sorry..", output);
  return 0;
}
