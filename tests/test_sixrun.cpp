// sixrun end to end: how each run ends (exit code and its one line on standard error), bad
// input refused with exit 1 or 2, the trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cli.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/xvfb.h"

namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// sixlink's default output: load address, length, then the image.
std::string linked(unsigned load, const std::string& image) {
  return bytes({static_cast<int>(load & 0xFF), static_cast<int>(load >> 8),
                static_cast<int>(image.size() & 0xFF), static_cast<int>(image.size() >> 8)}) +
         image;
}

CliResult sixrun(const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& files) {
  CliOptions options;
  options.files = files;
  return runProgram("sixrun", args, options);
}

}  // namespace

TEST(Sixrun, EachEndingOnBareRam) {
  const struct {
    const char* what;
    std::string image;
    std::vector<std::string> extra;
    int status;
    const char* err;
  } cases[] = {
      {"rts", bytes({0xA2, 0x03, 0xCA, 0xD0, 0xFD, 0x60}), {}, 0, ""},
      {"brk",
       bytes({0xA9, 0x41, 0xA2, 0x07, 0x00}),
       {},
       3,
       "sixrun: BRK at $0304 (next+$2): A=41 X=07 Y=00 S=FD P=nv-bdIzc\n"},
      {"self",
       bytes({0xEA, 0x4C, 0x01, 0x03}),
       {},
       4,
       "sixrun: stopped at $0301 (start+$1): the instruction jumps to itself\n"},
      {"branch-self",
       bytes({0x18, 0x90, 0xFE}),
       {},
       4,
       "sixrun: stopped at $0301 (start+$1): the instruction jumps to itself\n"},
      {"undocumented",
       bytes({0xEA, 0x02}),
       {},
       6,
       "sixrun: undocumented opcode $02 at $0301 (start+$1)\n"},
      {"cycles",
       bytes({0xEA, 0xEA, 0x4C, 0x00, 0x03}),
       {"--cycles", "10"},
       5,
       "sixrun: the limit of 10 cycles was reached at $0302 (next)\n"},
      {"stp", bytes({0xDB}), {"-c"}, 4, "sixrun: the processor stopped (STP) at $0300 (start)\n"},
      {"jsr-rts", bytes({0x20, 0x04, 0x03, 0x60, 0x60}), {}, 0, ""},  // a nested RTS goes on
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"P", "-a", "0x300", "--machine", "bare", "--sym", "P.sym"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliResult r = sixrun(args, {{"P", c.image}, {"P.sym", "0300 start\r\n0302 next\r\n"}});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

TEST(Sixrun, AProgramOverTheStackTopKeepsItsBytes) {
  // Loaded at $01F0 through $01FF: lda $01FE, then BRK. The runner's return address would go
  // to $01FE-$01FF; the program's 0x42 must be what it reads.
  std::string image = bytes({0xAD, 0xFE, 0x01, 0x00});
  image.resize(14, '\xEA');
  image += bytes({0x42, 0x43});
  const CliResult r = sixrun({"P", "-a", "0x1F0", "--machine", "bare"}, {{"P", image}});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "sixrun: BRK at $01F3: A=42 X=00 Y=00 S=FF P=nv-bdIzc\n");
}

TEST(Sixrun, LinkedProgramStartsAtItsLoadAddressOrAtG) {
  // At 0x800: BRK; at 0x801: RTS. -g 0x801 skips the BRK.
  const std::string program = linked(0x800, bytes({0x00, 0x60}));
  CliResult r = sixrun({"P", "--machine", "bare"}, {{"P", program}});
  EXPECT_EQ(r.status, 3) << r.err;
  r = sixrun({"P", "--machine", "bare", "-g", "$801"}, {{"P", program}});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Sixrun, BadInputIsRefused) {
  const std::string program = linked(0x800, bytes({0x60}));
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
    int status;
    const char* err;  // the first line
  } cases[] = {
      {{"P"},
       {{"P", bytes({0x00, 0x08, 0x05, 0x00, 0x60})}},
       1,
       "sixrun: P is not a linked program (its 4-byte header's length + 4 is not the file's size; "
       "give a bare image's load address with -a)"},
      {{"MISSING"}, {}, 1, "sixrun: MISSING cannot be read"},
      {{"P", "-a", "0x10000"},
       {{"P", program}},
       2,
       "sixrun: -a 0x10000: the address is past 0xFFFF"},
      {{"P", "-g", "70000"}, {{"P", program}}, 2, "sixrun: -g 70000: the address is past 0xFFFF"},
      {{"P", "-a", "0xC000"},
       {{"P", program}},
       1,
       "sixrun: P loaded at $C000-$C004 would lie over the I/O area $C000-$CFFF"},
      {{"P", "-a", "0xFFFF"},
       {{"P", program}},
       1,
       "sixrun: P loaded at $FFFF runs past $FFFF (5 bytes)"},
      {{"P", "--frobnicate"}, {{"P", program}}, 2, "sixrun: unknown option --frobnicate"},
      {{}, {}, 2, "sixrun: no program to run"},
      {{"P", "--keys", "\\q"},
       {{"P", program}},
       2,
       "sixrun: --keys: \"\\q\" at offset 0 is not one of \\r \\e \\t \\\\ \\xNN \\s"},
      {{"P", "--sym", "P.sym"},
       {{"P", program}, {"P.sym", "0800 start\r\nrubbish\r\n"}},
       1,
       "sixrun: P.sym line 2 is not a symbol line (HHHH name)"},
      {{"P", "--cycles", "0"}, {{"P", program}}, 2, "sixrun: --cycles needs a count above 0"},
      {{"P", "--keys", "A\\sB"},
       {{"P", program}},
       2,
       "sixrun: the keys take a screen (\\s) but no --screen FILE.png names where it goes"},
      {{"P", "--trace=P"},
       {{"P", program}},
       2,
       "sixrun: P is an input of this run; give the output another name"},
      {{"P", "--sym", "P.sym", "--screen", "P.sym"},
       {{"P", program}, {"P.sym", "0800 start\r\n"}},
       2,
       "sixrun: P.sym is an input of this run; give the output another name"},
  };
  for (const auto& c : cases) {
    const CliResult r = sixrun(c.args, c.files);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
    EXPECT_EQ(r.out, "");
    for (const auto& [name, content] : c.files)
      EXPECT_EQ(r.files.at(name), content) << name << " changed";
  }
}

