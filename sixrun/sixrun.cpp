/*
 * Carries one command line through a whole run: options, program, symbols and keys are read into a
 * setup, the machine runs it, and the outcome is written out as text, screens and sound. Whatever
 * can be refused is refused before the machine starts, with exit code 1 for a bad input and 2 for
 * bad usage. Output names are compared with the run's inputs before the trace file, the first
 * output, is created. After the run a failed write is only remembered, so the remaining outputs
 * and the message about the ending still appear.
 */
#include "sixrun/sixrun.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apple/png.h"
#include "apple/render.h"
#include "platform/files.h"
#include "sixrun/options.h"
#include "sixrun/run.h"
#include "sixrun/sound.h"

namespace sixrun {

const platform::ProgramInfo SIXRUN_INFO = {
    "sixrun",
    "runs an Apple II program on a built-in enhanced Apple IIe with sixkit's own firmware",
    SIXRUN_USAGE,
};

namespace {

constexpr int EXIT_INPUT = 1;
constexpr int EXIT_USAGE = 2;

// Replaces `bytes` with the file's contents. Reading stops once more than 16 MiB has been
// gathered, and what was read by then still counts as a success, so the cap limits memory and does
// not report an error.
bool readWhole(const std::string& name, std::vector<uint8_t>& bytes) {
  FILE* f = platform::openRead(name);
  if (!f) return false;
  bytes.clear();
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
    if (bytes.size() > 16 * 1024 * 1024) break;  // no program or disk is this big
  }
  // fread returns 0 both at the end and on an error, so ferror tells them apart, and it must be
  // asked before fclose ends the stream.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

int inputError(const std::string& message) {
  std::fprintf(stderr, "sixrun: %s\n", message.c_str());
  return EXIT_INPUT;
}

// Writes a file through the platform layer (complete or not at all); false on failure.
template <class Write>
bool writeOutput(const std::string& name, Write write) {
  FILE* f = platform::createFile(name);
  // When the file could not be created, `write` is not called. Otherwise closeWritten gets its
  // result, so a failed write also ends in false.
  return f && platform::closeWritten(f, write(f)) == 0;
}

// FILE.png -> FILE-N.png for the screens taken during the run.
std::string numberedName(const std::string& name, size_t n) {
  // With shot.png and 2 the dot is at 4, giving shot-2.png. Without a dot to split at, the number
  // goes on the end: shot-2.
  const size_t dot = platform::baseNameDot(name);
  const std::string suffix = "-" + std::to_string(n);
  return dot == std::string::npos ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot);
}

bool writeScreen(const std::string& name, const std::vector<uint8_t>& frame) {
  return writeOutput(name, [&](FILE* f) {
    return apple::writeRgbPng(f, apple::SCREEN_WIDTH, apple::SCREEN_HEIGHT, frame.data());
  });
}

}  // namespace

