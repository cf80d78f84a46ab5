#include <cstdio>
#include <string>
#include <vector>

#include "sixlink/link.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  const int code = runLink(words, stdout);
  std::fflush(stdout);
  return code;
}
