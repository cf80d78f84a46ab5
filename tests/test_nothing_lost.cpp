// Nothing lost, across every program that writes files: on a full disk (a file-size limit, with
// SIGXFSZ ignored so that writes fail instead of killing the run) each output is either complete
// or the file that was there before, never a partial one, and no temporary file stays; two runs
// writing the same name at once leave one of their two complete outputs.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/dhgr_fixtures.h"
#include "tests/interactive_fixtures.h"
#include "tests/lores_fixtures.h"
#include "tests/support/cli.h"

namespace {

using Files = std::map<std::string, std::string>;

std::string example(const char* name) {
  return readFileBytes(std::string(SIXKIT_SOURCE_DIR) + "/examples/" + name);
}

// One run of a program: its inputs, the keys on standard input and the files it writes.
struct Job {
  std::string program;
  std::vector<std::string> args;
  Files inputs;
  std::string keys;
  std::vector<std::string> outputs;
  bool set = false;  // the outputs are one set: all new or all as they were
};

// Gives each run the same value for these four variables, whatever the calling shell has set. The
// tests compare outputs of separate runs byte for byte, so nothing but the inputs, the arguments
// and the limit may differ between them.
CliOptions options(const Files& files, const std::string& keys) {
  CliOptions o;
  o.files = files;
  o.stdinData = keys;
  o.env = {{"SIXKIT_VIDEO", ""}, {"SIXKIT_SCREENSHOT", ""}, {"INCL65", ""}, {"ORVLIB65", ""}};
  return o;
}

// Runs the job with at most `limit` bytes per file written (none: -1) among `files`.
CliResult runJob(const Job& job, long limit, const Files& files) {
  std::vector<std::string> args;
  // With a limit of 512 the command becomes prlimit --fsize=512 -- followed by the program and its
  // arguments. The "--" ends prlimit's own options, so that a program option such as -L or -t is
  // not taken by prlimit.
  if (limit >= 0) args = {"--fsize=" + std::to_string(limit), "--"};
  args.push_back(std::string(SIXKIT_BIN_DIR) + "/" + job.program);
  args.insert(args.end(), job.args.begin(), job.args.end());
  // Without a limit the program is started directly; this is the run that gives the reference
  // outputs.
  if (limit < 0) return runProgram(job.program, job.args, options(files, job.keys));
  return runTool("prlimit", args, options(files, job.keys));
}

// Returns the example program with its 18-character message replaced, so that it assembles to
// different bytes. The new message may have another length: "A SECOND PROGRAM" has 16 characters
// and makes the source 2 bytes shorter. If the old text is not found the source comes back
// unchanged, and the check that two outputs differ then fails.
std::string source(const std::string& message) {
  std::string a = example("HELLO.a");
  size_t at = a.find("HELLO FROM SIXKIT!");
  return at == std::string::npos ? a : a.replace(at, 18, message);
}

// Built once: the linked programs the packagers take, made by the assembler and the linker.
struct Prepared {
  std::string module, program, titled;
};

// The static local is filled on the first call and shared by both tests. The order matters, since
// each link reads the module the assembler made. A step that writes no file leaves an empty string
// here instead of stopping, which is why the tests check for empty members before they use them.
const Prepared& prepared() {
  static const Prepared p = [] {
    Prepared made;
    CliResult as =
        runProgram("sixasm", {"HELLO.a"}, options({{"HELLO.a", example("HELLO.a")}}, ""));
    made.module = as.files["HELLO.r"];
    CliResult ln = runProgram("sixlink", {"HELLO.r"}, options({{"HELLO.r", made.module}}, ""));
    made.program = ln.files["HELLO"];
    // A second link of the same module, with -d 4000 and its own output name; this one goes to
    // mkdos33p, the plain link to mkdos33.
    CliResult t = runProgram("sixlink", {"-d", "4000", "-o", "HELLOT", "HELLO.r"},
                             options({{"HELLO.r", made.module}}, ""));
    made.titled = t.files["HELLOT"];
    return made;
  }();
  return p;
}

// Each entry gives program, arguments, inputs, keys and outputs, in the order of Job's fields. A
// final true marks outputs that must change together. Where it is left out, as for the module and
// listing of sixasm, each output is judged alone and one may be new while the other is not.
std::vector<Job> writingJobs() {
  const Prepared& p = prepared();
  // A string made from a literal stops at the first zero byte, so none of these 24 bytes may be
  // zero.
  std::string sound =
      "\x06\x01\x10\x26\x01\x10\x4A\x01\x10\x5D\x01\x10\x88\x01\x10\xB8\x01\x10"
      "\xEE\x01\x10\x0B\x02\x20";
  std::string minipic(576, '\0');
  // 37 is odd, so the low byte takes all 256 values before it repeats: byte 7 is 259 - 256 = 3. A
  // lost or shifted stretch of the picture therefore shows in the output.
  for (size_t i = 0; i < minipic.size(); ++i) minipic[i] = static_cast<char>(i * 37);
  return {
      {"pc2lgr",
       {"TITLE.BMP"},
       {{"TITLE.BMP", example("TITLE.BMP")}},
       "",
       {"TITLE.DLO", "TITLE.DL1", "TITLE.DL2"},
       true},
      {"pc2lgr",
       {"TITLE.BMP", "OUT", "L", "T"},
       {{"TITLE.BMP", example("TITLE.BMP")}},
       "",
       {"OUT.STO", "OUT.SL2"},
       true},
      {"pc2dhgr",
       {"CASTLE.PCX"},
       {{"CASTLE.PCX", example("CASTLE.PCX")}},
       " S",
       {"CASTLE.2FC", "CASTLE.AUX", "CASTLE.BIN"},
       true},
      {"dhgr2pc",
       {"SHIP.2FC"},
       {{"SHIP.2FC", dhgrfix::screenFromDots(dhgrfix::randomDots(5))}},
       "",
       {"SHIP.BMP"}},
      {"dhgrgray",
       {"SHIP.2FC"},
       {{"SHIP.2FC", dhgrfix::screenFromDots(dhgrfix::randomDots(6))}},
       "",
       {"SHIP.BMP"}},
      {"dhgrgray",
       {"MONO.BMP"},
       {{"MONO.BMP", dhgrfix::monoBmp(dhgrfix::randomDots(7), true)}},
       "",
       {"MONO.2FC", "MONO.AUX", "MONO.BIN"},
       true},
      {"clip2pc", {"PIC.MIN"}, {{"PIC.MIN", minipic}}, "", {"PIC.BMP"}},
      {"sixasm",
       {"-L", "HELLO.a"},
       {{"HELLO.a", example("HELLO.a")}},
       "",
       {"HELLO.r", "HELLO.lst"}},
      {"sixlink", {"-t", "HELLO.r"}, {{"HELLO.r", p.module}}, "", {"HELLO", "HELLO.sym"}},
      {"mkdos33", {"HELLO"}, {{"HELLO", p.program}}, "", {"HELLO.PRG"}},
      {"mkdos33p",
       {"HELLOT", "SPLASH.BIN"},
       {{"HELLOT", p.titled}, {"SPLASH.BIN", example("SPLASH.BIN")}},
       "",
       {"HELLOT.PRG"}},
      {"snd2c", {"TUNE.SND"}, {{"TUNE.SND", sound}}, "", {"TUNE.TXT", "TUNE.BIN"}},
  };
}

// The limits to try for outputs of these sizes: none at all, a few bytes, each header, around
// the usual buffer sizes, around and at each output's size, and steps across the largest.
std::vector<long> limits(const std::vector<size_t>& sizes) {
  std::set<long> s = {0, 1, 2, 4, 14, 54, 118, 512, 1023, 1024, 4095, 4096, 4097, 8191, 8192};
  // Needs at least one size, as the result is dereferenced; each job lists at least one output.
  size_t largest = *std::max_element(sizes.begin(), sizes.end());
  // An output of 574 bytes adds 573, where its last byte is refused, 574, where it just fits, and
  // 287. The set drops values that several outputs share.
  for (size_t size : sizes)
    for (long d : {-1L, 0L})
      s.insert(static_cast<long>(size) + d), s.insert(static_cast<long>(size / 2));
  for (int step = 1; step < 12; ++step) s.insert(static_cast<long>(largest * step / 12));
  std::vector<long> v;
  // Limits above the largest output are dropped because they would cut no output. Negative ones,
  // such as size - 1 for an empty output, must go too: runJob takes them as no limit.
  for (long l : s)
    if (l >= 0 && l <= static_cast<long>(largest)) v.push_back(l);
  return v;
}

std::string describe(const Job& job) {
  std::string s = job.program;
  for (const std::string& a : job.args) s += " " + a;
  return s;
}

}  // namespace

