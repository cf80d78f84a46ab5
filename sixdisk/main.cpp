// sixdisk COMMAND DISK ...: DOS 3.3 disk images made, filled, listed and read.
#include "platform/cli.h"
#include "sixdisk/commands.h"

int main(int argc, char** argv) {
  if (platform::answerInfoOption(argc, argv, sixdisk::SIXDISK_INFO)) return 0;
  return sixdisk::runSixdisk(argc, argv);
}
