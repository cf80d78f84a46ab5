// The platform layer as users meet it through the built programs: where names are cut and which
// spelling is read, the screen without a display, the terminal left alone, the screenshot that
// must not replace an input, and fuzz replays that clean up after themselves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/dhgr_fixtures.h"
#include "tests/interactive_fixtures.h"
#include "tests/lores_fixtures.h"
#include "tests/support/cli.h"
#include "tests/support/pty.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;
using fixtures::Colour;

namespace {

const std::string farewell = "\x01\x02Have a Nice Dos!\x02\x01\n";
const std::string clearSequence = "\033[H\033[2J";

// Environment for a run on the terminal: a value sets the variable, nullopt removes it.
using TerminalEnv = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct TerminalRun {
  int status = -1;     // wait status
  std::string out;     // what the terminal showed (standard output and error)
  double seconds = 0;  // how long the program ran
  std::string maps;    // the program's /proc/PID/maps once it waited for keys in raw mode
};

// Runs a program on a pseudo-terminal in `dir`. When `keys` is not empty they are typed once the
// program has put the terminal in raw mode, one byte after another with pauses between. Killed
// after `timeoutSeconds`.
TerminalRun runOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::string& dir, const TerminalEnv& env,
                          const std::string& keys = "", int timeoutSeconds = 20) {
  TerminalRun run;
  TerminalSession terminal;
  if (!terminal.ok()) return run;
  terminal.start(program, args, dir, [&] {
    for (const auto& [name, value] : env) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  });
  if (!keys.empty() && terminal.waitForRawMode(timeoutSeconds)) {
    run.maps = readFileBytes("/proc/" + std::to_string(terminal.pid()) + "/maps");
    for (char k : keys)
      if (terminal.finished() || !terminal.type(std::string(1, k), 200)) break;
  }
  run.status = terminal.wait(timeoutSeconds - terminal.elapsed());
  run.seconds = terminal.elapsed();
  run.out = terminal.output();
  return run;
}

bool exitedWith(const TerminalRun& run, int code) {
  return WIFEXITED(run.status) && WEXITSTATUS(run.status) == code;
}

std::string bandPcx() {
  return fixtures::pcxPicture([](int, int i) -> uint8_t { return i < 60 ? 0x55 : 0xFF; });
}

std::set<std::string> names(const std::map<std::string, std::string>& files) {
  std::set<std::string> s;
  for (const auto& [name, bytes] : files) s.insert(name);
  return s;
}

// A fresh directory holding PIC.PCX, for the runs on a terminal.
class OnTerminal : public ::testing::Test {
 protected:
  ScratchDir scratch;
  const std::string& dir = scratch.path();
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(writeFileBytes(dir + "/PIC.PCX", bandPcx()));
  }
};

// Without a display nothing may wait for a window's keys: no window, so no screen; the programs
// end at once with their message and the hint.
const TerminalEnv noDisplay = {{"DISPLAY", std::nullopt},
                               {"WAYLAND_DISPLAY", std::nullopt},
                               {"SIXKIT_VIDEO", std::nullopt},
                               {"SIXKIT_SCREENSHOT", std::nullopt},
                               {"SIXKIT_CLEAR", std::nullopt}};

}  // namespace

#ifdef SIXKIT_HAVE_WINDOW
constexpr bool windowBuilt = true;
#else
constexpr bool windowBuilt = false;
#endif

TEST_F(OnTerminal, WithoutADisplayTheProgramsEndAtOnceWithTheHint) {
  const std::string why =
      windowBuilt ? "no display: neither DISPLAY nor WAYLAND_DISPLAY is set" : "built without SDL2";
  for (const char* program : {"pc2lgr", "pc2dhgr"}) {
    TerminalRun run = runOnTerminal(program, {"PIC.PCX"}, dir, noDisplay);
    EXPECT_TRUE(exitedWith(run, 0)) << program << " status " << run.status << ": " << run.out;
    EXPECT_LT(run.seconds, 10) << program;
    EXPECT_NE(run.out.find("Exiting without saving...\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("sixkit: no graphics screen: the window cannot be opened (" + why +
                           "); SIXKIT_VIDEO=headless runs without one\r\n"),
              std::string::npos)
        << run.out;
  }
  // Asked for by name, the window is refused the same way.
  TerminalEnv window = noDisplay;
  window.push_back({"SIXKIT_VIDEO", "window"});
  TerminalRun run = runOnTerminal("pc2lgr", {"PIC.PCX"}, dir, window);
  EXPECT_TRUE(exitedWith(run, 0)) << run.out;
  EXPECT_NE(
      run.out.find("sixkit: no graphics screen: the window cannot be opened (" + why + ")\r\n"),
      std::string::npos)
      << run.out;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"PIC.PCX"});
}