TEST(NothingLost, AFullDiskLeavesEachOutputCompleteOrAsItWas) {
  if (!toolAvailable("prlimit"))
    GTEST_SKIP() << "no prlimit (util-linux) to set the file-size limit";
  ASSERT_FALSE(prepared().program.empty()) << "HELLO was not assembled and linked";
  // Ignored here, ignored in every program started from here: a write past the limit fails.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  for (const Job& job : writingJobs()) {
    CliResult full = runJob(job, -1, job.inputs);
    std::vector<size_t> sizes;
    for (const std::string& name : job.outputs) {
      ASSERT_TRUE(full.files.count(name))
          << describe(job) << " did not write " << name << ": " << full.out << full.err;
      sizes.push_back(full.files[name].size());
    }
    int partial = 0, bitten = 0;
    for (bool earlier : {false, true}) {
      Files files = job.inputs;
      if (earlier)
        for (const std::string& name : job.outputs) files[name] = "earlier " + name + "\n";
      for (long limit : limits(sizes)) {
        CliResult r = runJob(job, limit, files);
        std::set<std::string> allowed;
        size_t completed = 0;
        for (const auto& [name, bytes] : job.inputs) allowed.insert(name);
        for (const std::string& name : job.outputs) {
          allowed.insert(name);
          auto left = r.files.find(name);
          bool complete = left != r.files.end() && left->second == full.files[name];
          bool asItWas = earlier ? left != r.files.end() && left->second == files[name]
                                 : left == r.files.end();
          completed += complete;
          if (!complete && !asItWas && ++partial <= 3)
            ADD_FAILURE() << describe(job) << " with at most " << limit << " bytes a file"
                          << (earlier ? " over earlier files" : "") << ": " << name << " has "
                          << (left == r.files.end()
                                  ? std::string("gone")
                                  : std::to_string(left->second.size()) + " bytes");
        }
        bitten += completed < job.outputs.size();
        if (job.set && completed > 0 && completed < job.outputs.size() && ++partial <= 3)
          ADD_FAILURE() << describe(job) << " with at most " << limit
                        << " bytes a file left part of its set new";
        for (const auto& [name, bytes] : r.files)
          if (!allowed.count(name) && ++partial <= 3)
            ADD_FAILURE() << describe(job) << " with at most " << limit << " bytes a file left "
                          << name;
        for (const auto& [name, bytes] : job.inputs)
          EXPECT_EQ(r.files[name], bytes) << describe(job) << " changed its input " << name;
      }
    }
    EXPECT_GT(bitten, 0) << describe(job) << ": no limit made a write fail";
  }
  sigaction(SIGXFSZ, &old, nullptr);
}

