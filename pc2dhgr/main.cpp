#include <string>
#include <vector>

#include "pc2dhgr/pc2dhgr.h"

int main(int argc, char** argv) {
  return runPc2dhgr(std::vector<std::string>(argv + 1, argv + argc));
}
