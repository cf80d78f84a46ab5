/*
 * The command line of the program: it parses the arguments, then either converts a picture into
 * Apple II screen files or turns such a file into a PNG. A conversion settles all output names and
 * refuses clashes before it opens the picture, streams the decoded rows into a grid, makes the
 * screen from that grid, writes its files and finally the optional preview. Viewing reads a screen
 * back and shares the preview writer. Functions print their own error message and return 1, so
 * callers only pass the code on.
 */
#include "sixpic/sixpic.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cli.h"
#include "platform/files.h"
#include "sixpic/convert.h"
#include "sixpic/decode.h"
#include "sixpic/pngwrite.h"

namespace sixpic {

namespace {

const char* const USAGE =
    "usage: sixpic INPUT -m MODE [-o BASE] [-d DITHER] [--fit|--fill|--stretch]\n"
    "              [--palette ntsc|toolkit] [--preview FILE.png]\n"
    "       sixpic --view FILE [-m dhgr-mono] [--palette ntsc|toolkit] [--preview FILE.png]\n"
    "\n"
    "  INPUT      a PNG, JPEG or BMP picture of any size\n"
    "  -m MODE    lgr        40 x 48 lo-res: BASE.SLO, BASE.SL2\n"
    "             dlgr       80 x 48 double lo-res: BASE.DLO, BASE.DL1, BASE.DL2\n"
    "             dhgr       140 x 192 double hi-res colour: BASE.2FC, BASE.AUX, BASE.BIN\n"
    "             dhgr-mono  560 x 192 double hi-res dots: BASE.2FC, BASE.AUX, BASE.BIN\n"
    "             hgr        280 x 192 hi-res: BASE.BIN (page 1), BASE.BOT (192 rows)\n"
    "  -o BASE    the output name without extension (default: INPUT without its own)\n"
    "  -d DITHER  none, floyd (the default), atkinson or bayer\n"
    "  --fit      the whole picture on the 4:3 screen, black bars round it (the default)\n"
    "  --fill     the screen filled, the picture cropped\n"
    "  --stretch  the whole picture on the whole screen\n"
    "  --palette  the double hi-res colours matched and shown: ntsc, as an NTSC screen shows\n"
    "             them (the default, the lo-res modes' colours), or toolkit, pc2dhgr's and\n"
    "             dhgr2pc's\n"
    "  --preview FILE.png  also write what the Apple II screen shows, 560 x 384\n"
    "  --view FILE  a .SLO .SL2 .DLO .DL1 .DL2 .2FC .AUX .BIN or .BOT file to a PNG\n"
    "             (FILE without its extension + .PNG unless --preview names one)\n"
    "\n"
    "Exit status: 0 when every file was written, 1 otherwise.\n";

const platform::ProgramInfo INFO = {
    "sixpic", "pictures to Apple II lo-res, double lo-res, double hi-res and hi-res", USAGE};

// An empty string means that the option was not given, which is why the parser refuses empty
// values for -o, --preview and --view. The mode is optional because --view works without one.
struct Arguments {
  std::string input, base, preview, view;
  std::optional<Mode> mode;
  Dither dither = Dither::Floyd;
  FitMode fit = FitMode::Letterbox;
  DhgrColours colours = DhgrColours::Ntsc;
};

// Returning the exit code lets the parser report and leave in one statement.
int usageError(const std::string& message) {
  std::fprintf(stderr, "sixpic: %s\nTry 'sixpic --help' for more.\n", message.c_str());
  return 1;
}

// 0, or the exit code after an error message.
int parseArguments(int argc, char** argv, Arguments& a) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so that the loop does not
    // parse it again. It takes whatever follows, also a word that begins with a dash: "-o -x" sets
    // the base to "-x".
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    // After "--" every argument counts as the input, which allows a picture whose name begins with
    // a dash. A lone "-" is taken as a name as well.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (!a.input.empty()) return usageError("one input picture only: " + a.input + " and " + arg);
      a.input = arg;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-m" || arg == "--mode") {
      if (!value(v)) return usageError(arg + " needs a mode");
      a.mode = findMode(v);
      if (!a.mode) return usageError("unknown mode " + v + " (lgr, dlgr, dhgr, dhgr-mono, hgr)");
    } else if (arg == "-o" || arg == "--output") {
      if (!value(a.base) || a.base.empty()) return usageError(arg + " needs a base name");
    } else if (arg == "-d" || arg == "--dither") {
      if (!value(v)) return usageError(arg + " needs a dither");
      // The position in this list is cast to Dither below, so the order must match that enum.
      static const char* const names[] = {"none", "floyd", "atkinson", "bayer"};
      int found = -1;
      for (int d = 0; d < 4; ++d)
        if (v == names[d]) found = d;
      if (found < 0) return usageError("unknown dither " + v + " (none, floyd, atkinson, bayer)");
      a.dither = static_cast<Dither>(found);
    } else if (arg == "--fit") {
      a.fit = FitMode::Letterbox;
    } else if (arg == "--fill") {
      a.fit = FitMode::Fill;
    } else if (arg == "--stretch") {
      a.fit = FitMode::Stretch;
    } else if (arg == "--palette") {
      if (!value(v)) return usageError("--palette needs ntsc or toolkit");
      if (v != "ntsc" && v != "toolkit")
        return usageError("unknown palette " + v + " (ntsc, toolkit)");
      a.colours = v == "ntsc" ? DhgrColours::Ntsc : DhgrColours::Toolkit;
    } else if (arg == "--preview") {
      if (!value(a.preview) || a.preview.empty()) return usageError("--preview needs a file name");
    } else if (arg == "--view") {
      if (!value(a.view) || a.view.empty()) return usageError("--view needs a file name");
    } else {
      return usageError("unknown option " + arg);
    }
  }
  // The checks across options wait until all arguments are read, so the order in which they were
  // given does not matter.
  if (!a.view.empty()) {
    if (!a.input.empty()) return usageError("--view takes no input picture besides its file");
    // The file's kind gives the mode; only a double hi-res file can be read in two ways, as colour
    // or as dots, and -m settles that.
    if (a.mode && *a.mode != Mode::DhgrMono) return usageError("--view takes -m dhgr-mono only");
    return 0;
  }
  // With --view ruled out, both an input and a mode are required; runConvert relies on this when
  // it dereferences the mode.
  if (a.input.empty()) return usageError("no input picture");
  if (!a.mode) return usageError("no mode: give -m lgr, dlgr, dhgr, dhgr-mono or hgr");
  return 0;
}