// Two runs with different inputs and the same output name, started together: the output is one
// of the two complete outputs, never a blend.
namespace {

// The header of a four-colour screen saved with BASIC's BSAVE: marker, segment B800, offset 0,
// length 0x4000.
std::string bsaveHeader() { return std::string("\xFD\x00\xB8\x00\x00\x00\x40", 7); }

// A run whose output name is made a symbolic link to one of its inputs before it starts.
struct LinkedJob {
  std::string program;
  std::vector<std::string> args;
  Files inputs;
  std::string keys;
  std::string link, input;  // the output name made a link, and the input it leads to
};

std::vector<LinkedJob> linkedJobs() {
  const Prepared& p = prepared();
  const std::string twoFc = dhgrfix::screenFromDots(dhgrfix::randomDots(11));
  const std::string sound = "\x06\x01\x10\x26\x01\x10";
  // A fragment of 14 x 1 white pixels, and a four-colour screen.
  const std::string put = std::string("\xFD\0\0\0\0\x09\0\x1C\0\x01\0\xFF\xFF\xFF\xF0\0", 16);
  const std::string bas = bsaveHeader() + std::string(16384, '\x1B');
  CliResult disk =
      runTool("sh",
              {"-c", "\"$0\" new D.dsk >/dev/null && \"$0\" put D.dsk HELLO >/dev/null",
               std::string(SIXKIT_BIN_DIR) + "/sixdisk"},
              options({{"HELLO", p.program}}, ""));
  return {
      {"pc2lgr", {"T.BMP"}, {{"T.BMP", example("TITLE.BMP")}}, "", "T.DLO", "T.BMP"},
      {"pc2lgr", {"C.PCX"}, {{"C.PCX", example("CASTLE.PCX")}}, " S", "C.DL1", "C.PCX"},
      {"pc2dhgr", {"C.PCX"}, {{"C.PCX", example("CASTLE.PCX")}}, " S", "C.2FC", "C.PCX"},
      {"dhgr2pc", {"D.2FC"}, {{"D.2FC", twoFc}}, "", "D.BMP", "D.2FC"},
      {"dhgr2pc",
       {"D.BIN"},
       {{"D.AUX", twoFc.substr(0, 8192)}, {"D.BIN", twoFc.substr(8192)}},
       "",
       "D.BMP",
       "D.BIN"},
      {"dhgrgray", {"D.2FC"}, {{"D.2FC", twoFc}}, "", "D.BMP", "D.2FC"},
      {"dhgrgray",
       {"M.BMP"},
       {{"M.BMP", dhgrfix::monoBmp(dhgrfix::randomDots(12), true)}},
       "",
       "M.AUX",
       "M.BMP"},
      {"sniprast", {"F.PUT", "B"}, {{"F.PUT", put}, {"F.MAP", "H=1\r\n"}}, "", "F.RAT", "F.MAP"},
      {"snipple", {}, {{"PIC.BAS", bas}}, "1PIC\r\r\rOUT\r x", "OUT.PUT", "PIC.BAS"},
      {"snipple", {}, {{"F.PUT", put}}, "4F\rOUT\r x", "OUT.BAS", "F.PUT"},
      {"grabdlgr", {"T.TXT", "Q"}, {{"T.TXT", "HELLO\r\n"}}, "", "T.DLO", "T.TXT"},
      {"clip2pc", {"PIC.MIN"}, {{"PIC.MIN", std::string(576, '\x21')}}, "", "PIC.BMP", "PIC.MIN"},
      {"snd2c", {"TUNE.SND"}, {{"TUNE.SND", sound}}, "", "TUNE.BIN", "TUNE.SND"},
      {"sixasm", {"-L", "HELLO.a"}, {{"HELLO.a", example("HELLO.a")}}, "", "HELLO.lst", "HELLO.a"},
      {"sixpca", {"prog"}, {{"prog.asm", "\trtn\n"}}, "", "prog.r", "prog.asm"},
      {"sixlink", {"HELLO.r"}, {{"HELLO.r", p.module}}, "", "HELLO", "HELLO.r"},
      {"sixlib", {"L.lib", "HELLO.r"}, {{"HELLO.r", p.module}}, "", "L.lib", "HELLO.r"},
      {"mkdos33", {"HELLO"}, {{"HELLO", p.program}}, "", "HELLO.PRG", "HELLO"},
      {"mkdos33p",
       {"HELLOT", "SPLASH.BIN"},
       {{"HELLOT", p.titled}, {"SPLASH.BIN", example("SPLASH.BIN")}},
       "",
       "HELLOT.PRG",
       "SPLASH.BIN"},
      {"sixdisk",
       {"get", "D.dsk", "HELLO", "OUT"},
       {{"D.dsk", disk.files["D.dsk"]}},
       "",
       "OUT",
       "D.dsk"},
      {"sixpic", {"T.BMP", "-m", "lgr"}, {{"T.BMP", example("TITLE.BMP")}}, "", "T.SL2", "T.BMP"},
  };
}

// The programs that say it in the platform's words.
const std::set<std::string> sharedMessage = {"pc2lgr",   "pc2dhgr",  "dhgr2pc",
                                             "dhgrgray", "sniprast", "snipple",
                                             "grabdlgr", "mkdos33",  "mkdos33p"};

}  // namespace

