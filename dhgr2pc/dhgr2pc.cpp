#include "dhgr2pc/dhgr2pc.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "pcimage/dhgrcapture.h"
#include "dhgr2pc/colourbmp.h"
#include "platform/console.h"
#include "platform/files.h"

namespace {

// Names live in 128-byte buffers on the PC; longer ones are refused rather than cut.
constexpr size_t NAME_LIMIT = 128;
constexpr size_t EXTENSION_ROOM = 4;  // ".BMP" and the like

DhgrImage image;  // zero at start

void printBanner() {
  std::fputs("DHGR2PC Version 3.0\n", stdout);
  std::fputs("Double hi-res to colour BMP, part of the sixkit Apple II picture tools\n", stdout);
}

void printUsage() {
  std::fputs(
      "Command line Usage is \"DHGR2PC MyDHires.2FC\"\n"
      "                      \"DHGR2PC MyDHires.BIN\"\n"
      "                      \"DHGR2PC MyDHires.AUX\"\n"
      "                      \"DHGR2PC MyAppleWinDHiresMonoScreenCapture.\"\n"
      "                      \"DHGR2PC MyDHires.2FC OutfileBaseName\"\n"
      "                      \"DHGR2PC MyDHires.BIN OutfileBaseName\"\n"
      "                      \"DHGR2PC MyDHires.AUX OutfileBaseName\"\n"
      "If converting .BIN and .AUX file pairs, both must be present.\n",
      stdout);
}

int reportUnsupported(const std::string& input) {
  printBanner();
  std::printf("%s is an Unsupported Format or cannot be opened.\n", input.c_str());
  return 1;
}

}  // namespace

int convertCapture(DhgrImage& picture, const std::string& base, const std::string& outputBase) {
  CaptureConversion conversion;
  switch (convertCaptureFiles(picture, base, outputBase, true, conversion)) {
    case CAPTURE_CONVERTED:
      return 0;
    case CAPTURE_NOT_FOUND:
      return -1;
    case CAPTURE_NOT_A_CAPTURE:
      printBanner();
      std::printf("%s is not a Supported 560 x 384 AppleWin Screen Capture.\n",
                  conversion.openedName.c_str());
      std::exit(1);
    case CAPTURE_CANNOT_CREATE:
      printBanner();
      std::printf("%s cannot be created.\n", conversion.failedName.c_str());
      std::exit(1);
  }
  return -1;
}

int runDhgr2pc(int argc, char** argv) {
  clearScreen();
  std::string input, outputBase;
  if (argc < 2) {
    printBanner();
    printUsage();
    std::fputs("Enter Input FileName (Blank to Exit): ", stdout);
    input = readLine();
    if (input.empty()) return 1;
    std::fputs("Enter Output FileBaseName (Blank for None) : ", stdout);
    outputBase = readLine();
  } else {
    input = argv[1];
    if (argc > 2) outputBase = argv[2];
  }

  // Only the last "." separates the extension, so "..\PICS\SHIP.2FC" keeps its directory.
  size_t dot = input.rfind('.');
  if (dot == std::string::npos) return reportUnsupported(input);
  std::string base = input.substr(0, dot);
  if (outputBase.empty()) outputBase = base;
  if (input.size() >= NAME_LIMIT || outputBase.size() + EXTENSION_ROOM >= NAME_LIMIT)
    return reportUnsupported(input);
  std::string extension = input.substr(dot + 1, 3);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  noteTypedName(input);
  int read = -1;
  if (extension == "BMP" || extension == "BM2") {
    if (convertCapture(image, base, outputBase) == 0) read = readDhgr2fc(image, outputBase);
  } else if (extension == "2FC") {
    read = readDhgr2fc(image, base);
  } else if (extension == "BIN" || extension == "AUX") {
    read = readDhgrPair(image, base);
  }
  if (read != 0) return reportUnsupported(input);

  if (writeColourBmp(image, outputBase) == 0)
    std::printf("%s.BMP Saved!\n", outputBase.c_str());
  else
    std::printf("Error saving %s.BMP!\n", outputBase.c_str());
  printFarewell();
  return 0;
}
