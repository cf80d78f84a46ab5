// The grabdlgr program: emulator captures, native lo-res files and text files to double
// lo-res files and BMPs.
#pragma once

#include <string>
#include <vector>

#include "grabdlgr/output.h"
#include "grabdlgr/text.h"

namespace grabdlgr {

// Everything the options set.
struct GrabOptions {
  std::string versionText;   // the emulator version as typed, "" for none
  bool overlayText = false;  // T: draw the text file over the picture
  OutputOptions output;
  TextSettings text;
};

// Applies one option argument (either case, one leading "-" skipped): true when it is one of the
// options, read to its end with its values in range. False, with nothing changed, for anything
// else ("B99", "FC99", "R9C1", "Z", "PS"), which the program refuses rather than ignore.
[[nodiscard]] bool applyGrabOption(const std::string& arg, GrabOptions& options);

// The decimal value of the leading digits of a version text (blanks first skipped), 0 when
// there are none; a value too large for an int is taken as the largest.
int versionNumber(const std::string& text);

// The whole run; returns the exit code.
int runGrabdlgr(const std::vector<std::string>& args);

// What --help prints after its summary line.
extern const char* const grabdlgrUsage;

}  // namespace grabdlgr
