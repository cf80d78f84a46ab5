#include "grabdlgr/grabdlgr.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <optional>

#include "apple/lores_files.h"
#include "grabdlgr/capture.h"
#include "platform/cli.h"
#include "platform/console.h"
#include "platform/files.h"

namespace grabdlgr {

const char* const grabdlgrUsage =
    "Command line Usage is:\n"
    "  \"GRABDLGR AppleWinScreenGrab.BMP\" or\n"
    "  \"GRABDLGR MyNativeAppleII.DLO\" (or MyNativeAppleII.DL1)\n"
    "  if DL1, both files in DL1,DL2 file pair must be present...\n"
    "  \"GRABDLGR My6Line.TXT\"   (or My6Line.ASC)\n"
    "  \"GRABDLGR My6Line.TXT F6\" (narrower font option)\n"
    "  \"GRABDLGR My6Line.TXT FL\" (left justify font option)\n"
    "  \"GRABDLGR My6Line.TXT FC[color 0-16]\" (font color)\n"
    "Output default: 160 x 128 24-bit bmp with color palette\n"
    "           and: DLO and DL1,DL2 Apple II Native DLGR files.\n"
    "Output Palette Option:(turns palette off - default is on)\n"
    "  \"GRABDLGR AppleWinScreenGrab.BMP P\"\n"
    "Output Size Option:(turns double scale off - default is on)\n"
    "  \"GRABDLGR AppleWinScreenGrab.BMP S\"\n"
    "AppleWin Version Option: (force version - default is autodetect)\n"
    "\tversion 120 color mapping \"GRABDLGR AppleWinScreenGrab.BMP 120\"\n"
    "\tversion 117 color mapping \"GRABDLGR AppleWinScreenGrab.BMP 117\"\n"
    "\tversion 116 color mapping \"GRABDLGR AppleWinScreenGrab.BMP 116\"\n"
    "Example: \"GRABDLGR AppleWinScreenGrab.BMP P S 120\"\n"
    "  output:  tiny 80 x 48 bmp without palette in AWin 1.20 colors.\n"
    "FileName must use 8.3 character MS-DOS Naming... no Long Names!\n";

// Printed at most once, at the end of a run that deleted an older back-up and was not told to be
// quiet.
static const char* const backUpWarning =
    "WARNING! \"Back-Ups\" of duplicate filenames have been deleted!\n"
    "These deleted files are probably unrecovereable, so I hope\n"
    "you either don't care or have another copy. If that is the case\n"
    "I understand why you have ignored GRABDLGR's Back-Up messages in the past,\n"
    "and I apologize for this reminder... Otherwise you seem to be a little\n"
    "behind in your housekeeping. While it is probably too late to save the file(s)\n"
    "you have already lost... and keeping in mind that you are using GRABDLGR\n"
    "entirely at your own risk (like any other user of this program)\n"
    "*IF* you want to save away (or review) your other GRABDLGR \"Back-Ups\"...\n"
    "*NOW* (or even sooner) might be a very good time! (Later will be too late!)\n"
    "\"Back-Ups\" of the same basename *WILL* always be overwitten!\n"
    "Use the Q (quiet) command line switch to avoid *ALL* back-up messages.\n"
    "And may HAL be merciful!\n";

static void printBanner() {
  if (platform::quietRun()) return;
  std::fputs(
      "GRABDLGR Version 1.0 - AppleWin captures, lo-res files and text to Apple II double "
      "lo-res - (c) the sixkit developers\n",
      stdout);
}

// Compares directly instead of calling std::isdigit, which must not be given a negative char.
static bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number whose digits start at `at`, up to the first character that is not a
// digit (where `end` is then set); -1 when there is no digit there. Large values stay large
// without overflowing.
static int numberAt(const std::string& s, size_t at, size_t* end = nullptr) {
  if (at >= s.size() || !isDigit(s[at])) return -1;
  long value = 0;
  for (; at < s.size() && isDigit(s[at]); ++at) {
    value = value * 10 + (s[at] - '0');
    if (value > INT_MAX) value = INT_MAX;
  }
  if (end) *end = at;
  return static_cast<int>(value);
}

int versionNumber(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  // Parsing stops at the first non-digit, so " 120b" gives 120, while "v120" has no leading digit
  // and gives 0, the value for no version.
  int value = numberAt(text, at);
  return value < 0 ? 0 : value;
}

// Also rejects the -1 that numberAt returns for missing digits, so an option such as "FC" without
// a number leaves its setting as it was.
static bool isColour(int n) { return n >= 0 && n <= 15; }

// The number that makes up the rest of `u` from `at`; -1 when there is none or something
// follows it.
static int wholeNumberAt(const std::string& u, size_t at) {
  size_t end = 0;
  int n = numberAt(u, at, &end);
  return n >= 0 && end == u.size() ? n : -1;
}

// The text setting after F (global) or Rn (one line) that makes up the rest of `u` from `at`:
// L, M, 5, 6, 7, F, U (one line only), C, CE, B or BE with a colour (C also 16 to 18, the
// colour modes). False, with nothing changed, for anything else.
static bool applyTextOption(const std::string& u, size_t at, LineSettings& s, bool global,
                            TextSettings& text) {
  if (at >= u.size()) return false;
  const char c = u[at];
  if (at + 1 == u.size()) {
    switch (c) {
      case 'L': s.left = 1; return true;
      case 'M': s.left = 0; return true;
      case '5':
      case '6':
      case '7': s.glyphWidth = c - '0'; return true;
      case 'F': s.narrowing = 0; return true;
      case 'U':
        if (global) return false;
        s.narrowing = 1;
        return true;
      default: return false;
    }
  }
  if (c != 'C' && c != 'B') return false;
  const bool second = u[at + 1] == 'E';  // CE and BE: the stripe colours
  const int n = wholeNumberAt(u, at + 1 + (second ? 1 : 0));
  if (c == 'C' && !second && n >= 16 && n <= 18) {
    (n == 16 ? s.charRainbow : n == 17 ? s.rowRainbow : s.stripes) = 1;
    return true;
  }
  if (!isColour(n)) return false;
  if (second)
    (c == 'C' ? s.stripe1 : s.stripe2) = n;
  else if (c == 'C')
    s.colour = n;
  else
    (global ? text.fillColour : s.background) = n;
  return true;
}

bool applyGrabOption(const std::string& arg, GrabOptions& options) {
  std::string u = arg.substr(!arg.empty() && arg[0] == '-' ? 1 : 0);
  const std::string typed = u;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (u.empty()) return false;
  if (u.size() == 1) {
    switch (u[0]) {
      case 'T': options.overlayText = true; return true;
      case 'P': options.output.colourBars = false; return true;
      case 'S': options.output.doubleScale = false; return true;
      case 'Q': options.output.quiet = true; return true;
      default: break;
    }
  }
  switch (u[0]) {
    case 'B': {
      int n = wholeNumberAt(u, 1);
      if (!isColour(n)) return false;
      options.text.frameColour = n;
      return true;
    }
    case 'F': return applyTextOption(u, 1, options.text.global, true, options.text);
    case 'R':
      return u.size() > 1 && u[1] >= '0' && u[1] <= '5' &&
             applyTextOption(u, 2, options.text.lines[u[1] - '0'], false, options.text);
    default:
      if (wholeNumberAt(u, 0) < 0) return false;
      if (u == "1" || u == "2")
        options.output.single = u == "1";
      else
        options.versionText = typed;
      return true;
  }
}

static bool canOpen(const std::string& name) {
  if (name.size() >= platform::NAME_BUFFER_SIZE) return false;
  return platform::openInputFile(name) != nullptr;
}

// The flush is needed because a prompt ends without a line feed and could otherwise stay in the
// output buffer while the program waits for input.
static void prompt(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// The saved or error message of the native files of the mode.
static void reportNative(bool saved, const std::string& base, bool single) {
  const char* b = base.c_str();
  if (single)
    std::printf(saved ? "%s.SL2 and %s.SLO Saved!\n" : "Error saving %s.SL2 and %s.SLO!\n", b, b);
  else
    std::printf(
        saved ? "%s.DL1 & .DL2 and %s.DLO Saved!\n" : "Error saving %s.DL1 & .DL2 and %s.DLO!\n", b,
        b);
}

// The BMP of a text or native input: an older BMP is backed up to .DIB once the new one is
// complete, and is never written over when that back-up fails. True when it is written.
static bool writeBmpOfPicture(const std::string& base, const apple::LoresImage& image,
                              const GrabOptions& options, BackUpLog& log) {
  const bool created =
      writeLoresBmpBackingUp(base, image, options.output, "DIB", log) == SaveResult::Saved;
  std::printf(created ? "%s.BMP Created!\n" : "Error creating %s.BMP!\n", base.c_str());
  return created;
}

enum class InputKind { None, Capture, BackUpCapture, Native, Text };

static InputKind kindOfExtension(const std::string& ext) {
  if (ext == "BMP") return InputKind::Capture;
  if (ext == "256") return InputKind::BackUpCapture;
  for (const char* native : {"DLO", "DTO", "DL1", "DL2", "SLO", "STO", "SL2"})
    if (ext == native) return InputKind::Native;
  if (ext == "TXT" || ext == "ASC") return InputKind::Text;
  return InputKind::None;
}

namespace {

// What one run reads, converts and writes.
struct GrabRun {
  std::string input;  // the name as typed
  std::string base;   // the input up to its extension's "."
  GrabOptions options;
  int captureVersion = 0;
  apple::LoresImage image{};  // the picture being converted
  BackUpLog log;
};

}  // namespace

// The input name and the options, from the arguments or, when there are none, asked for. The
// exit code when the run ends here.
static std::optional<int> readArguments(const std::vector<std::string>& args, GrabRun& run) {
  if (args.empty()) {
    std::fputs(grabdlgrUsage, stdout);
    for (;;) {
      prompt("Enter Input FileName (Blank to Exit): ");
      run.input = platform::readLine();
      if (run.input.empty()) {
        platform::printFarewell();
        return 1;
      }
      if (canOpen(run.input)) break;
      std::printf("%s could not be opened!\n", run.input.c_str());
    }
    prompt("Enter Version Number (Blank for None) : ");
    run.options.versionText = platform::readLine();
    return std::nullopt;
  }
  run.input = args[0];
  if (platform::refuseLongName(stdout, run.input)) return 1;
  if (!canOpen(run.input)) {
    std::printf("%s could not be opened!\n", run.input.c_str());
    std::puts("Here are some things to look for besides spelling errors...");
    if (run.input.size() > 12)
      std::puts("FileName must use 8.3 character MS-DOS Naming...no Long Names!");
    std::puts(
        "File must exist, must not be locked,\n"
        "and you must have full access including read and write privileges.\n"
        "Exiting");
    return 1;
  }
  for (size_t i = 1; i < args.size(); ++i) {
    if (!applyGrabOption(args[i], run.options)) {
      std::printf("%s is not an option GRABDLGR can read (grabdlgr --help lists them).\n",
                  args[i].c_str());
      return 2;
    }
  }
  return std::nullopt;
}

static void reportUnsupported(const GrabRun& run) {
  std::printf("%s is an Unsupported Format or cannot be opened.\n", run.input.c_str());
}

// The native files are written over whatever their names lead to; the BMP's name is always
// backed up first, so only the native files can reach an input through a link. True, said so,
// when one would.
static bool nativeFilesOverInput(const GrabRun& run) {
  apple::LoresOptions nativeFiles;
  nativeFiles.low = run.options.output.single;
  for (const std::string& name : apple::loresFileNames(run.base, nativeFiles))
    if (platform::refuseOutputOverInput(stdout, name)) return true;
  return false;
}

// A text file drawn on a blank picture: the native files, then the BMP. These convert* return
// whether the run failed.
static bool convertText(GrabRun& run) {
  const GrabOptions& options = run.options;
  if (renderTextFile(run.image, run.base, options.overlayText, options.text) != TextDrawn::Drawn) {
    reportUnsupported(run);
    return true;
  }
  if (nativeFilesOverInput(run)) return true;
  const bool saved =
      writeNativeLores(run.base, run.image, options.output, run.log) == SaveResult::Saved;
  reportNative(saved, run.base, options.output.single);
  const bool created = writeBmpOfPicture(run.base, run.image, options, run.log);
  return !saved || !created;
}

// A native lo-res file: its BMP, framed, with the text file drawn over it when asked.
static bool convertNative(GrabRun& run) {
  const GrabOptions& options = run.options;
  if (readNativeLores(run.input, run.base, run.image) != 0) {
    reportUnsupported(run);
    return true;
  }
  drawFrame(run.image, options.text);
  if (options.overlayText) (void)renderTextFile(run.image, run.base, true, options.text);
  return !writeBmpOfPicture(run.base, run.image, options, run.log);
}

// An emulator capture (.BMP, or its back-up .256): the native files, and the BMP in the
// capture's place.
static bool convertCapture(GrabRun& run, bool fromBackUp) {
  const GrabOptions& options = run.options;
  if (readAppleWinLoresCapture(run.base, fromBackUp, run.captureVersion, run.image) !=
      CaptureRead::Read) {
    reportUnsupported(run);
    return true;
  }
  if (nativeFilesOverInput(run)) return true;
  const int version = run.captureVersion;
  if (version == 116 || version == 117 || version == 120)
    std::printf("Using Color Mapping for AppleWin Version %d.\n", version);
  // The capture gives up its name for the BMP written below; if it cannot, the BMP is not
  // written, so the capture is never overwritten. (It is renamed first, as its message comes
  // first; a BMP that then fails leaves it as .256, nothing lost.)
  int keptCapture = fromBackUp ? 0 : backUpFile(run.base, "BMP", "256", options.output, run.log);
  drawFrame(run.image, options.text);
  if (options.overlayText) (void)renderTextFile(run.image, run.base, true, options.text);
  const bool saved =
      writeNativeLores(run.base, run.image, options.output, run.log) == SaveResult::Saved;
  reportNative(saved, run.base, options.output.single);
  const bool converted =
      keptCapture == 0 && writeLoresBmp(run.base, run.image, options.output) == 0;
  if (converted)
    std::printf("%s.BMP Converted/Saved!\n", run.base.c_str());
  else
    std::printf("Error converting/saving %s.BMP!\n", run.base.c_str());
  return !saved || !converted;
}

int runGrabdlgr(const std::vector<std::string>& args) {
  platform::clearScreen();
  printBanner();

  GrabRun run;
  if (std::optional<int> status = readArguments(args, run)) return *status;
  run.captureVersion = versionNumber(run.options.versionText);
  applyLineColourRule(run.options.text);
  run.options.text.single = run.options.output.single;

  const size_t dot = run.input.rfind('.');
  std::string extension = dot == std::string::npos ? "" : run.input.substr(dot + 1, 3);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const InputKind kind = kindOfExtension(extension);
  if (kind == InputKind::None) {
    std::printf(
        "%s is an Unsupported FileType.\nSupported Extensions are BMP,DLO,DL1,DL2,TXT or ASC.\n",
        run.input.c_str());
    return 1;
  }
  run.base = run.input.substr(0, dot);

  bool failed = false;
  switch (kind) {
    case InputKind::Text: failed = convertText(run); break;
    case InputKind::Native: failed = convertNative(run); break;
    case InputKind::Capture:
    case InputKind::BackUpCapture:
      failed = convertCapture(run, kind == InputKind::BackUpCapture);
      break;
    case InputKind::None: break;
  }

  if (run.log.deleted != 0 && !run.options.output.quiet) std::fputs(backUpWarning, stdout);
  platform::printFarewell();
  return failed ? 1 : 0;
}

}  // namespace grabdlgr