TEST(NothingLost, AnOutputLinkedToAnInputIsRefused) {
  ASSERT_FALSE(prepared().program.empty()) << "HELLO was not assembled and linked";
  for (const LinkedJob& job : linkedJobs()) {
    std::string what = job.program + " with " + job.link + " -> " + job.input;
    ASSERT_TRUE(job.inputs.count(job.input)) << what;
    ASSERT_FALSE(job.inputs.at(job.input).empty()) << what << ": no fixture";
    std::vector<std::string> args = {
        "-c", "ln -s " + job.input + " " + job.link + " && exec \"$0\" \"$@\"",
        std::string(SIXKIT_BIN_DIR) + "/" + job.program};
    args.insert(args.end(), job.args.begin(), job.args.end());
    CliResult r = runTool("sh", args, options(job.inputs, job.keys));
    EXPECT_NE(r.status, 0) << what << ": " << r.out << r.err;
    for (const auto& [name, bytes] : job.inputs)
      EXPECT_TRUE(r.files[name] == bytes) << what << ": " << name << " was changed";
    const std::string said = job.input + ": would be overwritten by the output " + job.link;
    if (sharedMessage.count(job.program)) {
      EXPECT_NE((r.out + r.err).find(said), std::string::npos) << what << ": " << r.out << r.err;
    }
  }
}

// An input shorter than its format needs is refused, saying what is missing, and nothing is
// written: no converter invents black rows for what a damaged copy lost.
TEST(NothingLost, ACutShortInputIsRefusedSayingWhatIsMissing) {
  const std::string twoFc = dhgrfix::screenFromDots(dhgrfix::randomDots(13));
  const std::string cut2fc = twoFc.substr(0, 100);
  const std::string cut16 =
      fixtures::paletteBmp(320, 200, fixtures::windowsPalette, [](int x, int) {
        return x % 16;
      }).substr(0, 200);
  const std::string bgr24 = fixtures::trueColourBmp(320, 200, [](int, int) {
    return fixtures::Colour{255, 0, 0};
  });
  const std::string halfBas = bsaveHeader() + std::string(8000, '\x1B');
  const std::string halfPcx = example("CASTLE.PCX").substr(0, 1655);
  const std::string pcxRest = " of the 64000 pixels its picture needs; nothing written.";
  struct Case {
    std::string program;
    std::vector<std::string> args;
    Files inputs;
    std::string said;  // the start of the line that says what is missing
    std::string rest = " bytes its picture needs; nothing written.";  // the end of that line
  } cases[] = {
      {"dhgrgray", {"D.2FC"}, {{"D.2FC", cut2fc}}, "D.2FC ends after 100 of the 16384"},
      {"dhgrgray", {"D.2FC"}, {{"D.2FC", ""}}, "D.2FC ends after 0 of the 16384"},
      {"dhgrgray",
       {"D.BIN"},
       {{"D.AUX", twoFc.substr(0, 8000)}, {"D.BIN", twoFc.substr(8192)}},
       "D.AUX ends after 8000 of the 8192"},
      {"dhgr2pc", {"D.2FC"}, {{"D.2FC", cut2fc}}, "D.2FC ends after 100 of the 16384"},
      {"dhgr2pc",
       {"D.AUX"},
       {{"D.AUX", twoFc.substr(0, 8192)}, {"D.BIN", twoFc.substr(8192, 10)}},
       "D.BIN ends after 10 of the 8192"},
      {"pc2lgr",
       {"T.BMP"},
       {{"T.BMP", example("TITLE.BMP").substr(0, 20000)}},
       "T.BMP ends after 20000 of the 46134"},
      {"pc2dhgr",
       {"T.BMP"},
       {{"T.BMP", bgr24.substr(0, 100000)}},
       "T.BMP ends after 100000 of the 192054"},
      {"pc2lgr", {"S.BMP"}, {{"S.BMP", cut16}}, "S.BMP ends after 200 of the 32118"},
      {"pc2dhgr", {"S.BMP"}, {{"S.BMP", cut16}}, "S.BMP ends after 200 of the 32118"},
      {"pc2lgr", {"B.BAS"}, {{"B.BAS", halfBas}}, "B.BAS ends after 8007 of the 16199"},
      {"pc2dhgr", {"B.BAS"}, {{"B.BAS", halfBas}}, "B.BAS ends after 8007 of the 16199"},
      {"pc2lgr", {"C.PCX"}, {{"C.PCX", halfPcx}}, "C.PCX ends after ", pcxRest},
      {"pc2dhgr", {"C.PCX"}, {{"C.PCX", halfPcx}}, "C.PCX ends after ", pcxRest},
  };
  for (const Case& c : cases) {
    std::string what = c.program + " " + c.args[0];
    CliResult r = runProgram(c.program, c.args, options(c.inputs, " S"));
    EXPECT_EQ(r.status, 1) << what << ": " << r.out;
    EXPECT_EQ(r.files, c.inputs) << what << ": something was written";
    size_t at = r.out.find(c.said);
    if (at == std::string::npos) {
      ADD_FAILURE() << what << " does not say \"" << c.said << "\": " << r.out;
      continue;
    }
    std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_TRUE(line.size() > c.rest.size() &&
                line.compare(line.size() - c.rest.size(), c.rest.size(), c.rest) == 0)
        << what << ": " << line;
  }
}