TEST(Sixrun, TraceLinesShowEachInstructionBeforeItRuns) {
  const CliResult r =
      sixrun({"P", "-a", "0x300", "--machine", "bare", "--sym", "P.sym", "--trace=T"},
             {{"P", bytes({0xA2, 0x01, 0xCA, 0xD0, 0xFD, 0x60})}, {"P.sym", "0300 start\r\n"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.files.at("T"),
            "         0  0300 start          A2 01     ldx #$01           A=00 X=00 Y=00 S=FD "
            "P=nv-bdIzc\n"
            "         2  0302 start+$2       CA        dex                A=00 X=01 Y=00 S=FD "
            "P=nv-bdIzc\n"
            "         4  0303 start+$3       D0 FD     bne $0302          A=00 X=00 Y=00 S=FD "
            "P=nv-bdIZc\n"
            "         6  0305 start+$5       60        rts                A=00 X=00 Y=00 S=FD "
            "P=nv-bdIZc\n");
}

// ---- on the IIe ------------------------------------------------------------------------------

namespace {

CliResult onIie(const std::string& image, const std::vector<std::string>& extra,
                std::map<std::string, std::string> files = {}) {
  std::vector<std::string> args = {"P", "-a", "0x800", "--sym", "P.sym"};
  args.insert(args.end(), extra.begin(), extra.end());
  files["P"] = image;
  files.emplace("P.sym", "0800 start\r\n");
  return sixrun(args, files);
}

std::string blankLines(int n, int width) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(width, ' ') + "\n";
  return s;
}

}  // namespace

TEST(SixrunIie, CoutGoesToStandardOutputAndTheTextPageAsItStands) {
  // "A" with the high bit, a Return, then "B" without it: standard output has them with the
  // high bits cleared and a line end; the text page shows them on its first two rows.
  const CliResult r = onIie(bytes({0xA9, 0xC1, 0x20, 0xED, 0xFD, 0xA9, 0x8D, 0x20, 0xED, 0xFD, 0xA9,
                                   0x42, 0x20, 0xED, 0xFD, 0x60}),
                            {"--text"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The screen starts on a line of its own after the transcript's open line.
  EXPECT_EQ(r.out, "A\nB\n" + ("A" + std::string(39, ' ') + "\n") +
                       ("B" + std::string(39, ' ') + "\n") + blankLines(22, 40));
}

TEST(SixrunIie, EightyColumnTextReadsAuxiliaryThenMainBytes) {
  // With 80STORE and PAGE2 the program fills the auxiliary text page with blanks and writes H at
  // its first byte; then I in main memory's first byte and Z in its last byte of row 23; 80COL.
  const CliResult r = onIie(bytes({0x8D, 0x01, 0xC0,                    // sta $C001: 80STORE
                                   0x2C, 0x55, 0xC0,                    // bit $C055: PAGE2 (aux)
                                   0xA9, 0xA0, 0xA2, 0x00,              // lda #' '; ldx #0
                                   0x9D, 0x00, 0x04, 0x9D, 0x00, 0x05,  // sta $400,x; sta $500,x
                                   0x9D, 0x00, 0x06, 0x9D, 0x00, 0x07,  // sta $600,x; sta $700,x
                                   0xE8, 0xD0, 0xF1,                    // inx; bne
                                   0xA9, 0xC8, 0x8D, 0x00, 0x04,        // H to aux $400
                                   0x2C, 0x54, 0xC0,                    // bit $C054: main
                                   0xA9, 0xC9, 0x8D, 0x00, 0x04,        // I to main $400
                                   0xA9, 0xDA, 0x8D, 0xF7, 0x07,        // Z to main $7F7
                                   0x8D, 0x0D, 0xC0,                    // sta $C00D: 80COL
                                   0x4C, 0x2E, 0x08}),                  // jmp *
                            {"--text"});
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.err, "sixrun: stopped at $082E (start+$2E): the instruction jumps to itself\n");
  EXPECT_EQ(r.out,
            "HI" + std::string(78, ' ') + "\n" + blankLines(22, 80) + std::string(79, ' ') + "Z\n");
}

TEST(SixrunIie, KeysAreOfferedOneAtATimeUntilNoneAreLeft) {
  // RDKEY, up to a Return; each other key echoed through COUT.
  const std::string echo =
      bytes({0x20, 0x0C, 0xFD, 0xC9, 0x8D, 0xF0, 0x06, 0x20, 0xED, 0xFD, 0x4C, 0x00, 0x08, 0x60});
  CliResult r = onIie(echo, {"--keys", "AB\\r"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "AB");
  EXPECT_EQ(r.err, "");
  r = onIie(echo, {"--keys", "a\\x42"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "aB");
  EXPECT_EQ(r.err, "sixrun: waiting for a key, no keys left\n");
  // A key file: its line end is the Return. A screen marker takes a screen between the keys.
  r = onIie(echo, {"--keys-file", "K", "--screen", "S.png"}, {{"K", "X\\sY\n"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "XY");
  EXPECT_TRUE(r.files.count("S-1.png") && r.files.count("S.png"));
  EXPECT_FALSE(r.files.count("S-2.png"));
}

TEST(SixrunIie, UsualExitsEndNormallyAndTheBasicRomIsMissing) {
  const struct {
    std::string image;
    int status;
    const char* err;
  } cases[] = {
      {bytes({0x4C, 0xD0, 0x03}), 0, ""},  // DOS warm start
      {bytes({0x4C, 0x69, 0xFF}), 0, ""},  // the monitor
      {bytes({0x4C, 0x00, 0xE0}), 0, ""},  // BASIC, cold
      {bytes({0x4C, 0x03, 0xE0}), 0, ""},  // BASIC, warm
      {bytes({0xEA, 0x20, 0x00, 0xD0}), 6,
       "sixrun: the BASIC ROM is not provided (call to $D000 from $0801 start+$1)\n"},
      {bytes({0x4C, 0x2E, 0xF1}), 6,
       "sixrun: the BASIC ROM is not provided (call to $F12E from $0800 start)\n"},
      {bytes({0xA9, 0x07, 0x00}), 3,
       "sixrun: BRK at $0802 (start+$2): A=07 X=00 Y=00 S=FD P=nv-bdIzc\n"},
  };
  for (const auto& c : cases) {
    const CliResult r = onIie(c.image, {});
    EXPECT_EQ(r.status, c.status) << c.err << r.err;
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(SixrunIie, ProgramsFromADiskImage) {
  CliOptions o;
  o.files["PROG"] = linked(0x800, bytes({0xA9, 0xD9, 0x20, 0xED, 0xFD, 0x60}));  // prints Y
  o.files["notes.txt"] = "text\n";
  const CliResult made =
      runTool("sh",
              {"-c",
               "cd \"$0\" && sixdisk new D.dsk && sixdisk put D.dsk PROG && "
               "sixdisk put D.dsk notes.txt NOTES -t T && cp D.dsk OK.dsk",
               "."},
              [&] {
                CliOptions with = o;
                with.env = {{"PATH", std::string(SIXKIT_BIN_DIR) + ":" + getenv("PATH")}};
                return with;
              }());
  ASSERT_EQ(made.status, 0) << made.err;
  std::string disk = made.files.at("D.dsk");
  std::string shortDisk = disk.substr(0, 1000);
  std::string allocatorVtoc = disk;
  allocatorVtoc[17 * 16 * 256 + 0x34] = 0x07;  // sectors a track: only DOS's allocator reads it
  std::string badVtoc = disk;
  badVtoc[17 * 16 * 256 + 1] = 0x50;  // the catalog's first track, past the disk
  const struct {
    std::vector<std::string> args;
    std::string image;
    int status;
    std::string out, err;
  } cases[] = {
      {{"D.dsk", "PROG"}, disk, 0, "Y", ""},
      {{"D.dsk", "prog"}, disk, 0, "Y", ""},
      {{"D.dsk", "PROG"}, allocatorVtoc, 0, "Y", ""},
      {{"D.dsk", "NOPE"}, disk, 1, "", "sixrun: D.dsk holds no file named NOPE\n"},
      {{"D.dsk", "NOTES"},
       disk,
       1,
       "",
       "sixrun: D.dsk holds NOTES, of type T, not a binary (B) file\n"},
      {{"D.dsk", "PROG"},
       shortDisk,
       1,
       "",
       "sixrun: D.dsk is 1000 bytes, not the 143360 of a DOS 3.3 image\n"},
  };
  for (const auto& c : cases) {
    const CliResult r = sixrun(c.args, {{"D.dsk", c.image}});
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  const CliResult r = sixrun({"D.dsk", "PROG"}, {{"D.dsk", badVtoc}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("sixrun: D.dsk has a catalog link outside the disk", 0), 0u) << r.err;
}

TEST(SixrunIie, SpeakerClicksBecomeTheWav) {
  // Ten clicks $C030, each followed by a wait of 256 * 5 - 1 cycles.
  const CliResult r = onIie(
      bytes({0xA2, 0x0A, 0xAD, 0x30, 0xC0, 0xA0, 0x00, 0x88, 0xD0, 0xFD, 0xCA, 0xD0, 0xF5, 0x60}),
      {"--sound", "S.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string wav = r.files.at("S.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(36, 4), "data");
  // The level changes once a click, from low to high first.
  int changes = 0, level = -1;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) {
    const int16_t s =
        static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | static_cast<uint8_t>(wav[i + 1]) << 8);
    if (s == 8192 || s == -8192) {
      const int now = s > 0 ? 1 : -1;
      if (now != level) ++changes;
      level = now;
    }
  }
  EXPECT_EQ(changes, 10);
}

TEST(SixrunIie, ScreensAtCycleCounts) {
  // About 1,300 cycles of counting, then a jump to itself: the screens at 50 and 100 cycles
  // (given in either order) are taken, the one at 99999 is never reached.
  const CliResult r = onIie(
      bytes({0xA2, 0x00, 0xE8, 0xD0, 0xFD, 0x4C, 0x05, 0x08}),
      {"--screen", "S.png", "--screen-at", "100", "--screen-at", "50", "--screen-at", "99999"});
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_TRUE(r.files.count("S-1.png") && r.files.count("S-2.png") && r.files.count("S.png"));
  EXPECT_FALSE(r.files.count("S-3.png"));
}

namespace {

// RDKEY up to a Return, each other key echoed through COUT.
const std::string echoProgram =
    bytes({0x20, 0x0C, 0xFD, 0xC9, 0x8D, 0xF0, 0x06, 0x20, 0xED, 0xFD, 0x4C, 0x00, 0x08, 0x60});

}  // namespace

TEST(SixrunIie, WindowWithoutADisplayGivesTheHintAndRunsOn) {
  CliOptions o;
  o.files["P"] = echoProgram;
  o.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  const CliResult r = runProgram("sixrun", {"P", "-a", "0x800", "--window", "--keys", "OK\\r"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "OK");
  EXPECT_EQ(r.err.rfind("sixkit: no graphics screen: the window cannot be opened (", 0), 0u)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

// The window under Xvfb: the script's key first, then the keys typed by xdotool, until Return.
TEST(SixrunWindow, KeysTypedInTheWindowReachTheProgram) {
  const std::string missing = windowTestMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  XvfbDisplay x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  ScratchDir scratch;
  WindowSession window;
  CliOptions o;
  o.files["P"] = echoProgram;
  const CliResult r =
      runInWindow(x.display(), "sixrun", {"P", "-a", "0x800", "--window", "--keys", "A"}, o, window,
                  [&](WindowSession& w) {
                    w.type({"B", "c"});
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    w.captureWindow(scratch / "WIN.BMP");
                    w.type({"Return"});
                  });
  ASSERT_FALSE(window.windowId.empty()) << "no window named sixkit appeared: " << r.err << "\n"
                                        << window.log;
  EXPECT_EQ(r.status, 0) << r.err << "\n" << window.log;
  EXPECT_EQ(r.out, "ABc");
  // The A at the top left of the screen is white dots on black.
  ASSERT_GT(window.capture.size(), 54u) << "the window was not captured";
  int white = 0;
  for (int y = 0; y < 32; ++y)
    for (int px = 0; px < 28; ++px)
      white += capturedPixel(window.capture, px, y) == std::vector<int>{255, 255, 255};
  EXPECT_GT(white, 20);
  const auto field = [&](int at) {
    return static_cast<uint8_t>(window.capture[at]) | static_cast<uint8_t>(window.capture[at + 1])
                                                          << 8;
  };
  // The window takes the screen's shape (twice its size where the display has room).
  EXPECT_NEAR(static_cast<double>(field(18)) / field(22), 560.0 / 384.0, 0.03)
      << field(18) << " x " << field(22);
}

TEST(SixrunIie, FirmwareEntryPointsAreNamedUnlessTheSymbolFileNamesThem) {
  const std::string program =
      bytes({0xA9, 0xC1, 0x20, 0xED, 0xFD, 0x20, 0x58, 0xFC, 0x60});  // COUT, HOME
  const CliResult r = onIie(program, {"--trace=T"}, {{"P.sym", "0800 start\r\nFC58 clear\r\n"}});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& trace = r.files.at("T");
  EXPECT_NE(trace.find("  FDED COUT  "), std::string::npos) << trace.substr(0, 400);
  EXPECT_NE(trace.find("  FC58 clear          "), std::string::npos);
  EXPECT_EQ(trace.find("  FC58 HOME "), std::string::npos);
}

TEST(SixrunIie, OutputThroughAHookIsPrintedOnce) {
  // CSW to a hook at $0820 that passes each character on to COUT1; then A and B through COUT,
  // and C by a call of COUT1 itself: each once on standard output, and all three on the screen.
  std::string program = bytes({0xA9, 0x20, 0x85, 0x36, 0xA9, 0x08, 0x85, 0x37,  // CSW = $0820
                               0xA9, 0xC1, 0x20, 0xED, 0xFD, 0xA9, 0xC2, 0x20,
                               0xED, 0xFD, 0xA9, 0xC3, 0x20, 0xF0, 0xFD, 0x60});
  program.resize(0x20, '\xEA');
  program += bytes({0x4C, 0xF0, 0xFD});  // the hook: jmp COUT1
  const CliResult r = onIie(program, {"--text"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 4), "ABC\n");
  EXPECT_EQ(r.out.substr(4, 3), "ABC");
}