// The progress line: shown only once a step has taken a second, then updated in place.
struct Progress {
  // The clock starts when the object is made, so each long step gets its own Progress, made just
  // before the step.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double lastShown = -1;
  const char* what = "reading";
  const char* name = "";
  bool shown = false;
  bool toTerminal = platform::standardErrorIsTerminal();
};

double secondsSince(const Progress& p) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - p.start).count();
}

// Called back through a plain function pointer, with the Progress as its context. The share done
// is a fraction: 0.5 prints as 50%.
void showProgress(void* context, double done) {
  auto* p = static_cast<Progress*>(context);
  if (!p->toTerminal) return;
  const double t = secondsSince(*p);
  // Nothing appears in the first second, and after that at least a quarter of a second passes
  // between updates, however often the callback runs.
  if (t < 1.0 || t - p->lastShown < 0.25) return;
  p->lastShown = t;
  p->shown = true;
  // The carriage return goes back to the start of the line, so each update overwrites the last.
  // Without a newline the text needs the explicit flush to be sure to appear.
  std::fprintf(stderr, "\rsixpic: %s %s: %3d%%", p->what, p->name, static_cast<int>(done * 100));
  std::fflush(stderr);
}

// Completes the line with a newline so that later messages start on their own. A step that showed
// no progress prints nothing here either.
void endProgress(Progress& p, const char* what) {
  if (p.shown) std::fprintf(stderr, "\rsixpic: %s %s: %s\n", p.what, p.name, what);
  p.shown = false;
}

int writePreview(const AppleScreen& screen, const std::string& name) {
  // A double hi-res preview says which colours it shows, on the console and in the PNG.
  const bool colour = screen.mode == Mode::Dhgr;
  const bool ntsc = screen.colours == DhgrColours::Ntsc;
  const char* comment = !colour ? nullptr
                        : ntsc
                            ? "Apple II double hi-res in the measured NTSC colours"
                            : "Apple II double hi-res in the toolkit's colours (pc2dhgr, dhgr2pc)";
  FILE* f = platform::createFile(name);
  // The PNG is written while the arguments are evaluated, and its result tells closeWritten
  // whether the contents are complete. Either failure ends in the same message.
  if (!f || platform::closeWritten(f, writePng(f, renderScreen(screen), comment) == 0) != 0) {
    std::fprintf(stderr, "sixpic: %s cannot be written\n", name.c_str());
    return 1;
  }
  std::printf("sixpic: wrote %s%s\n", name.c_str(),
              !colour ? ""
              : ntsc  ? " (measured NTSC colours)"
                      : " (toolkit colours)");
  return 0;
}

