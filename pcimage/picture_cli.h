// The console side that the picture programs share: banner and usage, prompts, the messages for
// an unsupported input and for a save, and --help/--version. This is the one part of pcimage
// that prints; it is its own library (sixkit_picture_cli), linked by the programs only, so the
// readers and writers stay silent.
#pragma once

#include <string>
#include <vector>

#include "pcimage/picture_read.h"
#include "platform/cli.h"

namespace pcimage {

// What a picture program says of itself.
struct PictureProgram {
  platform::ProgramInfo info;  // --help and --version; info.usage is the usage text printed below
  const char* banner;          // the banner lines, each ending in "\n"
};

// Answers --help or --version (true: the program then exits with 0).
bool answerPictureInfo(int& argc, char** argv, const PictureProgram& program);

void printBanner(const PictureProgram& program);
void printUsage(const PictureProgram& program);

// Prints the prompt, then reads one line (see readLine).
std::string promptLine(const char* prompt);

// "<input> is an Unsupported Format or cannot be opened.\n", the input name as typed.
void printUnsupported(const std::string& input);

// True, after saying so for the first (behind the banner of `program` when given), when the
// input name or one of the outputs does not fit the system's path limit (refuseLongName).
bool refuseLongNames(const std::string& input, const std::vector<std::string>& outputs,
                     const PictureProgram* program = nullptr);

// "<reason>; nothing written.\n" for a damaged input. The exit code for it, 1.
int printDamaged(const PictureRead& read);

// When a refusal says why (a BMP refused for its compression or bit fields), one line
// "<reason>; <accepted>.\n" saying so and what the program reads instead; nothing otherwise.
void explainRefusal(const PictureRead& read, const char* accepted);

// The check before a picture program writes: when one of `outputs` would replace an input of
// the run (through a symbolic link, say), prints so for the first such and returns true.
bool refuseOutputsOverInputs(const std::vector<std::string>& outputs);

// "<files> Saved!\n" when status is 0, else "Error saving <files><errorEnd>\n". The exit code for
// the result: 0 saved, 1 not.
int reportSave(int status, const std::string& files, const char* errorEnd);

// "<base>.AUX & .BIN and <base>.2FC", the double hi-res set as the messages name it.
std::string dhgrFileList(const std::string& base);

// The names of the double hi-res set: "<base>.2FC", "<base>.AUX", "<base>.BIN".
std::vector<std::string> dhgrFileNames(const std::string& base);

// What a converter says when a capture's double hi-res file (or its kept copy) cannot be
// created: that it would replace an input, else "<name> cannot be created.".
void printCannotCreate(const std::string& name);

}  // namespace pcimage
