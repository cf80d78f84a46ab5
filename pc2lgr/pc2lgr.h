// The pc2lgr program: PC pictures to Apple II lo-res and double lo-res files.
#pragma once

#include <string>
#include <vector>

#include "pcimage/picture_cli.h"

namespace pc2lgr {

extern const pcimage::PictureProgram pc2lgrProgram;

// The output base name and options given on the command line.
struct Pc2lgrArguments {
  std::string inputName;
  std::string outputBase;  // "" when none was given
  bool top = false;
  bool low = false;
  std::string badOption;  // the first argument after the input that begins with "-" but is no
                          // option ("-X", a second "-L"), "" when there is none
};

// Reads the arguments that follow the program name: the input name, then in any order the
// output base name, T and L ("-T" and "-L" the same). A T or L already set is taken as the base
// name when none has been given yet, so "PIC T T" names the output T; an argument that begins
// with "-" is never a name, so one that is no option is badOption. Arguments after the fourth
// are ignored.
Pc2lgrArguments parsePc2lgrArguments(const std::vector<std::string>& args);

// The whole run; returns the exit code: 0 when the files were saved or the user quit the
// preview, 1 when the input could not be read or a file could not be written.
int runPc2lgr(const std::vector<std::string>& args);

}  // namespace pc2lgr
