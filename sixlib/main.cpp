/*
 * Gives the librarian the words after the program name, unless a shared information option settles
 * the run first, and returns its result as the exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cli.h"
#include "sixlib/librarian.h"

int main(int argc, char** argv) {
  const platform::ProgramInfo info = {"sixlib",
                                      "make, list, extract and change libraries of object modules",
                                      sixlib::librarianUsage()};
  if (platform::answerInfoOption(argc, argv, info)) return 0;
  const int code =
      sixlib::runLibrarian(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
  std::fflush(stdout);
  return code;
}