// SDL2 falls back to its offscreen driver when asked, or when no other works: no window then.
TEST_F(OnTerminal, SdlDriversThatDrawNowhereCountAsNoWindow) {
  if (!windowBuilt) GTEST_SKIP() << "built without SDL2: there is no window to refuse";
  for (const char* driver : {"offscreen", "dummy"}) {
    TerminalEnv env = noDisplay;
    env.push_back({"DISPLAY", ":99"});
    env.push_back({"SDL_VIDEODRIVER", driver});
    // SDL2 and the D-Bus library it loads keep some memory to the end: not ours to report.
    env.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
    TerminalRun run = runOnTerminal("pc2lgr", {"PIC.PCX"}, dir, env);
    EXPECT_TRUE(exitedWith(run, 0)) << driver << ": " << run.out;
    EXPECT_LT(run.seconds, 10) << driver;
    EXPECT_NE(run.out.find(std::string("SDL2 has no real video driver, only ") + driver),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Exiting without saving..."), std::string::npos) << run.out;
  }
}

// SIXKIT_VIDEO=headless on a terminal: the keys come from the terminal, and a run that never
// opens a window has no SDL2 loaded.
TEST_F(OnTerminal, HeadlessTakesTheTerminalKeysAndLoadsNoSdl) {
  TerminalEnv env = noDisplay;
  env.push_back({"SIXKIT_VIDEO", "headless"});
  TerminalRun run = runOnTerminal("pc2lgr", {"PIC.PCX"}, dir, env, " S");
  EXPECT_TRUE(exitedWith(run, 0)) << run.out;
  EXPECT_NE(run.out.find("PIC.DL1 & .DL2 and PIC.DLO Saved!"), std::string::npos) << run.out;
  EXPECT_EQ(fs::file_size(dir + "/PIC.DLO"), 2u + 24u * 80u);
  ASSERT_FALSE(run.maps.empty()) << "the program did not wait for keys";
  EXPECT_NE(run.maps.find("libc"), std::string::npos) << run.maps;
  EXPECT_EQ(run.maps.find("libSDL2"), std::string::npos) << "SDL2 loaded without a window";
}

// The terminal keeps its scrollback: the clear sequence only with SIXKIT_CLEAR=1, and never into
// a pipe.
TEST_F(OnTerminal, TheScreenIsClearedOnlyWhenAskedFor) {
  ScratchDir work;
  const std::string minipic(576, '\0');
  ASSERT_TRUE(writeFileBytes(work / "PIC.MIN", minipic));
  TerminalRun plain = runOnTerminal("clip2pc", {"PIC.MIN"}, work.path(), noDisplay);
  EXPECT_TRUE(exitedWith(plain, 0)) << plain.out;
  EXPECT_NE(plain.out.find("PIC.BMP created!"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find("\033["), std::string::npos) << "cleared without SIXKIT_CLEAR=1";
  TerminalEnv asked = noDisplay;
  asked.push_back({"SIXKIT_CLEAR", "1"});
  TerminalRun cleared = runOnTerminal("clip2pc", {"PIC.MIN"}, work.path(), asked);
  EXPECT_EQ(cleared.out.rfind(clearSequence, 0), 0u) << cleared.out;
  asked.back() = {"SIXKIT_CLEAR", "yes"};
  TerminalRun other = runOnTerminal("clip2pc", {"PIC.MIN"}, work.path(), asked);
  EXPECT_EQ(other.out.find("\033["), std::string::npos) << "only the value 1 asks";

  CliOptions piped;
  piped.files["PIC.MIN"] = minipic;
  piped.env = {{"SIXKIT_CLEAR", "1"}};
  CliResult r = runProgram("clip2pc", {"PIC.MIN"}, piped);
  EXPECT_EQ(r.out.find("\033["), std::string::npos) << "a pipe is no terminal";
}

// A "." in a directory name is no extension: the base name is cut in the last path component
// and the outputs land beside the input.
TEST(BaseNames, ADotInADirectoryNameIsNoExtension) {
  const std::string pcx = bandPcx();
  const std::string dhgr = dhgrfix::screenFromDots(dhgrfix::randomDots(7));
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string input, bytes, keys;
    std::set<std::string> outputs;
  } cases[] = {
      {"pc2lgr",
       {"v1.0/rose.bmp"},
       "v1.0/rose.bmp",
       lofix::patternBmp(),
       "",
       {"v1.0/rose.DLO", "v1.0/rose.DL1", "v1.0/rose.DL2"}},
      {"pc2lgr",
       {"my.proj/PIC.PCX"},
       "my.proj/PIC.PCX",
       pcx,
       " S",
       {"my.proj/PIC.DLO", "my.proj/PIC.DL1", "my.proj/PIC.DL2"}},
      {"pc2dhgr",
       {"v1.0/rose.pcx"},
       "v1.0/rose.pcx",
       pcx,
       " S",
       {"v1.0/rose.2FC", "v1.0/rose.AUX", "v1.0/rose.BIN"}},
      {"dhgrgray", {"v1.0/rose.2fc"}, "v1.0/rose.2fc", dhgr, "", {"v1.0/rose.BMP"}},
      {"clip2pc",
       {"v1.0/rose.min"},
       "v1.0/rose.min",
       std::string(605, '\x55'),
       "",
       {"v1.0/rose.BMP"}},
      {"clip2pc",
       {"a.b/c.d/PIC.MIN"},
       "a.b/c.d/PIC.MIN",
       std::string(576, '\0'),
       "",
       {"a.b/c.d/PIC.BMP"}},
  };
  for (const Case& c : cases) {
    CliOptions o;
    o.files[c.input] = c.bytes;
    o.stdinData = c.keys;
    o.env = {{"SIXKIT_VIDEO", ""}, {"SIXKIT_SCREENSHOT", ""}};
    CliResult r = runProgram(c.program, c.args, o);
    EXPECT_EQ(r.status, 0) << c.program << " " << c.input << ": " << r.out;
    std::set<std::string> expected = c.outputs;
    expected.insert(c.input);
    EXPECT_EQ(names(r.files), expected) << c.program << " " << c.input << ": " << r.out;
  }
}

// With "pic.bmp" and "PIC.BMP" side by side, the one typed is the one read, although each
// reader builds "pic.BMP" from the base name.
TEST(TypedNames, TheSpellingTypedWinsOverOtherCases) {
  const std::string black = fixtures::trueColourBmp(320, 200, [](int, int) {
    return Colour{0, 0, 0};
  });
  const std::string white = fixtures::trueColourBmp(320, 200, [](int, int) {
    return Colour{255, 255, 255};
  });
  const std::string pattern = lofix::patternBmp();
  const std::string plain = lofix::makeBmp({}, [](int, int) { return lofix::kEmulator[3]; });
  const std::string dotsA = dhgrfix::monoBmp(dhgrfix::randomDots(1), true);
  const std::string dotsB = dhgrfix::monoBmp(dhgrfix::randomDots(2), true);
  struct Case {
    const char* program;
    std::string typed, typedBytes, other, otherBytes, keys, output;
  } cases[] = {
      {"pc2dhgr", "pic.bmp", white, "PIC.BMP", black, " S", "pic.2FC"},
      {"pc2dhgr", "PIC.BMP", black, "pic.bmp", white, " S", "PIC.2FC"},
      {"pc2lgr", "pic.bmp", pattern, "PIC.BMP", plain, "", "pic.DLO"},
      {"pc2lgr", "Pic.Bmp", plain, "PIC.BMP", pattern, "", "Pic.DLO"},
      {"dhgrgray", "pic.bmp", dotsA, "PIC.BMP", dotsB, "", "pic.2FC"},
      {"dhgr2pc", "pic.2fc", dhgrfix::screenFromDots(dhgrfix::randomDots(3)), "PIC.2FC",
       dhgrfix::screenFromDots(dhgrfix::randomDots(4)), "", "pic.BMP"},
  };
  for (const Case& c : cases) {
    auto run = [&](std::map<std::string, std::string> files) {
      CliOptions o;
      o.files = std::move(files);
      o.stdinData = c.keys;
      o.env = {{"SIXKIT_VIDEO", ""}, {"SIXKIT_SCREENSHOT", ""}};
      return runProgram(c.program, {c.typed}, o);
    };
    // What each picture gives alone, then both side by side.
    CliResult alone = run({{c.typed, c.typedBytes}});
    CliResult otherAlone = run({{c.typed, c.otherBytes}});
    CliResult both = run({{c.typed, c.typedBytes}, {c.other, c.otherBytes}});
    ASSERT_FALSE(alone.files[c.output].empty()) << c.program << " " << c.typed << ": " << alone.out;
    ASSERT_TRUE(alone.files[c.output] != otherAlone.files[c.output]) << "the pictures must differ";
    EXPECT_TRUE(both.files[c.output] == alone.files[c.output])
        << c.program << " " << c.typed << " read " << c.other;
  }
}

// A screenshot named like the input would replace the picture with a BMP: refused, the input
// stays byte for byte, and the refusal is on the error stream. A screenshot that cannot be
// written is reported there too.
TEST(Screenshot, NamingAnInputIsRefusedAndFailuresAreReported) {
  const std::string pcx = bandPcx();
  for (const char* shot : {"CASTLE.PCX", "./CASTLE.PCX", "castle.lnk"}) {
    CliOptions o;
    o.files["CASTLE.PCX"] = pcx;
    o.stdinData = " S";
    o.env = {{"SIXKIT_VIDEO", ""}, {"SIXKIT_SCREENSHOT", shot}};
    CliResult r = runTool("sh",
                          {"-c", "ln CASTLE.PCX castle.lnk && exec \"$0\" CASTLE.PCX O",
                           std::string(SIXKIT_BIN_DIR) + "/pc2lgr"},
                          o);
    EXPECT_EQ(r.files["CASTLE.PCX"], pcx) << shot;
    EXPECT_NE(r.err.find(std::string("the screenshot ") + shot +
                         " is not written: it is an input of this run"),
              std::string::npos)
        << shot << ": " << r.err;
    EXPECT_EQ(r.files["O.DLO"].size(), 2u + 24u * 80u) << shot << ": " << r.out;
  }
  CliOptions o;
  o.files["CASTLE.PCX"] = pcx;
  o.stdinData = " S";
  o.env = {{"SIXKIT_VIDEO", ""}, {"SIXKIT_SCREENSHOT", "NODIR/SHOT.BMP"}};
  CliResult r = runProgram("pc2lgr", {"CASTLE.PCX", "O"}, o);
  EXPECT_NE(r.err.find("sixkit: cannot write the screenshot NODIR/SHOT.BMP\n"), std::string::npos)
      << r.err;
  o.env.back() = {"SIXKIT_SCREENSHOT", "SHOT.BMP"};
  r = runProgram("pc2lgr", {"CASTLE.PCX", "O"}, o);
  EXPECT_EQ(r.files["SHOT.BMP"].size(), 54u + 320u * 200u * 3u) << r.err;
  EXPECT_EQ(r.err, "");
}

// A fuzz replay leaves no scratch directory behind, in TMPDIR or in /tmp.
TEST(FuzzReplay, LeavesNoScratchDirectory) {
  const std::string replay = std::string(SIXKIT_BIN_DIR) + "/fuzz_truecolour_bmp";
  if (!toolAvailable(replay)) GTEST_SKIP() << "fuzz targets not built";
  ScratchDir corpus, tmp;
  // A marker no other run writes: the input file left behind would hold it.
  std::random_device seed;
  const std::string marker = "BM sixkit replay " + std::to_string(seed()) + std::to_string(seed());
  ASSERT_TRUE(writeFileBytes(corpus / "input", marker));
  auto leftovers = [&](const std::string& root) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
      if (entry.path().filename().string().rfind("sixkit-fuzz-", 0) != 0) continue;
      std::string left = readFileBytes((entry.path() / "IN.BMP").string());
      if (root != "/tmp" || left == marker) found.push_back(entry.path().string());
    }
    return found;
  };
  for (const char* tmpdir : {"", "set"}) {
    CliOptions o;
    o.env = {{"TMPDIR", *tmpdir ? tmp.path() : ""}};
    CliResult r = runTool(replay, {corpus.path()}, o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "replayed 1 inputs\n");
    EXPECT_EQ(leftovers(tmp.path()), std::vector<std::string>{});
    EXPECT_EQ(leftovers("/tmp"), std::vector<std::string>{});
  }
}
