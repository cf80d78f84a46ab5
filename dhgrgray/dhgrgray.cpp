/*
 * Converts between double hi-res files and monochrome BMPs, with the input's extension deciding
 * the direction. Double hi-res files are read into one image and saved as a BMP. A BMP is first
 * tried as a screen capture; if it is one, the run goes on to save a monochrome BMP, and if not,
 * it is parsed as a monochrome picture and saved as double hi-res files. Outputs share the input's
 * base name, so they are checked against the inputs before each save.
 */
#include "dhgrgray/dhgrgray.h"

#include <cctype>
#include <cstdio>

#include "dhgrgray/monobmp.h"
#include "pcimage/canvas.h"
#include "pcimage/dhgrcapture.h"
#include "platform/console.h"
#include "platform/files.h"

namespace dhgrgray {

const pcimage::PictureProgram dhgrgrayProgram = {
    {"dhgrgray",
     "Apple II double hi-res pictures to 560-dot monochrome BMPs, and such BMPs (or emulator "
     "screen captures) back to double hi-res files",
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
     "All input filenames must be entered with extensions.\n"},
    "DHGRGRAY Version 1.0\n"
    "Double hi-res to monochrome BMP and back, part of the sixkit Apple II picture tools\n",
};

namespace {

int reportUnsupported(const std::string& input) {
  pcimage::printBanner(dhgrgrayProgram);
  pcimage::printUnsupported(input);
  return 1;
}

}  // namespace

// Separates a file that cannot be opened, which ends the run, from one that is merely no capture,
// which the caller may still parse as a monochrome BMP.
dhgrgray::CaptureStep convertDhgrgrayCapture(apple::DhgrImage& picture, const std::string& input,
                                             const std::string& base) {
  // The file is opened only as a test; the temporary is gone before convertCaptureFiles starts.
  if (!platform::openInputFile(input)) {
    pcimage::printBanner(dhgrgrayProgram);
    std::printf("%s cannot be opened.\n", input.c_str());
    return CaptureStep::refused;
  }

  pcimage::CaptureConversion conversion;
  switch (pcimage::convertCaptureFiles(picture, base, base, false, conversion)) {
    case pcimage::CaptureConversionResult::converted: return CaptureStep::converted;
    case pcimage::CaptureConversionResult::notFound:
    // Since the input could be opened above, notFound is treated like notACapture and prints
    // nothing, leaving the caller to try the other format.
    case pcimage::CaptureConversionResult::notACapture: return CaptureStep::notACapture;
    case pcimage::CaptureConversionResult::cannotCreate:
      pcimage::printBanner(dhgrgrayProgram);
      pcimage::printCannotCreate(conversion.failedName);
      return CaptureStep::refused;
  }
  return CaptureStep::notACapture;
}

int runDhgrgray(int argc, char** argv) {
  platform::clearScreen();
  std::string input;
  apple::DhgrImage image{};  // the run's own, zero at start
  bool tall = true;
  if (argc < 2) {
    pcimage::printBanner(dhgrgrayProgram);
    pcimage::printUsage(dhgrgrayProgram);
    input = pcimage::promptLine("Enter Input FileName (Blank to Exit): ");
    if (input.empty()) return 1;
  } else {
    input = argv[1];
    // Only the first three characters count, so "192" and "1920" both choose the squashed height,
    // while "19" keeps the tall one.
    if (argc > 2 && std::string(argv[2]).compare(0, 3, "192") == 0) tall = false;
  }

  // The base name ends at the first "." of the last path component.
  size_t dot = platform::baseNameDot(input);
  // Without a "." dot is npos: the whole name becomes the base and the extension stays empty,
  // which the test below refuses. SHIP.OLD.2FC splits at its first ".", giving the extension OLD,
  // and is refused too.
  std::string base = input.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : input.substr(dot + 1, 3);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (extension != "BMP" && extension != "2FC" && extension != "BIN" && extension != "AUX") {
    pcimage::printBanner(dhgrgrayProgram);
    std::printf("%s is an Unsupported Format. File extension not recognized.\n", input.c_str());
    return 1;
  }
  if (pcimage::refuseLongNames(input, {base + ".BMP"}, &dhgrgrayProgram)) return 1;

  platform::noteTypedName(input);
  bool read = false;
  if (extension == "BMP") {
    const dhgrgray::CaptureStep step = convertDhgrgrayCapture(image, input, base);
    if (step == dhgrgray::CaptureStep::refused) return 1;
    // After a converted capture the image is used as the conversion left it, with no reading back,
    // and control falls through to the BMP save at the end.
    read = step == dhgrgray::CaptureStep::converted;
    if (!read) {
      // The reverse direction, from a BMP to double hi-res files, is completed in this block and
      // returns from it. The height argument therefore has no effect here.
      if (parseMonoBmp(image, base) != MonoBmpRead::read) return reportUnsupported(input);
      if (pcimage::refuseOutputsOverInputs(pcimage::dhgrFileNames(base))) return 1;
      int status =
          pcimage::reportSave(apple::writeDhgrFiles(image, base), pcimage::dhgrFileList(base), "!");
      platform::printFarewell();
      return status;
    }
  } else {
    // A file shorter than its banks is damaged: its missing rows would come out black.
    pcimage::PictureRead held = pcimage::dhgrFilesHold(base, extension != "2FC");
    if (held.damaged()) {
      pcimage::printBanner(dhgrgrayProgram);
      return pcimage::printDamaged(held);
    }
    // The comparison with 0 applies to whichever reader was chosen, because the parentheses
    // enclose the whole conditional.
    read = (extension == "2FC" ? apple::readDhgr2fc(image, base)
                               : apple::readDhgrPair(image, base)) == 0;
  }
  if (!read) return reportUnsupported(input);
  // Comes after the picture is in memory but before writeMonoBmp creates the file.
  if (pcimage::refuseOutputsOverInputs({base + ".BMP"})) return 1;

  int status = pcimage::reportSave(writeMonoBmp(image, base, tall), base + ".BMP", "!");
  platform::printFarewell();
  return status;
}

}  // namespace dhgrgray
