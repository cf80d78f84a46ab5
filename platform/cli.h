// The two long options every program answers, whatever else its command line takes: --help
// (what the program does and its usage, on standard output) and --version. Long options only, so
// that no DOS-style option letter changes meaning. Whether --quiet was given is a global of this
// layer: one run, one answer.
#pragma once

namespace platform {

struct ProgramInfo {
  const char* name;     // "pc2lgr"
  const char* summary;  // one line on what the program does, without a line end
  const char* usage;    // the usage text, each line ending in "\n"
};

// When an argument is exactly "--help" or "--version", prints the answer and returns true: the
// program then exits with 0. --help prints "NAME - SUMMARY", an empty line and the usage;
// --version prints "NAME (sixkit) VERSION". An argument "--quiet" is taken out of the arguments
// (argc counts one fewer) and makes quietRun() true. An argument "--" ends the search, so a file
// may still be called --help or --quiet.
bool answerInfoOption(int& argc, char** argv, const ProgramInfo& info);

// True once --quiet was given: the banners and farewell lines are left out, so that a build log
// holds only what went wrong. Messages, prompts and errors stay.
bool quietRun();

// The toolkit's version, as --version prints it.
const char* sixkitVersion();

}  // namespace platform