// A killed run leaves its hidden temporary files (".NAME.XXXXXX"); the next run that writes
// NAME removes those written before it started, unless a live run still holds one (locked), and
// leaves every other file alone.
TEST(NothingLost, TheNextRunRemovesAKilledRunsTemporaryFiles) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    Files inputs;
    std::vector<std::string> leftovers;
  } cases[] = {
      {"sixasm", {"-L", "A.a"}, {{"A.a", example("HELLO.a")}}, {".A.r.k1LLed", ".A.lst.Q9zz00"}},
      {"pc2lgr", {"T.BMP"}, {{"T.BMP", example("TITLE.BMP")}}, {".T.DLO.aB3dE5", ".T.DL2.000000"}},
      {"snd2c", {"S.SND"}, {{"S.SND", "\x06\x01\x10"}}, {".S.TXT.zzzzzz"}},
      // The linker looks for its outputs' leftovers while it reads its inputs: the program and
      // NAME.sym named on the command line, and an output named only in a command file.
      {"sixlink",
       {"-t", "HELLO.r"},
       {{"HELLO.r", prepared().module}},
       {".HELLO.k1LLed", ".HELLO.sym.Q9zz00"}},
      {"sixlink",
       {"-f", "C.LNK"},
       {{"HELLO.r", prepared().module}, {"C.LNK", "-o OUT -t HELLO.r\n"}},
       {".OUT.abc123", ".OUT.sym.zz0099"}},
  };
  const Files kept = {{".A.r.short", "x"},
                      {".A.r.toolong", "x"},
                      {".OTHER.r.abcdef", "x"},
                      {"A.r.abcdef", "x"},
                      {".A.r.LIVE01", "x"}};
  const bool haveFlock = toolAvailable("flock");
  for (const Case& c : cases) {
    Files files = c.inputs;
    for (const std::string& name : c.leftovers) files[name] = "partial output of a killed run";
    files.insert(kept.begin(), kept.end());
    // The live run's file is held under a lock for the length of the run.
    std::string command =
        std::string(haveFlock ? "exec 9<.A.r.LIVE01 && flock -x 9 && " : "") + "exec \"$0\" \"$@\"";
    std::vector<std::string> args = {"-c", command, std::string(SIXKIT_BIN_DIR) + "/" + c.program};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliResult r = runTool("sh", args, options(files, ""));
    EXPECT_EQ(r.status, 0) << c.program << ": " << r.out << r.err;
    for (const std::string& name : c.leftovers)
      EXPECT_EQ(r.files.count(name), 0u) << c.program << " left " << name;
    for (const auto& [name, bytes] : kept) {
      if (!haveFlock && name == ".A.r.LIVE01") continue;
      EXPECT_EQ(r.files.count(name), 1u) << c.program << " removed " << name;
    }
  }
}