int runSixrun(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, o, stderr)) return EXIT_USAGE;

  std::vector<uint8_t> file;
  if (!readWhole(o.program, file)) return inputError(o.program + " cannot be read");
  Program program;
  // A disk file name takes precedence over the bare format, and a linked program is the default.
  LoadResult loaded = !o.diskName.empty() ? loadFromDisk(file, o.diskName, program)
                      : o.bare            ? loadBare(file, o.loadAddress, program)
                                          : loadLinked(file, program);
  // Placement is checked only for a program that loaded, so an earlier load error keeps its own
  // message.
  if (loaded.status == LoadStatus::Ok) loaded = checkPlacement(program, o.iie);
  if (loaded.status != LoadStatus::Ok)
    return inputError(o.program + " " + describeLoad(loaded, program));

  Symbols symbols;
  if (!o.symFile.empty()) {
    std::vector<uint8_t> text;
    if (!readWhole(o.symFile, text)) return inputError(o.symFile + " cannot be read");
    const SymbolsResult read = readSymbols(std::string(text.begin(), text.end()), symbols);
    if (!read.ok)
      return inputError(o.symFile + " line " + std::to_string(read.line) +
                        " is not a symbol line (HHHH name)");
  }

  // This has to follow readSymbols, which clears the table before filling it.
  if (o.iie) addNames(symbols, firmwareNames());

  RunSetup setup;
  setup.iie = o.iie;
  setup.cmos = o.cmos;
  // Without a start address in the options, the run begins at the program's load address.
  setup.start = static_cast<uint16_t>(o.hasStart ? o.start : program.load);
  setup.cycleLimit = o.cycleLimit;
  setup.screenAt = o.screenAt;
  setup.symbols = &symbols;
  setup.output = stdout;
  setup.window = o.window;
  if (o.hasKeys) {
    std::string script = o.keys;
    if (o.keysFromFile) {
      std::vector<uint8_t> bytes;
      if (!readWhole(o.keysFile, bytes)) return inputError(o.keysFile + " cannot be read");
      script.assign(bytes.begin(), bytes.end());
    }
    const KeyScriptResult parsed = parseKeys(script, o.keysFromFile, setup.keys);
    if (parsed.status != KeyParse::Ok) {
      std::fprintf(stderr, "sixrun: %s: %s\n", o.keysFromFile ? o.keysFile.c_str() : "--keys",
                   describeKeyFault(script, parsed).c_str());
      // The same fault in the script is a bad input when it came from a file, but bad usage when
      // it was typed on the command line.
      return o.keysFromFile ? EXIT_INPUT : EXIT_USAGE;
    }
    // Each screen marker can produce a numbered picture, which needs a file name to be derived
    // from.
    const bool marked = std::any_of(setup.keys.begin(), setup.keys.end(),
                                    [](const KeyEvent& e) { return e.screen; });
    if (marked && o.screenFile.empty()) {
      std::fprintf(
          stderr,
          "sixrun: the keys take a screen (\\s) but no --screen FILE.png names where it goes\n");
      return EXIT_USAGE;
    }
  }
  // No output may replace a file the run reads (the program, its symbols, its keys).
  std::vector<std::string> outputs = {o.traceFile, o.screenFile, o.soundFile};
  // How many pictures the run will take is not known yet, so this goes up to a bound: one for each
  // requested cycle and one for each key event, marker or not. Two cycles and five events check
  // the numbers 1 to 7. Without a screen file the loop does not start.
  for (size_t i = 1; i <= o.screenAt.size() + setup.keys.size() && !o.screenFile.empty(); ++i)
    outputs.push_back(numberedName(o.screenFile, i));
  for (const std::string& name : outputs)
    if (!name.empty() && platform::isRunInput(name)) {
      std::fprintf(stderr, "sixrun: %s is an input of this run; give the output another name\n",
                   name.c_str());
      return EXIT_USAGE;
    }
  FILE* trace = nullptr;
  if (o.trace) {
    // Opening with "w" empties an existing file, which is why the comparison with the inputs comes
    // first.
    trace = o.traceFile.empty() ? stderr : std::fopen(o.traceFile.c_str(), "w");
    if (!trace) return inputError(o.traceFile + " cannot be created");
    setup.trace = trace;
  }

  setup.mono = o.mono;
  const RunOutcome outcome = o.iie ? runIie(program, setup) : runBare(program, setup);
  // Pushes out what the program printed before messages go to stderr, so the two keep their order
  // on a shared terminal.
  std::fflush(stdout);
  bool written = true;
  // Closing flushes the last buffered lines, so a full disk may show only here. stderr is left
  // open because the messages below still use it.
  if (trace && trace != stderr) written = std::fclose(trace) == 0 && written;

  if (o.text) {
    if (outcome.openLine) std::fputc('\n', stdout);  // the screen starts on a line of its own
    std::fputs(outcome.finalText.c_str(), stdout);
  }
  if (!o.screenFile.empty()) {
    // Pictures are numbered from 1 in the order they were taken, and the final screen gets the
    // plain name.
    for (size_t i = 0; i < outcome.screens.size(); ++i)
      if (!writeScreen(numberedName(o.screenFile, i + 1), outcome.screens[i])) {
        std::fprintf(stderr, "sixrun: %s cannot be written\n",
                     numberedName(o.screenFile, i + 1).c_str());
        written = false;
      }
    if (!writeScreen(o.screenFile, outcome.finalScreen)) {
      std::fprintf(stderr, "sixrun: %s cannot be written\n", o.screenFile.c_str());
      written = false;
    }
  }
  if (!o.soundFile.empty() && !writeOutput(o.soundFile, [&](FILE* f) {
        return writeWav(f, speakerSamples(outcome.clicks, outcome.cycles));
      })) {
    std::fprintf(stderr, "sixrun: %s cannot be written\n", o.soundFile.c_str());
    written = false;
  }
  const std::string why = describeEnding(outcome, symbols, o.cycleLimit);
  if (!why.empty()) std::fprintf(stderr, "sixrun: %s\n", why.c_str());
  const int code = exitCodeOf(outcome.ending);
  // The exit code of the run's ending takes precedence; a failed write shows only when that code
  // is 0.
  return code == 0 && !written ? EXIT_INPUT : code;
}

}  // namespace sixrun
