/*
 * Prints the console text that the picture programs have in common and turns outcomes into values
 * the caller acts on: true from a check means stop, and 0 or 1 is an exit code. The checks on
 * names and outputs leave the message to the platform layer and end at the first name that fails.
 * Only the banner heeds --quiet, so answerPictureInfo has to run before printBanner for that
 * option to count.
 */
#include "pcimage/picture_cli.h"

#include <cstdio>

#include "pcimage/bmp.h"
#include "platform/console.h"
#include "platform/files.h"

namespace pcimage {

bool answerPictureInfo(int& argc, char** argv, const PictureProgram& program) {
  return platform::answerInfoOption(argc, argv, program.info);
}

void printBanner(const PictureProgram& program) {
  if (!platform::quietRun()) std::fputs(program.banner, stdout);
}

void printUsage(const PictureProgram& program) { std::fputs(program.info.usage, stdout); }

std::string promptLine(const char* prompt) {
  std::fputs(prompt, stdout);
  std::fflush(stdout);
  return platform::readLine();
}

void printUnsupported(const std::string& input) {
  std::printf("%s is an Unsupported Format or cannot be opened.\n", input.c_str());
}

bool refuseLongNames(const std::string& input, const std::vector<std::string>& outputs,
                     const PictureProgram* program) {
  // The input goes in front so that it is the name reported when an output is too long as well.
  std::vector<std::string> names = outputs;
  names.insert(names.begin(), input);
  for (const std::string& name : names) {
    // A name of NAME_BUFFER_SIZE - 1 bytes passes and one of NAME_BUFFER_SIZE is refused, which
    // leaves room for a terminating null.
    if (name.size() < platform::NAME_BUFFER_SIZE) continue;
    if (program) printBanner(*program);
    return platform::refuseLongName(stdout, name);
  }
  return false;
}

int printDamaged(const PictureRead& read) {
  std::printf("%s; nothing written.\n", read.reason.c_str());
  return 1;
}

void explainRefusal(const PictureRead& read, const char* accepted) {
  if (!read.reason.empty()) std::printf("%s; %s.\n", read.reason.c_str(), accepted);
}

bool refuseOutputsOverInputs(const std::vector<std::string>& outputs) {
  for (const std::string& output : outputs)
    if (platform::refuseOutputOverInput(stdout, output)) return true;
  return false;
}

int reportSave(int status, const std::string& files, const char* errorEnd) {
  if (status == 0) {
    std::printf("%s Saved!\n", files.c_str());
    return 0;
  }
  std::printf("Error saving %s%s\n", files.c_str(), errorEnd);
  return 1;
}

std::string dhgrFileList(const std::string& base) {
  return base + ".AUX & .BIN and " + base + ".2FC";
}

std::vector<std::string> dhgrFileNames(const std::string& base) {
  return {base + ".2FC", base + ".AUX", base + ".BIN"};
}

void printCannotCreate(const std::string& name) {
  // A true result has already printed its own message, so exactly one explanation appears either
  // way.
  if (!platform::refuseOutputOverInput(stdout, name))
    std::printf("%s cannot be created.\n", name.c_str());
}

}  // namespace pcimage