// The temporary file beside an output has a longer name than the output; it still fits the
// 255 bytes of a file name whenever the output's name does.
TEST(NothingLost, AnOutputNameOfUpTo255BytesCanBeWritten) {
  for (size_t length : {247u, 248u, 251u}) {
    const std::string base(length, 'N');
    CliResult r =
        runProgram("sixasm", {"-L", base + ".a"}, options({{base + ".a", example("HELLO.a")}}, ""));
    EXPECT_EQ(r.status, 0) << length << ": " << r.out;
    EXPECT_EQ(r.files.count(base + ".r"), 1u) << length;
    EXPECT_EQ(r.files.count(base + ".lst"), 1u) << length;
    EXPECT_EQ(r.files.size(), 3u) << length << ": a temporary file was left";
  }
  // A name of characters of several bytes, cut for the temporary name inside the last of them.
  const std::string wide = std::string(244, 'N') + "\xC3\xA9\xC3\xA9.SND";  // 252 bytes
  CliResult r = runProgram("snd2c", {wide}, options({{wide, "\x06\x01\x10"}}, ""));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.files.count(wide.substr(0, 248) + ".TXT"), 1u) << r.err;
}

// grabdlgr backs up an earlier BMP (T.BMP to T.DIB, the older T.DIB deleted) only once the new
// BMP is complete: on a full disk both stay as they were.
TEST(NothingLost, AnEarlierBmpIsBackedUpOnlyOnceTheNewOneIsComplete) {
  if (!toolAvailable("prlimit")) GTEST_SKIP() << "prlimit (util-linux) sets the file-size limit";
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  const Files files = {{"T.TXT", "HELLO\r\n"}, {"T.BMP", "earlier BMP"}, {"T.DIB", "older DIB"}};
  // The native files (at most 1922 bytes) fit, the 61,494-byte BMP does not.
  Job job{"grabdlgr", {"T.TXT"}, files, "", {}};
  CliResult r = runJob(job, 10000, files);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.files["T.BMP"], "earlier BMP") << r.out;
  EXPECT_EQ(r.files["T.DIB"], "older DIB") << r.out;
  EXPECT_NE(r.out.find("Error creating T.BMP!"), std::string::npos) << r.out;
  // With room for it, the new BMP takes the name and the earlier one becomes T.DIB.
  CliResult roomy = runJob(job, -1, files);
  EXPECT_EQ(roomy.status, 0) << roomy.out;
  EXPECT_EQ(roomy.files["T.DIB"], "earlier BMP");
  EXPECT_EQ(roomy.files["T.BMP"].size(), 61494u);
}

// An input read once may come from the standard input by name, a named pipe or "<(...)": its
// outputs are then named after the program, never "/dev/stdin.TXT".
TEST(NothingLost, InputsReadOnceComeFromPipesAndTheStandardInput) {
  const std::string sound = "\x06\x01\x10\x26\x01\x10";
  const std::string put = std::string("\xFD\0\0\0\0\x09\0\x1C\0\x01\0\xFF\xFF\xFF\xF0\0", 16);
  const std::string minipic(576, '\x21');
  // IN written into a named pipe in the background, given up after a while when no one reads.
  auto feed = [](const std::string& fifo) {
    return "{ timeout 20 sh -c 'cat IN > " + fifo + "' >/dev/null 2>&1 & } && ";
  };
  struct Case {
    std::string program, input, command;  // the command runs "$0" (the program) on `input`
    std::vector<std::string> outputs;
  } cases[] = {
      {"snd2c", sound, "exec \"$0\" /dev/stdin < IN", {"snd2c.TXT", "snd2c.BIN"}},
      {"snd2c", sound, "cat IN | \"$0\" /dev/stdin", {"snd2c.TXT", "snd2c.BIN"}},
      {"snd2c", sound, "mkfifo T.SND && " + feed("T.SND") + "\"$0\" T.SND", {"T.TXT", "T.BIN"}},
      {"snd2c", sound, "\"$0\" /dev/fd/3 3< IN", {"snd2c.TXT", "snd2c.BIN"}},
      {"sniprast",
       put,
       "cat IN | \"$0\" /dev/stdin B",
       {"sniprast.RAG", "sniprast.RAX", "sniprast.RAT"}},
      {"sniprast", put, "mkfifo F.PUT && " + feed("F.PUT") + "\"$0\" F.PUT B", {"F.RAG"}},
      {"clip2pc", minipic, "cat IN | \"$0\" /dev/stdin", {"clip2pc.BMP"}},
  };
  for (const Case& c : cases) {
    CliResult r = runTool("sh", {"-c", c.command, std::string(SIXKIT_BIN_DIR) + "/" + c.program},
                          options({{"IN", c.input}}, ""));
    EXPECT_EQ(r.status, 0) << c.command << ": " << r.out << r.err;
    for (const std::string& name : c.outputs)
      EXPECT_FALSE(r.files[name].empty()) << c.command << ": no " << name << "; " << r.out << r.err;
  }
  // The same triples as from a file.
  CliResult file = runProgram("snd2c", {"snd2c.SND"}, options({{"snd2c.SND", sound}}, ""));
  CliResult piped =
      runTool("sh", {"-c", "exec \"$0\" /dev/stdin < IN", std::string(SIXKIT_BIN_DIR) + "/snd2c"},
              options({{"IN", sound}}, ""));
  EXPECT_EQ(piped.files["snd2c.BIN"], file.files["snd2c.BIN"]);
}

