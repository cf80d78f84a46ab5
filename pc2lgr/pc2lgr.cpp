/*
 * Converts a PC picture to Apple II lo-res files by one of two routes. The canvas readers are
 * tried first, and a picture they take goes through the clip preview, whose pixels are fetched one
 * at a time while writing. A file they do not take is offered to the 24-bit reader, which fills a
 * LoresImage that is written without any preview. Both routes share the options, the output names
 * and the check against overwriting inputs. The exit code is 2 for an unreadable option and 1 for
 * a blank name or a refused or unreadable file.
 */
#include "pc2lgr/pc2lgr.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "apple/lores.h"
#include "apple/lores_files.h"
#include "pc2lgr/interactive.h"
#include "pcimage/canvas.h"
#include "pcimage/picture_cli.h"
#include "pcimage/truecolour.h"
#include "platform/console.h"
#include "platform/files.h"

namespace pc2lgr {

const pcimage::PictureProgram pc2lgrProgram = {
    {"pc2lgr",
     "PC pictures (24-bit BMPs, or CGA PCX, BSAVE screens and 16-colour BMPs clipped on the "
     "VGA preview) to Apple II lo-res and double lo-res files",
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
     " (24 bit BMP's only)  \"PC2LGR My24Bit.BMP OutfileBaseName L T\"\n"},
    "PC2LGR Version 3.0 - PC pictures to Apple II lo-res - (c) the sixkit developers\n",
};

// "T", "t", "-T" or "-t" for the letter T.
static bool isOption(const std::string& arg, char letter) {
  // Only one dash is removed: "-" becomes empty and "--T" becomes "-T", and neither has the single
  // character an option needs.
  const std::string word = !arg.empty() && arg[0] == '-' ? arg.substr(1) : arg;
  return word.size() == 1 && (word[0] == letter || word[0] == letter - 'A' + 'a');
}

// The first argument is taken as the input name whatever it looks like; the rest may come in any
// order. "A.BMP OUT L T" gives outputBase OUT with low and top set, and so does "A.BMP T OUT L".
Pc2lgrArguments parsePc2lgrArguments(const std::vector<std::string>& args) {
  Pc2lgrArguments parsed;
  if (args.empty()) return parsed;
  parsed.inputName = args[0];
  bool haveOutput = false;
  // At most three arguments after the input are looked at, enough for an output name and both
  // options; later ones are ignored.
  for (size_t i = 1; i < args.size() && i < 4; ++i) {
    const std::string& arg = args[i];
    // An option is accepted once. A second bare "T" falls through to the output name, while a
    // second "-T" is caught by its dash and becomes badOption.
    if (isOption(arg, 'T') && !parsed.top) {
      parsed.top = true;
    } else if (isOption(arg, 'L') && !parsed.low) {
      parsed.low = true;
    } else if (!arg.empty() && arg[0] == '-') {
      // Never an output name: "-L" given twice, or an option there is not.
      if (parsed.badOption.empty()) parsed.badOption = arg;
    } else if (!haveOutput) {
      // The first plain word is the output name; further plain words are dropped without a
      // message.
      parsed.outputBase = arg;
      haveOutput = true;
    }
  }
  return parsed;
}

// The saved or error message for the files of the options; the exit code for it.
static int reportLoresSave(int status, const std::string& outputBase,
                           const apple::LoresOptions& options) {
  // The options go into the file list as well, so the message names the files that belong to this
  // kind of output.
  return pcimage::reportSave(status, apple::loresFileList(outputBase, options), ".");
}

int runPc2lgr(const std::vector<std::string>& args) {
  platform::clearScreen();
  pcimage::printBanner(pc2lgrProgram);

  Pc2lgrArguments parsed;
  // Only the two names are asked for here, so both options stay off in a prompted run.
  if (args.empty()) {
    pcimage::printUsage(pc2lgrProgram);
    parsed.inputName = pcimage::promptLine("Enter Input FileName (Blank to Exit): ");
    if (parsed.inputName.empty()) return 1;
    parsed.outputBase = pcimage::promptLine("Enter OutputFile BaseName (Blank for Default) : ");
  } else {
    parsed = parsePc2lgrArguments(args);
    if (!parsed.badOption.empty()) {
      std::printf("%s is not an option PC2LGR can read (pc2lgr --help lists them).\n",
                  parsed.badOption.c_str());
      // Returned before the canvas is made or any file is opened.
      return 2;
    }
  }
  apple::LoresOptions options;
  options.top = parsed.top;
  options.low = parsed.low;
  if (options.top || options.low)
    std::printf("Current Options: T=%s (40 line output) * L=%s (lo-res output)\n",
                options.top ? "TRUE" : "FALSE", options.low ? "TRUE" : "FALSE");

  // The 320 x 200 canvas of the interactive readers, taken once for the run and zeroed.
  const std::unique_ptr<pcimage::Canvas> canvas = pcimage::makeCanvas();
  if (!canvas) {
    std::fputs("Out of Memory...\n", stdout);
    return 1;
  }

  platform::noteTypedName(parsed.inputName);
  std::string baseName = platform::cutBaseName(parsed.inputName);
  std::string outputBase = parsed.outputBase.empty() ? baseName : parsed.outputBase;
  // The run's working colour map, which a 16-colour BMP rewrites from its palette.
  apple::PcColourMap pcToLores = apple::defaultPcToLores;

  // A name beyond the system's path limit is refused as such; base names too long for
  // "%s.EXT" are refused by the readers themselves.
  const std::vector<std::string> outputs = apple::loresFileNames(outputBase, options);
  // Needs the final output names, which depend on the options and on the default base name, so it
  // follows both; nothing has been read yet.
  if (pcimage::refuseLongNames(parsed.inputName, outputs)) return 1;
  // Takes the pictures that need clipping. A 24-bit BMP is left for readTrueColourBmp further
  // down.
  pcimage::PictureRead read = readCanvasPicture(baseName, *canvas, pcToLores);
  if (read.taken()) {
    if (pcimage::refuseOutputsOverInputs(outputs)) return 1;
    vga::PreviewColours colours;
    // Holds a pointer to the canvas and is itself passed by address to writeLoresFiles, so both
    // must live until the files are written.
    CanvasClip clip;
    const bool saved = clipCanvas(*canvas, colours, clip) == vga::ClipOutcome::save;
    // clipCanvas has already gone back to text mode, so the banner and the messages after it land
    // on the text screen.
    pcimage::printBanner(pc2lgrProgram);
    int status = 0;
    if (saved)
      status =
          reportLoresSave(apple::writeLoresFiles(outputBase, clippedCanvasPixel, &clip, options),
                          outputBase, options);
    else
      std::fputs("Exiting without saving...\n", stdout);
    platform::printFarewell();
    return status;
  }

  apple::LoresImage loresImage;
  // Skipped for a damaged picture, because a second read would replace the result that says what
  // was wrong. Otherwise the new result takes over, and the tests below serve both readers.
  if (!read.damaged()) read = pcimage::readTrueColourBmp(baseName, loresImage, pcToLores);
  if (read.damaged()) return pcimage::printDamaged(read);
  if (!read.taken()) {
    pcimage::printUnsupported(parsed.inputName);
    pcimage::explainRefusal(read, "only uncompressed 24-bit and 16-colour BMPs are read");
    return 1;
  }
  // The clip route made this check before its preview; here it is the last step before writing.
  if (pcimage::refuseOutputsOverInputs(outputs)) return 1;
  int status =
      reportLoresSave(writeLoresFiles(outputBase, loresImage, options), outputBase, options);
  platform::printFarewell();
  return status;
}

}  // namespace pc2lgr
