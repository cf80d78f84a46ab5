/*
 * Converts a double hi-res picture to a colour BMP, choosing the reader by the file's extension.
 * Whatever the source, the picture ends up in one image owned by runDhgr2pc, which writeColourBmp
 * then saves. Captures take a detour: they are first converted to double hi-res files, and the
 * .2FC among these is read back. Inputs are checked for missing bytes before they are read, and
 * the output name is checked against the inputs before the BMP is created.
 */
#include "dhgr2pc/dhgr2pc.h"

#include <cctype>
#include <cstdio>

#include "dhgr2pc/colourbmp.h"
#include "pcimage/canvas.h"
#include "pcimage/dhgrcapture.h"
#include "platform/console.h"
#include "platform/files.h"

namespace dhgr2pc {

const pcimage::PictureProgram dhgr2pcProgram = {
    {"dhgr2pc",
     "Apple II double hi-res pictures (.2FC, .AUX and .BIN pairs, emulator screen captures) to "
     "280 x 192 colour BMPs",
     "Command line Usage is \"DHGR2PC MyDHires.2FC\"\n"
     "                      \"DHGR2PC MyDHires.BIN\"\n"
     "                      \"DHGR2PC MyDHires.AUX\"\n"
     "                      \"DHGR2PC MyAppleWinDHiresMonoScreenCapture.\"\n"
     "                      \"DHGR2PC MyDHires.2FC OutfileBaseName\"\n"
     "                      \"DHGR2PC MyDHires.BIN OutfileBaseName\"\n"
     "                      \"DHGR2PC MyDHires.AUX OutfileBaseName\"\n"
     "If converting .BIN and .AUX file pairs, both must be present.\n"},
    "DHGR2PC Version 3.0\n"
    "Double hi-res to colour BMP, part of the sixkit Apple II picture tools\n",
};

namespace {

// Always returns 1, so a caller can print the message and end the run in one statement.
int reportUnsupported(const std::string& input) {
  pcimage::printBanner(dhgr2pcProgram);
  pcimage::printUnsupported(input);
  return 1;
}

}  // namespace

// Measures the file first and then lets readDhgr2fc open it again by its base name. A failure of
// that second step is also reported as cannotOpen.
Whole2fcRead readWhole2fc(apple::DhgrImage& picture, const std::string& base) {
  long length;
  {  // closed before readDhgr2fc opens it again
    platform::InputFile f = platform::openInputFile(base + ".2FC");
    if (!f) return Whole2fcRead::cannotOpen;
    length = platform::fileLength(f.get());
  }
  // The length has to match exactly, so a file longer than 16384 bytes is refused as well as a
  // shorter one.
  if (length != static_cast<long>(apple::DHGR_IMAGE_SIZE)) return Whole2fcRead::notWhole;
  return readDhgr2fc(picture, base) == 0 ? Whole2fcRead::read : Whole2fcRead::cannotOpen;
}

namespace {

// A .2FC or .AUX/.BIN pair shorter than its banks is damaged: its missing rows would come out
// black. The exit code 1 after saying so, or 0 when the files are whole (or missing, which the
// readers report).
int refuseCutShort(const std::string& base, bool pair) {
  pcimage::PictureRead held = pcimage::dhgrFilesHold(base, pair);
  // Missing files pass here with 0 and fail later in the reader, which leads to the unsupported
  // message instead of the damage report.
  if (!held.damaged()) return 0;
  pcimage::printBanner(dhgr2pcProgram);
  return pcimage::printDamaged(held);
}

}  // namespace

// Prints its own message for each refused result, so the caller ends the run without adding one.
// notFound prints nothing and is left for the caller to report.
CaptureStep convertDhgr2pcCapture(apple::DhgrImage& picture, const std::string& base,
                                  const std::string& outputBase) {
  pcimage::CaptureConversion conversion;
  switch (pcimage::convertCaptureFiles(picture, base, outputBase, true, conversion)) {
    case pcimage::CaptureConversionResult::converted: return CaptureStep::converted;
    case pcimage::CaptureConversionResult::notFound: return CaptureStep::notFound;
    case pcimage::CaptureConversionResult::notACapture:
      pcimage::printBanner(dhgr2pcProgram);
      std::printf("%s is not a Supported 560 x 384 AppleWin Screen Capture.\n",
                  conversion.openedName.c_str());
      return CaptureStep::refused;
    case pcimage::CaptureConversionResult::cannotCreate:
      pcimage::printBanner(dhgr2pcProgram);
      pcimage::printCannotCreate(conversion.failedName);
      return CaptureStep::refused;
  }
  // Reached only if the result matches none of the cases above; it then counts as not found.
  return CaptureStep::notFound;
}

int runDhgr2pc(int argc, char** argv) {
  platform::clearScreen();
  std::string input, outputBase;
  apple::DhgrImage image{};  // the run's own, zero at start
  if (argc < 2) {
    pcimage::printBanner(dhgr2pcProgram);
    pcimage::printUsage(dhgr2pcProgram);
    input = pcimage::promptLine("Enter Input FileName (Blank to Exit): ");
    if (input.empty()) return 1;
    outputBase = pcimage::promptLine("Enter Output FileBaseName (Blank for None) : ");
  } else {
    input = argv[1];
    if (argc > 2) outputBase = argv[2];
  }

  // Only the last "." separates the extension, so "..\PICS\SHIP.2FC" keeps its directory.
  size_t dot = input.rfind('.');
  // A name without a "." has no extension to choose a reader by, so it is refused before any file
  // is opened.
  if (dot == std::string::npos) return reportUnsupported(input);
  std::string base = input.substr(0, dot);
  if (outputBase.empty()) outputBase = base;
  if (pcimage::refuseLongNames(input, {outputBase + ".BMP"}, &dhgr2pcProgram)) return 1;
  // At most three characters are compared, so "2fcx" counts as "2FC". A name ending in "." gives
  // an empty extension, which matches no branch below and leaves read false.
  std::string extension = input.substr(dot + 1, 3);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  platform::noteTypedName(input);
  bool read = false;
  if (extension == "BMP" || extension == "BM2") {
    switch (convertDhgr2pcCapture(image, base, outputBase)) {
      case CaptureStep::converted:
        // Reads from outputBase, not base, because the conversion wrote its files there: with the
        // arguments SHOT.BMP OUT the picture comes from OUT.2FC.
        read = readWhole2fc(image, outputBase) == Whole2fcRead::read;
        break;
      case CaptureStep::notFound: break;
      case CaptureStep::refused: return 1;
    }
  } else if (extension == "2FC") {
    // Has to come before the read, since the rows missing from a short file would otherwise be
    // drawn black.
    if (refuseCutShort(base, false) != 0) return 1;
    read = readWhole2fc(image, base) == Whole2fcRead::read;
  } else if (extension == "BIN" || extension == "AUX") {
    if (refuseCutShort(base, true) != 0) return 1;
    read = apple::readDhgrPair(image, base) == 0;
  }
  if (!read) return reportUnsupported(input);
  // Must stay ahead of writeColourBmp, which creates the BMP under this name.
  if (pcimage::refuseOutputsOverInputs({outputBase + ".BMP"})) return 1;

  int status = pcimage::reportSave(writeColourBmp(image, outputBase), outputBase + ".BMP", "!");
  platform::printFarewell();
  return status;
}

}  // namespace dhgr2pc