// The arrays of a .RAT are named by a C identifier whatever the fragment's name.
TEST(NothingLost, RasterArraysAreCIdentifiersWhateverTheName) {
  const std::string put = std::string("\xFD\0\0\0\0\x09\0\x1C\0\x01\0\xFF\xFF\xFF\xF0\0", 16);
  // clang-format off
  const std::pair<const char*, const char*> names[] = {
      {"my-ship", "my_ship"}, {"int", "int_"}, {"9x", "_9x"}, {"a b+c", "a_b_c"}};
  for (const auto& [base, identifier] : names) {
    const std::string file = std::string(base) + ".PUT";
    CliResult r = runProgram("sniprast", {file, "B"}, options({{file, put}}, ""));
    const std::string rat = r.files[std::string(base) + ".RAT"];
    EXPECT_EQ(r.status, 0) << base << ": " << r.err;
    EXPECT_NE(rat.find(std::string("unsigned char ") + identifier + "[4] = {"), std::string::npos)
        << base << ":\n" << rat;
    EXPECT_EQ(rat.find(std::string("unsigned char ") + base + "["), std::string::npos) << base;
  }
}

// Keys from input that never ends and holds nothing usable (/dev/zero: extended keys of no
// scan code) end the preview after a while, as Esc would, instead of spinning for ever.
TEST(NothingLost, EndlessUnusableKeysEndThePreview) {
  for (const char* program : {"pc2lgr", "pc2dhgr"}) {
    CliOptions o = options({{"C.PCX", example("CASTLE.PCX")}}, "");
    o.timeoutSeconds = 20;
    CliResult r = runTool("sh", {"-c", "exec \"$0\" C.PCX < /dev/zero",
                                 std::string(SIXKIT_BIN_DIR) + "/" + program}, o);
    EXPECT_EQ(r.status, 0) << program << " (137: killed after 20 seconds)";
    EXPECT_NE(r.out.find("Exiting without saving..."), std::string::npos) << program << r.out;
    EXPECT_EQ(r.files.size(), 1u) << program;
  }
}

// Two runs with different inputs and the same output name, started together: the output is one
// of the two complete outputs, never a blend.
TEST(NothingLost, TwoRunsAtOnceLeaveOneCompleteOutput) {
  const Prepared& p = prepared();
  ASSERT_FALSE(p.module.empty());
  CliResult other =
      runProgram("sixasm", {"B.a"}, options({{"B.a", source("A SECOND PROGRAM")}}, ""));
  const std::string secondModule = other.files["B.r"];
  ASSERT_FALSE(secondModule.empty()) << other.out;
  std::string minipicB(605, '\x55');
  struct Pair {
    std::string program;
    std::vector<std::string> argsA, argsB;
    Files inputs;
    std::string keys;
    std::vector<std::string> outputs;
  } pairs[] = {
      {"pc2lgr",
       {"A.BMP", "OUT"},
       {"B.BMP", "OUT"},
       {{"A.BMP", lofix::patternBmp()},
        {"B.BMP", lofix::makeBmp({}, [](int, int) { return lofix::kEmulator[9]; })}},
       "",
       {"OUT.DLO", "OUT.DL1", "OUT.DL2"}},
      {"pc2dhgr",
       {"A.PCX", "OUT"},
       {"B.PCX", "OUT"},
       {{"A.PCX", example("CASTLE.PCX")}, {"B.PCX", fixtures::pcxPicture([](int, int i) -> uint8_t {
                                             return i < 40 ? 0x55 : 0xAA;
                                           })}},
       " S",
       {"OUT.2FC", "OUT.AUX", "OUT.BIN"}},
      {"dhgr2pc",
       {"A.2FC", "OUT"},
       {"B.2FC", "OUT"},
       {{"A.2FC", dhgrfix::screenFromDots(dhgrfix::randomDots(8))},
        {"B.2FC", dhgrfix::screenFromDots(dhgrfix::randomDots(9))}},
       "",
       {"OUT.BMP"}},
      {"clip2pc",
       {"A.MIN", "OUT"},
       {"B.MIN", "OUT"},
       {{"A.MIN", std::string(576, '\x0F')}, {"B.MIN", minipicB}},
       "",
       {"OUT.BMP"}},
      {"sixasm",
       {"-O", "OUT.r", "A.a"},
       {"-O", "OUT.r", "B.a"},
       {{"A.a", example("HELLO.a")}, {"B.a", source("A SECOND PROGRAM")}},
       "",
       {"OUT.r"}},
      {"sixlink",
       {"-o", "OUT", "A.r"},
       {"-o", "OUT", "B.r"},
       {{"A.r", p.module}, {"B.r", secondModule}},
       "",
       {"OUT"}},
  };
  // clang-format on
  for (const Pair& pair : pairs) {
    CliResult a = runProgram(pair.program, pair.argsA, options(pair.inputs, pair.keys));
    CliResult b = runProgram(pair.program, pair.argsB, options(pair.inputs, pair.keys));
    for (const std::string& name : pair.outputs) {
      // An empty reference would let a missing output pass later, since operator[] gives an empty
      // string for a name that is not there. Equal references would make a blend impossible to
      // detect.
      ASSERT_FALSE(a.files[name].empty()) << pair.program << " " << name << ": " << a.out;
      ASSERT_TRUE(a.files[name] != b.files[name])
          << pair.program << ": the two outputs must differ";
    }
    // Both started by one shell, each with the keys on its own standard input.
    auto command = [&](const std::vector<std::string>& args) {
      // For pc2dhgr this gives: printf ' S' | "$0" A.PCX OUT >/dev/null &. The shell gets the
      // program path as $0, quoted so that spaces in it do no harm. The arguments go in unquoted
      // and the keys serve as printf's format, so neither may hold characters special there.
      std::string c = "printf '" + pair.keys + "' | \"$0\"";
      for (const std::string& arg : args) c += " " + arg;
      return c + " >/dev/null &";
    };
    // The wait keeps the shell alive until both background runs end; without it the files could be
    // collected while they are still being written.
    std::string both = command(pair.argsA) + " " + command(pair.argsB) + " wait";
    // How far the two runs overlap is up to the scheduler, so one trial would say little.
    for (int trial = 0; trial < 8; ++trial) {
      CliResult r = runTool("sh", {"-c", both, std::string(SIXKIT_BIN_DIR) + "/" + pair.program},
                            options(pair.inputs, ""));
      for (const std::string& name : pair.outputs) {
        const std::string& left = r.files[name];
        // Each name is judged alone: one output may come from the first run and another from the
        // second.
        EXPECT_TRUE(left == a.files[name] || left == b.files[name])
            << pair.program << " trial " << trial << ": " << name << " of " << left.size()
            << " bytes is neither run's output";
      }
      // A leftover temporary file makes the count too high.
      EXPECT_EQ(r.files.size(), pair.inputs.size() + pair.outputs.size()) << pair.program;
    }
  }
}

