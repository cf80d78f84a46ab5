/*
 * Runs the linker as a command: it answers an information option by itself, or else passes the
 * words after the program name to runLink and returns its result as the exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cli.h"
#include "sixlink/run.h"

namespace {

// The usage text is written by hand and must follow minusGroup, plusGroup and longOption when an
// option changes. Grouped letters take their values in order: "-bo 2000 GAME" sets base 2000 and
// output GAME. -l is different, as the rest of its group is the library name.
constexpr platform::ProgramInfo INFO = {
    "sixlink", "link 6502 object modules and libraries into an Apple II program",
    "usage: SIXLINK [options] FILE ... [-lNAME ...]\n"
    "  Words are read from left to right; each object file or library is read when met.\n"
    "  -b ADDR    base address (hex; 800 by default)      +s   base address 2000\n"
    "  -c ADDR    code start        -d ADDR  data start    -u ADDR  udata start\n"
    "  -s VALUE   value of STKTOP   -o NAME  output file (.ovr: overlay, .EXT: bare image)\n"
    "  -lNAME     the library $ORVLIB65NAME.lib            -f FILE  more words from FILE\n"
    "  -t         write NAME.sym    -r       write NAME.rsm for overlays\n"
    "  -v         progress notes    -m       no common-block warnings\n"
    "  -n         write the output despite errors          -x VALUE accepted, no effect\n"
    "  -m FILE.map, --map=FILE      write a map: modules' addresses, symbols by address, name\n"
    "  +h START,END  keep code out of START..END-1   +c VALUE, +d VALUE  added to MEMRY\n"
    "  +b         accepted, no effect\n"
    "  --diagnostics=gnu  problems on standard error as FILE(MODULE): error: MESSAGE\n"
    "                     (also SIXKIT_DIAGNOSTICS=gnu; --diagnostics=classic for this layout)\n"
    "  Letters are not case-sensitive and may be grouped (-vt); a letter's value is the next "
    "word.\n"
    "Exit code: 0, the number of errors, or 10 after a fatal message.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (platform::answerInfoOption(argc, argv, INFO)) return 0;
  std::vector<std::string> words(argv + 1, argv + argc);
  // The error count is already fitted to an exit code here: 3 errors give 3, while 256, whose low
  // 8 bits are 0, gives 255.
  const int code = sixlink::runLink(words, stdout, stderr);
  std::fflush(stdout);
  return code;
}
