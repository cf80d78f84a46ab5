#include "pc2lgr/pc2lgr.h"

#include <cstdint>
#include <cstdio>

#include "apple/lores.h"
#include "pc2lgr/interactive.h"
#include "apple/lores_files.h"
#include "pcimage/canvas.h"
#include "pcimage/truecolour.h"
#include "platform/console.h"
#include "platform/files.h"

static void printBanner() {
  std::fputs("PC2LGR Version 3.0 - PC pictures to Apple II lo-res - (c) the sixkit developers\n",
             stdout);
}

static void printUsage() {
  std::fputs(
      "Non-Interactive Conversion    24Bit.BMP (sizes below - supported colors only)\n"
      " (\"screens\" 160 x 96, 160 x 128, 80 x 48 and \"minipix\" 88 x 52, 176 x 104)\n"
      "Interactive Conversion        CGA.PCX, CGA.BAS, 16Color.BMP\n"
      " (\"minipix\" clips - \"9 clip canvas\" or 16 color \"fragment\" - sizes below)\n"
      "Command line Usage is \"PC2LGR MyCGA.PCX\"     (320 x 200 9 clip canvas)\n"
      "       80 x 48 output \"PC2LGR MyBSAVE.BAS\"   (320 x 200 9 clip canvas)\n"
      "                      \"PC2LGR My16Color.BMP\" (320 x 200 max fragment size)\n"
      " MS-DOS 8.3 style     \"PC2LGR My24Bit.BMP\"   (assorted sizes listed at top)\n"
      " File Names Only      \"PC2LGR MyCGA.PCX OutfileBaseName\"\n"
      "                      \"PC2LGR MyBSAVE.BAS OutfileBaseName\"\n"
      "                      \"PC2LGR My16Color.BMP OutfileBaseName\"\n"
      "                      \"PC2LGR My24Bit.BMP OutfileBaseName\"\n"
      "Option:80 x 40 output \"PC2LGR MyInputfile T\" (Top - mixed mode image)\n"
      "                      \"PC2LGR MyInputfile OutfileBaseName T\"\n"
      "Option:40 x 48 output \"PC2LGR My24Bit.BMP L\" (Low - single lo-res)\n"
      " (24 bit BMP's only)  \"PC2LGR My24Bit.BMP OutfileBaseName L\"\n"
      "Both Options          \"PC2LGR My24Bit.BMP L T\"\n"
      " (24 bit BMP's only)  \"PC2LGR My24Bit.BMP OutfileBaseName L T\"\n",
      stdout);
}

static bool isOption(const std::string& arg, char letter) {
  return arg.size() == 1 && (arg[0] == letter || arg[0] == letter - 'A' + 'a');
}

Pc2lgrArguments parsePc2lgrArguments(const std::vector<std::string>& args) {
  Pc2lgrArguments parsed;
  if (args.empty()) return parsed;
  parsed.inputName = args[0];
  bool haveOutput = false;
  for (size_t i = 1; i < args.size() && i < 4; ++i) {
    const std::string& arg = args[i];
    if (isOption(arg, 'T') && !parsed.top) {
      parsed.top = true;
    } else if (isOption(arg, 'L') && !parsed.low) {
      parsed.low = true;
    } else if (!haveOutput) {
      parsed.outputBase = arg;
      haveOutput = true;
    }
  }
  return parsed;
}

static void printSaveResult(int status, const std::string& outputBase,
                            const LoresOptions& options) {
  std::string list = loresFileList(outputBase, options);
  if (status == 0)
    std::printf("%s Saved!\n", list.c_str());
  else
    std::printf("Error saving %s.\n", list.c_str());
}

// The picture being converted; static like the other large buffers of the run.
static LoresImage loresImage;

int runPc2lgr(const std::vector<std::string>& args) {
  clearScreen();
  printBanner();

  Pc2lgrArguments parsed;
  if (args.empty()) {
    printUsage();
    std::fputs("Enter Input FileName (Blank to Exit): ", stdout);
    std::fflush(stdout);
    parsed.inputName = readLine();
    if (parsed.inputName.empty()) return 1;
    std::fputs("Enter OutputFile BaseName (Blank for Default) : ", stdout);
    std::fflush(stdout);
    parsed.outputBase = readLine();
  } else {
    parsed = parsePc2lgrArguments(args);
  }
  LoresOptions options;
  options.top = parsed.top;
  options.low = parsed.low;
  if (options.top || options.low)
    std::printf("Current Options: T=%s (40 line output) * L=%s (lo-res output)\n",
                options.top ? "TRUE" : "FALSE", options.low ? "TRUE" : "FALSE");

  // The 320 x 200 canvas of the interactive readers, taken once for the run and zeroed.
  uint8_t* canvas = allocateCanvas();
  if (!canvas) {
    std::fputs("Out of Memory...\n", stdout);
    return 1;
  }

  // A name as typed that does not fit its 128-byte buffer is refused like a file that cannot be
  // opened; base names too long for "%s.EXT" are refused by the readers themselves.
  noteTypedName(parsed.inputName);
  std::string baseName = cutBaseName(parsed.inputName);
  std::string outputBase = parsed.outputBase.empty() ? baseName : parsed.outputBase;
  bool nameFits = parsed.inputName.size() < PICTURE_NAME_SIZE;

  if (nameFits && readCanvasPicture(baseName, canvas) == 0) {
    CanvasClip clip;
    int saved = clipCanvas(canvas, clip);
    printBanner();
    if (saved)
      printSaveResult(writeLoresFiles(outputBase, clippedCanvasPixel, &clip, options), outputBase,
                      options);
    else
      std::fputs("Exiting without saving...\n", stdout);
    freeCanvas(canvas);
    printFarewell();
    return 0;
  }

  if (!nameFits || readTrueColourBmp(baseName, loresImage) != 0) {
    std::printf("%s is an Unsupported Format or cannot be opened.\n", parsed.inputName.c_str());
    freeCanvas(canvas);
    return 1;
  }
  printSaveResult(writeLoresFiles(outputBase, loresImage, options), outputBase, options);
  freeCanvas(canvas);
  printFarewell();
  return 0;
}