bool replacesInput(const std::string& output, const std::string& input) {
  // Two tests, since an output can be the input under another name already, or take its place once
  // it is written.
  if (!platform::sameFile(output, input) && !platform::outputReplaces(output, input)) return false;
  std::fprintf(stderr, "sixpic: %s is the input; give another name with -o or --preview\n",
               output.c_str());
  return true;
}

// The file that writing `name` would replace: symbolic links followed, also one whose target
// does not exist yet (as the outputs of this run do not before it writes them), the rest made
// absolute. Two names of one such path are one file.
std::string writtenPath(const std::string& name) {
  namespace fs = std::filesystem;
  // The error_code overloads report failure through e instead of throwing, so an odd path leads to
  // the fallback below and not to an exception.
  std::error_code e;
  fs::path p = fs::absolute(platform::hostPath(name), e);
  // The limit of 40 ends the walk when links point at each other in a circle.
  for (int links = 0; links < 40 && fs::is_symlink(p, e); ++links) {
    const fs::path target = fs::read_symlink(p, e);
    if (e) break;
    // A relative target counts from the directory of the link: /a/out pointing to b/pic becomes
    // /a/b/pic.
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  // weakly_canonical accepts a path whose last parts do not exist yet. If it fails, the path is
  // only tidied as text, without asking the file system.
  const fs::path resolved = fs::weakly_canonical(p, e);
  return (e ? p.lexically_normal() : resolved).string();
}

// The preview may not be one of the screen files: writing it last would replace that file.
bool previewIsOutput(const std::string& preview, Mode mode, const std::string& base) {
  // Both sides go through writtenPath, so "./pic.BIN" and "pic.BIN" match, as does a link to one
  // of the outputs.
  const std::string target = writtenPath(preview);
  for (int i = 0; !screenFileNames(mode, base, i).empty(); ++i)
    if (writtenPath(screenFileNames(mode, base, i)) == target) {
      std::fprintf(stderr,
                   "sixpic: %s is one of the files written (%s); give --preview another name\n",
                   preview.c_str(), screenFileList(mode, base).c_str());
      return true;
    }
  return false;
}

bool isDirectoryName(const std::string& name) {
  // Both kinds of slash separate directories here. "sub/" leaves an empty last part and so counts
  // as a directory, while "sub" is an ordinary base name, even if a directory of that name exists.
  const size_t slash = name.find_last_of("/\\");
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  return last.empty() || last == "." || last == "..";
}

// A name that ends in a directory ("sub/", ".") stands for that directory: the file goes there
// under the input's own base name and the extension, never as a hidden "sub/.SLO".
std::string inDirectory(const std::string& name, const std::string& input, const char* extension) {
  if (!isDirectoryName(name)) return name;
  // With the input "pics/cat.png" and the extension ".PNG", "out/" becomes "out/cat.PNG" and "."
  // becomes "./cat.PNG".
  std::string leaf = platform::cutBaseName(input);
  const size_t slash = leaf.find_last_of("/\\");
  if (slash != std::string::npos) leaf = leaf.substr(slash + 1);
  const char last = name.back();
  return name + (last == '/' || last == '\\' ? "" : "/") + leaf + extension;
}

int runView(const Arguments& a) {
  AppleScreen screen;
  std::string reason;
  // The reason is worded to follow the name, as in "pic.BOT cannot be opened".
  if (readScreenFile(a.view, a.mode == Mode::DhgrMono, screen, reason) != 0) {
    std::fprintf(stderr, "sixpic: %s %s\n", a.view.c_str(), reason.c_str());
    return 1;
  }
  // Set after the reading, because readScreenFile resets the whole screen, its colours included.
  screen.colours = a.colours;
  // Without --preview the PNG goes beside the viewed file, under its name with the extension
  // exchanged.
  const std::string preview = a.preview.empty() ? platform::cutBaseName(a.view) + ".PNG"
                                                : inDirectory(a.preview, a.view, ".PNG");
  // Every file the screen was read from (a .BIN beside its .AUX, a .DL1 beside its .DL2).
  if (replacesInput(preview, a.view)) return 1;
  if (platform::isRunInput(preview)) {
    std::fprintf(stderr, "sixpic: %s is an input; give --preview another name\n", preview.c_str());
    return 1;
  }
  return writePreview(screen, preview);
}

int runConvert(const Arguments& a) {
  const Mode mode = *a.mode;
  // The extension stays empty here because screenFileNames adds one for each file of the mode.
  const std::string base =
      a.base.empty() ? platform::cutBaseName(a.input) : inDirectory(a.base, a.input, "");
  const std::string preview = a.preview.empty() ? "" : inDirectory(a.preview, a.input, ".PNG");
  // Every output is checked before the picture is opened, so a clash ends the run with nothing
  // written.
  for (int i = 0; !screenFileNames(mode, base, i).empty(); ++i)
    if (replacesInput(screenFileNames(mode, base, i), a.input)) return 1;
  if (!preview.empty() && (replacesInput(preview, a.input) || previewIsOutput(preview, mode, base)))
    return 1;

  // Read where needed, never whole: a picture of any size costs its grid and a few rows.
  FILE* file = platform::openRead(a.input);
  // A file that does not open and one whose length cannot be found both arrive as -1 and share the
  // error path.
  const long length = file ? platform::fileLength(file) : -1;
  if (length < 0) {
    // errno is saved before fclose, which may change it.
    const int why = file ? errno : platform::openReadError(a.input);
    if (file) std::fclose(file);
    std::fprintf(stderr, "sixpic: %s cannot be opened: %s\n", a.input.c_str(), std::strerror(why));
    return 1;
  }
  PictureSource source;
  source.file = file;
  source.size = static_cast<uint64_t>(length);
  std::string reason;
  Progress progress;
  progress.name = a.input.c_str();
  DecodeOptions options;
  // The decoder may shrink a JPEG while it keeps twice the grid's cells each way.
  options.keepWidth = 2 * infoOf(mode).gridWidth;
  // For dhgr, with its grid of 140 x 192, this asks for at least 280 x 384.
  options.keepHeight = 2 * infoOf(mode).gridHeight;
  options.progress = showProgress;
  options.progressContext = &progress;
  // The decoder passes its rows to this sink, whose resampler collects them; finishResample takes
  // the finished grid from it below.
  GridSink grid;
  grid.mode = mode;
  grid.fit = a.fit;
  const DecodeResult decoded = decodePictureRows(source, options, gridSink(grid), reason);
  // The error flag belongs to the open stream, so it has to be read before fclose.
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  // A read error fails the run even when the decoder returned Ok, and its message goes before the
  // decoder's reason, which may only be a consequence of it.
  if (decoded != DecodeResult::Ok || readError) {
    endProgress(progress, "failed");
    std::fprintf(stderr, "sixpic: %s: %s\n", a.input.c_str(),
                 readError ? "read error" : reason.c_str());
    return 1;
  }
  endProgress(progress, "done");
  // The hi-res byte search can take longer than the reading: it has a progress line of its own.
  Progress search;
  // The search's clock has just started, so the time spent on reading does not count towards the
  // second it waits before showing a line.
  search.what = "choosing the hi-res bytes of";
  search.name = a.input.c_str();
  HgrRun hgr;
  hgr.progress = showProgress;
  hgr.progressContext = &search;
  // All modes take this path, but the progress callback is carried by the hi-res settings; where
  // it is not called, endProgress prints nothing.
  const AppleScreen screen =
      screenFromGrid(finishResample(grid.resampler), mode, a.dither, a.colours, hgr);
  endProgress(search, "done");

  std::string failed;
  // On failure the run stops here, so a preview is not written for a screen whose files are
  // missing.
  if (writeScreenFiles(screen, base, failed) != 0) {
    std::fprintf(stderr, "sixpic: %s cannot be written\n", failed.c_str());
    return 1;
  }
  std::printf("sixpic: wrote %s\n", screenFileList(mode, base).c_str());
  // The preview comes last and decides the exit code: if it fails, the result is 1 although the
  // screen files are already in place.
  return preview.empty() ? 0 : writePreview(screen, preview);
}

}  // namespace

// Options that only ask for information are answered before parsing, so they need neither an input
// nor a mode. After that, a name given to --view alone decides which of the two runs is made.
int runSixpic(int argc, char** argv) {
  if (platform::answerInfoOption(argc, argv, INFO)) return 0;
  Arguments a;
  if (int code = parseArguments(argc, argv, a)) return code;
  return a.view.empty() ? runConvert(a) : runView(a);
}

}  // namespace sixpic
