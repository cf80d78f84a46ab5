// mkdos33 NAME: the linked program NAME without its 4-byte header, as NAME.PRG.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "packagers/package.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::puts("Usage is [TARSEL LUMC EXECUTABLE DOS33 PRG FILE- NO EXTENSION]");
    return 0;
  }
  std::string name = argv[1];
  // DOS held the output name in 64 bytes; longer names are refused rather than cut.
  if (name.size() > PROGRAM_NAME_LIMIT) {
    std::fprintf(stderr, "%s: name longer than %zu characters\n", name.c_str(), PROGRAM_NAME_LIMIT);
    return 0;
  }
  std::string output = name + ".PRG";
  int error = 0;
  int result = packageProgram(name, output, nullptr, error);
  if (result == PACKAGE_NO_INPUT)
    std::fprintf(stderr, "Sorry..: %s\n", std::strerror(error));
  else if (result != 0)
    std::fprintf(stderr, "%s: %s\n", output.c_str(), std::strerror(error ? error : EIO));
  return 0;
}
