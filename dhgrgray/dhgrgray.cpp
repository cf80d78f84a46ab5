#include "dhgrgray/dhgrgray.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "pcimage/dhgrcapture.h"
#include "dhgrgray/monobmp.h"
#include "platform/console.h"
#include "platform/files.h"

namespace {

// Names live in 128-byte buffers on the PC; longer ones are refused rather than cut.
constexpr size_t NAME_LIMIT = 128;

DhgrImage image;  // zero at start

void printBanner() {
  std::fputs("DHGRGRAY Version 1.0\n", stdout);
  std::fputs("Double hi-res to monochrome BMP and back, part of the sixkit Apple II picture tools\n",
             stdout);
}

void printUsage() {
  std::fputs(
      "Command line Usage is \"DHGRGRAY MyHires.2FC\"\n"
      "                      \"DHGRGRAY MyHires.BIN\"\n"
      "                      \"DHGRGRAY MyHires.AUX\"\n"
      "                      \"DHGRGRAY MyAppleWinDHiresMonoScreenCapture.\"\n"
      "Default output BMP is 560 x 384\n"
      "Optional argument for 560 x 192 (squashed) output:\n"
      "                      \"DHGRGRAY MyInputFile 192\"\n"
      "To output Mono DHGR files from a 560 x 384 or 560 x 192 BMP:\n"
      "                      \"DHGRGRAY MyMono.BMP\"\n"
      "If converting .BIN and .AUX file pairs, both must be present.\n"
      "All input filenames must be entered with extensions.\n",
      stdout);
}

int reportUnsupported(const std::string& input) {
  printBanner();
  std::printf("%s is an Unsupported Format or cannot be opened.\n", input.c_str());
  return 1;
}

}  // namespace

int convertCapture(DhgrImage& picture, const std::string& input, const std::string& base) {
  FILE* typed = openRead(input);
  if (!typed) {
    printBanner();
    std::printf("%s cannot be opened.\n", input.c_str());
    std::exit(1);
  }
  std::fclose(typed);

  CaptureConversion conversion;
  switch (convertCaptureFiles(picture, base, base, false, conversion)) {
    case CAPTURE_CONVERTED:
      return 0;
    case CAPTURE_NOT_FOUND:
    case CAPTURE_NOT_A_CAPTURE:
      return -1;  // perhaps a monochrome BMP
    case CAPTURE_CANNOT_CREATE:
      printBanner();
      std::printf("%s cannot be created.\n", conversion.failedName.c_str());
      std::exit(1);
  }
  return -1;
}

int runDhgrgray(int argc, char** argv) {
  clearScreen();
  std::string input;
  bool tall = true;
  if (argc < 2) {
    printBanner();
    printUsage();
    std::fputs("Enter Input FileName (Blank to Exit): ", stdout);
    input = readLine();
    if (input.empty()) return 1;
  } else {
    input = argv[1];
    if (argc > 2 && std::string(argv[2]).compare(0, 3, "192") == 0) tall = false;
  }

  // The base name ends at the first "." of the last path component.
  size_t dot = baseNameDot(input);
  std::string base = input.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : input.substr(dot + 1, 3);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (extension != "BMP" && extension != "2FC" && extension != "BIN" && extension != "AUX") {
    printBanner();
    std::printf("%s is an Unsupported Format. File extension not recognized.\n", input.c_str());
    return 1;
  }
  if (input.size() >= NAME_LIMIT) return reportUnsupported(input);

  noteTypedName(input);
  int read = -1;
  if (extension == "BMP") {
    read = convertCapture(image, input, base);
    if (read != 0) {
      if (parseMonoBmp(image, base) != 0) return reportUnsupported(input);
      if (writeDhgrFiles(image, base) == 0)
        std::printf("%s.AUX & .BIN and %s.2FC Saved!\n", base.c_str(), base.c_str());
      else
        std::printf("Error saving %s.AUX & .BIN and %s.2FC!\n", base.c_str(), base.c_str());
      printFarewell();
      return 0;
    }
  } else if (extension == "2FC") {
    read = readDhgr2fc(image, base);
  } else {
    read = readDhgrPair(image, base);
  }
  if (read != 0) return reportUnsupported(input);

  if (writeMonoBmp(image, base, tall) == 0)
    std::printf("%s.BMP Saved!\n", base.c_str());
  else
    std::printf("Error saving %s.BMP!\n", base.c_str());
  printFarewell();
  return 0;
}