// Ten pairs of sixlib runs that each add a member to one library, all at once: the library
// lock makes them take turns, so every run's member is in the library at the end.
TEST(NothingLost, ConcurrentLibraryChangesKeepEveryMember) {
  std::string script =
      "printf '\\tpublic\\tseed\\nseed\\trts\\n\\tend\\n' > seed.a && "
      "\"$0\"/sixasm seed.a >/dev/null && \"$0\"/sixlib L.lib seed.r >/dev/null";
  std::vector<std::string> members = {"seed"};
  for (int i = 0; i < 10; ++i) {
    for (const char* side : {"a", "b"}) {
      const std::string m = side + std::to_string(i);
      members.push_back(m);
      script += " && printf '\\tpublic\\tf" + m + "\\nf" + m + "\\trts\\n\\tend\\n' > " + m +
                ".a && \"$0\"/sixasm " + m + ".a >/dev/null";
    }
  }
  script +=
      " || exit 99; for i in 0 1 2 3 4 5 6 7 8 9; do "
      "(\"$0\"/sixlib -r L.lib a$i.r >/dev/null || echo failed a$i) & "
      "(\"$0\"/sixlib -r L.lib b$i.r >/dev/null || echo failed b$i) & done; wait; "
      "\"$0\"/sixlib -t L.lib";
  for (int trial = 0; trial < 3; ++trial) {
    const CliResult r = runTool("sh", {"-c", script, SIXKIT_BIN_DIR}, options({}, ""));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("failed"), std::string::npos) << r.out << r.err;
    const std::string listing = "\n" + r.out;
    for (const std::string& m : members)
      EXPECT_NE(listing.find("\n" + m + std::string(8 - m.size(), ' ') + " code"),
                std::string::npos)
          << "trial " << trial << ": member " << m << " lost\n"
          << r.out;
    EXPECT_EQ(r.files.count("L.lib"), 1u);
  }
}

TEST(NothingLost, TwoSixdiskRunsOnOneImageKeepBothFiles) {
  // Each run holds the image's lock from its read to its rename, so the second works on the
  // first one's result.
  for (const char* disk : {"D.dsk", "D.po"}) {
    CliResult made = runProgram("sixdisk", {"new", disk});
    ASSERT_EQ(made.status, 0) << made.err;
    for (int trial = 0; trial < 10; ++trial) {
      CliOptions o;
      o.files = {{disk, made.files[disk]}, {"F1", "ONE\n"}, {"F2", "TWO\n"}};
      std::string d = std::string("\"$0\" put ") + disk;
      CliResult r = runTool("sh",
                            {"-c", d + " F1 -t T & " + d + " F2 -t T & wait",
                             std::string(SIXKIT_BIN_DIR) + "/sixdisk"},
                            o);
      EXPECT_EQ(r.err, "") << disk;
      o.files[disk] = r.files[disk];
      for (const char* name : {"F1", "F2"}) {
        CliResult got = runProgram("sixdisk", {"get", disk, name, "OUT"}, o);
        EXPECT_EQ(got.status, 0) << disk << " trial " << trial << ": " << name
                                 << " lost: " << got.err;
        EXPECT_EQ(got.files["OUT"], std::string(name) == "F1" ? "ONE\n" : "TWO\n");
      }
    }
  }
}
